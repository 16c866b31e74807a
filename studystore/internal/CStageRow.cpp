/*
 * Carries stage rows between a table and SleepStageInfo. Read copies the statement's current row
 * by column name, while UpdateSql and BindUpdate are two halves of one write: the caller prepares
 * the text from the first, lets the second fill it, and executes it itself.
 */
#include "studystore/internal/CStageRow.h"

#include "studystore/sqlite/SQLiteStatement.h"

namespace QEL::VY7::DAL {

using Kompex::SQLiteStatement;

Entity::SleepStageInfo CStageRow::Read(SQLiteStatement& st, OrderColumns orderColumns) {
    Entity::SleepStageInfo row;
    row.SleepType_Type = st.GetColumnString("SleepType_Type");
    row.SleepType_Number = st.GetColumnInt("SleepType_Number");
    row.SleepType_Subtype = st.GetColumnString("SleepType_Subtype");
    row.SleepType_SubtypeNumber = st.GetColumnInt("SleepType_SubtypeNumber");
    row.SleepType_SubtypeLabel = st.GetColumnString("SleepType_SubtypeLabel");
    row.MarkerType = st.GetColumnInt("MarkerType");
    row.SleepType_SubtypeColor = st.GetColumnInt("SleepType_SubtypeColor");
    row.SleepType_SubtypeShortCutKey = st.GetColumnString("SleepType_SubtypeShortCutKey");
    row.AdultMarker = st.GetColumnInt("AdultMarker");
    if (orderColumns == OrderColumns::Present) {
        row.ShowOrder = st.GetColumnInt("ShowOrder");
        row.IsBaseline = st.GetColumnInt("IsBaseline");
    }
    return row;
}

std::string CStageRow::UpdateSql(std::string_view table) {
    // SQL parameters cannot stand for a table name, so it is joined in as text.
    return "UPDATE " + std::string(table) +
           " SET SleepType_SubtypeLabel=@SleepType_SubtypeLabel, "
           "SleepType_SubtypeColor=@SleepType_SubtypeColor, \t\t\t\t\t"
           "SleepType_SubtypeShortCutKey=@SleepType_SubtypeShortCutKey WHERE "
           "SleepType_SubtypeNumber=@SleepType_SubtypeNumber;";
}

void CStageRow::BindUpdate(SQLiteStatement& st, const Entity::SleepStageInfo& stage) {
    // SQLite numbers named parameters by first appearance, so these indexes follow the order in
    // UpdateSql. Reordering its SET list alone would bind values to the wrong columns.
    st.BindString(1, stage.SleepType_SubtypeLabel);
    st.BindInt(2, stage.SleepType_SubtypeColor);
    st.BindString(3, stage.SleepType_SubtypeShortCutKey);
    st.BindInt(4, stage.SleepType_SubtypeNumber);
}

} // namespace QEL::VY7::DAL
