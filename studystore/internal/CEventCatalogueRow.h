#pragma once
// The columns the event catalogue and the technician-marker catalogue share;
// the two row types have the same field names for them.

#include "studystore/sqlite/SQLiteStatement.h"

namespace QEL::VY7::DAL {

class CEventCatalogueRow {
public:
    // Fills the shared fields of `row` from the current row of `st`.
    template <class Row>
    static void ReadShared(Kompex::SQLiteStatement& st, Row& row) {
        row.EventType_Type = st.GetColumnString("EventType_Type");
        row.EventType_Number = st.GetColumnInt("EventType_Number");
        row.EventType_Subtype = st.GetColumnString("EventType_Subtype");
        row.EventType_SubtypeNumber = st.GetColumnInt("EventType_SubtypeNumber");
        row.EventType_SubtypeLabelIni = st.GetColumnString("EventType_SubtypeLabelIni");
        row.EventType_SubtypeLabel = st.GetColumnString("EventType_SubtypeLabel");
        row.MessageID = st.GetColumnInt("MessageID");
        row.MarkerType = st.GetColumnInt("MarkerType");
        row.EventType_SubtypeColor = st.GetColumnInt("EventType_SubtypeColor");
    }
};

} // namespace QEL::VY7::DAL
