#pragma once
// The add-wave dialog without its window: one row per channel of the
// analysis in WaveIndex order, ticked when shown, the three-state
// check-all box, and the result on OK (ShowFlag 1 ticked, 2 not ticked).

#include "analysis/view/CWaveCommands.h"
#include "analysis/view/analysisview_export.h"

#include "analysis/shell/StudyDatabaseRows.h"

#include <vector>

namespace QEL::VY7::Analysis {
struct AnalysisContext;
}

namespace QEL::VY7::Analysis::View {

class ANALYSISVIEW_EXPORT CAddWaveModel {
public:
    enum class CheckAll { Clear, Ticked, Indeterminate };

    // Every ChannelInfoTable row by WaveIndex (empty when unreadable).
    static std::vector<ChannelInfoRow> LoadChannels(AnalysisContext& context);

    explicit CAddWaveModel(std::vector<ChannelInfoRow> channels);

    int Count() const { return static_cast<int>(m_channels.size()); }
    const ChannelInfoRow& Row(int i) const { return m_channels[static_cast<size_t>(i)]; }
    bool IsTicked(int i) const { return m_ticks[static_cast<size_t>(i)]; }
    void SetTicked(int i, bool ticked) { m_ticks[static_cast<size_t>(i)] = ticked; }
    // The box as the ticks give it.
    CheckAll CheckAllState() const;
    // A click on the box: clear ticks everything, ticked or mixed clears everything.
    void ClickCheckAll();
    // OK: the rows in list order with ShowFlag 1 or 2, and the rows before.
    AddWaveChoice Accept() const;

private:
    std::vector<ChannelInfoRow> m_channels;
    std::vector<bool> m_ticks;
};

} // namespace QEL::VY7::Analysis::View
