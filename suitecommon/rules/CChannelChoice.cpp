/*
 * Turns channel rows into a list of choices and tracks the selected index against the saved one.
 * Fill starts both on the same item, Select moves the selection, and Commit carries it back into
 * the rows.
 */
#include "suitecommon/rules/CChannelChoice.h"

namespace QEL::VY7::Common::Rules {

void CChannelChoice::Fill(const std::vector<Entity::CharacteristicWaveSelect>& rows) {
    m_items.clear();
    m_saved = 0;
    for (const auto& row : rows) {
        if (row.MainWaveFlag != 1)
            continue;
        // The index is taken before the item is appended, so it points at this row's item; a later
        // flagged row overwrites it.
        if (row.CurrentMainWaveFlag == 1)
            m_saved = static_cast<int>(m_items.size());
        m_items.push_back({row.WaveName, row.WaveNameNumber});
    }
    m_selection = m_items.empty() ? -1 : m_saved;
}

bool CChannelChoice::Changed() const {
    return m_selection >= 0 && m_selection < static_cast<int>(m_items.size()) && m_selection != m_saved;
}

int CChannelChoice::SelectedWave() const {
    if (m_selection < 0 || m_selection >= static_cast<int>(m_items.size()))
        return -1;
    return m_items[static_cast<std::size_t>(m_selection)].wave;
}

int CChannelChoice::SavedWave() const {
    if (m_saved < 0 || m_saved >= static_cast<int>(m_items.size()))
        return -1;
    return m_items[static_cast<std::size_t>(m_saved)].wave;
}

void CChannelChoice::Commit(std::vector<Entity::CharacteristicWaveSelect>& rows) {
    const int wave = SelectedWave();
    if (wave < 0)
        return;
    // Rows that Fill skipped are cleared too, so no other channel code stays flagged.
    for (auto& row : rows)
        row.CurrentMainWaveFlag = row.WaveNameNumber == wave ? 1 : 0;
    m_saved = m_selection;
}

} // namespace QEL::VY7::Common::Rules
