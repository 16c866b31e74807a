#pragma once
// A channel property changed in the property pane, applied to the channel's
// curve and stored in its ChannelInfoTable row. The column comes from a
// fixed list and the value is bound; limits are checked before anything is
// written, and the curve changes only after the row was stored.

#include "analysis/view/CViewNotices.h"
#include "analysis/view/analysisview_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::Analysis::View {

class ANALYSISVIEW_EXPORT CChannelProperties {
public:
    explicit CChannelProperties(const EditSources& sources) : m_sources(sources) {}

    // The page the automatic range is centred on (review seconds).
    void SetPage(int positionSeconds, int screenSeconds) {
        m_position = positionSeconds;
        m_screenSeconds = screenSeconds;
    }
    // The pane's text: the property's name in the current language, '*',
    // the value (split at the last '*'). 1 when stored and applied.
    int ApplyPaneText(int channelCode, const std::string& paneText);
    // The same with the property's key ("ANALYSIS_Properties_Zoom" ...).
    int ApplyProperty(int channelCode, const std::string& key, const std::string& value);

    // The property keys, in the order the pane's names are matched.
    static const std::vector<std::string>& PropertyKeys();

    // Set when a filter changed: the caller draws the channel's page again.
    bool NeedsRefilter() const { return m_refilter; }
    const std::string& LastRefusal() const { return m_refusal; }
    // Display units to stored units of a channel's range (10 or 2 for the
    // pressure channels, else 1).
    static int RangeFactor(int channelCode, const std::string& deviceModel, int ventilatorView);

private:
    int Refuse(const std::string& key);

    EditSources m_sources;
    int m_position = 0;
    int m_screenSeconds = 30;
    bool m_refilter = false;
    std::string m_refusal;
};

} // namespace QEL::VY7::Analysis::View
