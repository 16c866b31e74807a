#pragma once
// The channel property pane without its window: which properties a channel
// shows (two groups), the check of every edit (pattern, range, pair order),
// the zoom limit of a channel, the channel selector's list, and the text
// each accepted change sends to the view ("name*value"). The pane never
// writes to the database. GUI thread only.

#include "analysis/panes/CTrendPane.h"
#include "analysis/panes/analysispanes_export.h"
#include "analysis/shell/StudyDatabaseRows.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace QEL::VY7::Analysis {
struct AnalysisContext;
}

namespace QEL::VY7::Analysis::Panes {

struct PropertyItem {
    std::string key;   // the LangPack key, e.g. "ANALYSIS_Properties_Zoom"
    std::string name;  // its text
    std::string value; // as shown
    std::vector<std::string> options;
    bool editable = false;
    std::string descriptionKey;
};

struct PropertyGroup {
    std::string key;
    std::string name;
    std::vector<PropertyItem> items;
};

// What the pane answers to one edit.
struct PropertyEditResult {
    bool sent = false;
    std::string text;    // "name*value" sent with UWM_UPDATE_CURVE
    std::string shown;   // what the property shows afterwards
    std::string warning; // the message box text when refused
};

class ANALYSISPANES_EXPORT CPropertyPane {
public:
    // `toView` sends to the active view; `warningBox` shows a message box
    // (text, caption) with an OK button.
    CPropertyPane(AnalysisContext& context, MessageSender toView,
                  std::function<void(const std::string& text, const std::string& caption)> warningBox = {});

    // The selector: the shown channels of the recording, in WaveIndex order.
    void FillSelector();
    const std::vector<std::pair<std::string, int>>& Selector() const { return m_selector; }
    // The hover tip of a selector entry: name and unit, markup escaped.
    std::string SelectorTip(int waveNumber) const;

    // Shows a channel (UWM_SHOW_CURVE_PROPERTIES); an unknown or doubled
    // channel empties the grid.
    void ShowChannel(int waveNumber);
    // The selector's choice: shows it and selects its curve in the view.
    void SelectChannel(int waveNumber);
    Win32::LRESULT OnMessage(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam);

    int CurrentChannel() const { return m_current; }
    const std::vector<PropertyGroup>& Groups() const { return m_groups; }
    const PropertyItem* Find(const std::string& key) const;
    // The grid's value of a property changed by the user; 1 when sent.
    int OnPropertyChanged(const std::string& key, const std::string& newValue);
    const PropertyEditResult& LastEdit() const { return m_lastEdit; }

    // The property groups of a channel row (no window).
    static std::vector<PropertyGroup> BuildGroups(const ChannelInfoRow& row, bool ventilatorShown,
                                                  const std::string& deviceModel, int mainsFrequency);
    // The zoom limit of a row: Zoom x Sensitivity / d (d 1 for the ECG
    // leads, WaveIndex 9-11, else 0.1), its last digit set to 0.
    static int ZoomLimitOf(const ChannelInfoRow& row);
    // '<', '>' and '&' as entities, for tips that show database texts.
    static std::string EscapeTip(const std::string& text);

private:
    int ZoomLimit();
    bool InRange(const std::string& key, const std::string& value, std::string& tip);
    bool ReadRows(const char* sql, int waveNumber, std::vector<ChannelInfoRow>& rows);

    AnalysisContext& m_context;
    MessageSender m_toView;
    std::function<void(const std::string&, const std::string&)> m_warningBox;
    std::vector<std::pair<std::string, int>> m_selector;
    std::map<int, std::string> m_selectorTips;
    std::vector<ChannelInfoRow> m_rows;
    std::vector<PropertyGroup> m_groups;
    std::map<int, int> m_zoomLimits;
    int m_current = -1;
    PropertyEditResult m_lastEdit;
};

} // namespace QEL::VY7::Analysis::Panes
