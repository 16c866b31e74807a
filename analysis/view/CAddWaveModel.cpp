/*
 * Keeps the state of a channel picker: the rows as loaded and, at the same index, a tick for each.
 * LoadChannels reads the rows, the constructor derives the ticks, clicks change only the ticks,
 * and Accept turns them back into ShowFlag values on copies of the rows.
 */
#include "analysis/view/CAddWaveModel.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CStudyDatabase.h"

#include <algorithm>

namespace QEL::VY7::Analysis::View {

std::vector<ChannelInfoRow> CAddWaveModel::LoadChannels(AnalysisContext& context) {
    std::vector<ChannelInfoRow> rows;
    CStudyDatabase& db = context.m_db;
    if (db.OpenAnalysisDb(AnalysisFolderOf(context)))
        db.ReadChannelInfoRows(StudyDb::Analysis, "SELECT * FROM ChannelInfoTable ORDER BY WaveIndex ASC", {},
                               rows);
    db.CloseAnalysisDb();
    return rows;
}

CAddWaveModel::CAddWaveModel(std::vector<ChannelInfoRow> channels) : m_channels(std::move(channels)) {
    // Reads m_channels because the parameter has been moved from. Only ShowFlag 1 gives a tick, so
    // a row holding 0 comes back from Accept as 2 even if nobody touched it.
    for (const ChannelInfoRow& row : m_channels)
        m_ticks.push_back(row.ShowFlag == 1);
}

CAddWaveModel::CheckAll CAddWaveModel::CheckAllState() const {
    const auto ticked = std::count(m_ticks.begin(), m_ticks.end(), true);
    // Tested first, so an empty list counts as Clear and not as Ticked.
    if (ticked == 0)
        return CheckAll::Clear;
    return ticked == static_cast<long>(m_ticks.size()) ? CheckAll::Ticked : CheckAll::Indeterminate;
}

void CAddWaveModel::ClickCheckAll() {
    const bool tick = CheckAllState() == CheckAll::Clear;
    std::fill(m_ticks.begin(), m_ticks.end(), tick);
}

AddWaveChoice CAddWaveModel::Accept() const {
    AddWaveChoice choice;
    choice.accepted = true;
    choice.before = m_channels;
    for (size_t i = 0; i < m_channels.size(); ++i) {
        ChannelInfoRow row = m_channels[i];
        row.ShowFlag = m_ticks[i] ? 1 : 2;
        choice.result.push_back(row);
    }
    return choice;
}

} // namespace QEL::VY7::Analysis::View
