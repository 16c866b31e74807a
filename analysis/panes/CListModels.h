#pragma once
// The HRV pane's and the technician marker pane's rows without a window,
// and the user-marker dialog's name rule. UI thread only.

#include "analysis/panes/PaneLinks.h"
#include "analysis/panes/analysispanes_export.h"
#include "analysis/shell/AnalysisContext.h"
#include "studystore/entity/TechnMarkerLog.h"
#include "suitecommon/panes/CHrvRows.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace QEL::VY7::Analysis::Panes {

// Rows of the HRV results of the analysis, one per analysed segment.
class ANALYSISPANES_EXPORT CHrvListModel {
public:
    explicit CHrvListModel(AnalysisContext& context) : m_context(context) {}

    // Reads the HRV table again (empty when the analysis has none).
    void Load();
    const std::vector<Common::CHrvRows::Texts>& Rows() const { return m_rows; }
    unsigned Revision() const { return m_revision; }
    // UWM_RELOAD_EVENT_LISTS (returns 1) and UWM_HRV_UPDATED load.
    Win32::LRESULT Handle(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam, bool& handled);

private:
    AnalysisContext& m_context;
    std::vector<Common::CHrvRows::Texts> m_rows;
    unsigned m_revision = 0;
};

struct ANALYSISPANES_EXPORT MarkerListRow {
    int id = 0;
    // 0 epoch, 1 clock time, 2 name.
    std::array<std::string, 3> texts;
};

class ANALYSISPANES_EXPORT CMarkerListModel {
public:
    static const char* const kColumnKeys[3];

    CMarkerListModel(AnalysisContext& context, PaneLinks links)
        : m_context(context), m_links(std::move(links)) {}

    // The names from the catalogue (kept as they were when it cannot be
    // read), then every placed marker in the order read.
    void Load();
    const std::vector<MarkerListRow>& Rows() const { return m_rows; }
    const std::vector<Entity::TechnMarkerLog>& Kept() const { return m_kept; }
    int Select(int id) const;
    int SelectedRow() const { return m_selected; }
    unsigned Revision() const { return m_revision; }
    // A double-click on a row: the view goes to the marker, the video follows.
    bool GoTo(int row);
    // UWM_RELOAD_MARKERS and UWM_MARKER_LIST_SELECT.
    Win32::LRESULT Handle(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam, bool& handled);

private:
    AnalysisContext& m_context;
    PaneLinks m_links;
    std::vector<Entity::TechnMarkerLog> m_kept;
    std::vector<MarkerListRow> m_rows;
    std::map<int, std::string> m_names;
    int m_selected = -1;
    unsigned m_revision = 0;
};

// The user-marker dialog's edit: at most 40 characters (not bytes).
struct ANALYSISPANES_EXPORT UserMarkerName {
    static constexpr int kMaxChars = 40;
    // The text cut to the limit, as the edit refuses more.
    static std::string Limit(const std::string& utf8);
};

} // namespace QEL::VY7::Analysis::Panes
