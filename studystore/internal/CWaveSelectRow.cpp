/*
 * Reads channel-selection rows and moves a flag to another channel. MoveFlag sends two updates
 * through the one statement object, clear first and set second; the other order would wipe the
 * flag just set. If no row matches the channel, the scope ends with the flag cleared and not set
 * again.
 */
#include "studystore/internal/CWaveSelectRow.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Kompex::SQLiteStatement;

Entity::CharacteristicWaveSelect CWaveSelectRow::Read(SQLiteStatement& st, SubNumber subNumber) {
    Entity::CharacteristicWaveSelect row;
    row.EventTypeName = st.GetColumnString("EventTypeName");
    row.EventTypeNumber = st.GetColumnInt("EventTypeNumber");
    if (subNumber == SubNumber::Present)
        row.EventTypeSubNumber = st.GetColumnInt("EventTypeSubNumber");
    row.WaveName = st.GetColumnString("WaveName");
    row.WaveNameNumber = st.GetColumnInt("WaveNameNumber");
    row.MainWaveFlag = st.GetColumnInt("MainWaveFlag");
    row.AssistWaveFlag = st.GetColumnInt("AssistWaveFlag");
    row.CurrentMainWaveFlag = st.GetColumnInt("CurrentMainWaveFlag");
    row.CurrentAssistWaveFlag = st.GetColumnInt("CurrentAssistWaveFlag");
    row.CurrentAnalysedMainWaveFlag = st.GetColumnInt("CurrentAnalysedMainWaveFlag");
    return row;
}

void CWaveSelectRow::MoveFlag(SQLiteStatement& st, std::string_view table, std::string_view flagColumn,
                              std::string_view scopeColumn, int scope, int wave) {
    const std::string flag(flagColumn);
    std::string clear = "UPDATE " + std::string(table) + " SET " + flag + " = 0 WHERE " + flag + " = 1";
    std::string set = "UPDATE " + std::string(table) + " SET " + flag + " = 1 WHERE WaveNameNumber = ?1";
    // The scope is ?1 in the clear but ?2 in the set, where the channel takes ?1. For scope 3 and
    // wave 5, the clear binds 3, the set binds 5 and then 3.
    if (!scopeColumn.empty()) {
        clear.append(" AND ").append(scopeColumn).append(" = ?1");
        set.append(" AND ").append(scopeColumn).append(" = ?2");
    }
    st.Prepare(clear);
    if (!scopeColumn.empty())
        st.BindInt(1, scope);
    st.Execute();
    st.Prepare(set);
    st.BindInt(1, wave);
    // Without a scope column the text has no ?2, so `scope` is ignored.
    if (!scopeColumn.empty())
        st.BindInt(2, scope);
    st.Execute();
}

} // namespace QEL::VY7::DAL
