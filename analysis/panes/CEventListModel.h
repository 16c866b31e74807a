#pragma once
// The review program's event list pane without a window: the analysis's
// events kept in the pane's own copy, the main-type filter (what was asked
// for and what the rows show now), the check-all state of the toolbar
// button, the stage and label maps and the rows with their seven texts. The
// window mirrors the rows into a grid and the filter into a check list.
//
// Rows stay ordered by epoch (rows of one epoch in the order they came), as
// the grid shows them sorted by its epoch column; the export writes them in
// that order. An update replaces the whole kept record, so a row rebuilt by a
// filter change shows what the updated row showed. UI thread only.

#include "analysis/panes/PaneLinks.h"
#include "analysis/panes/analysispanes_export.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/StudyDatabaseRows.h"
#include "studystore/entity/EventsLog.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace QEL::VY7::Analysis::Panes {

struct ANALYSISPANES_EXPORT EventListRow {
    static constexpr int kColumns = 7;
    int id = 0;
    int epoch = 0;
    // 0 "?" or empty, 1 epoch, 2 stage, 3 sub-type, 4 start, 5 duration, 6 detail.
    std::array<std::string, kColumns> texts;
    // COLORREF of the stage cell; 0 when the catalogue lacks the stage.
    std::uint32_t stageColor = 0;
    // What the start and duration texts show, for sorting.
    int startMs = 0;
    int durationMs = 0;
};

// The result of an export: the file's path and, on failure, why.
struct ANALYSISPANES_EXPORT EventsExportResult {
    bool ok = false;
    std::filesystem::path path;
    std::string error;
};

class ANALYSISPANES_EXPORT CEventListModel {
public:
    enum Mode { ModeNone = 0, ModeAll = 1, ModeApply = 2 };
    static constexpr int kCommandCheckAll = 32956;
    static constexpr int kCommandExport = 32958;
    // Images of button 32956 in the toolbar strip.
    static constexpr int kImageAll = 0;
    static constexpr int kImageNotAll = 3;
    static const char* const kColumnKeys[EventListRow::kColumns];

    struct MainType {
        std::string type;
        int number = 0;
    };

    CEventListModel(AnalysisContext& context, PaneLinks links);

    // The main types of the catalogue, read once when the pane is made.
    bool ReadMainTypes();
    const std::vector<MainType>& MainTypes() const { return m_types; }
    // The filter item texts (language texts of "DOCKPANEL_EVENT_CKCB_" + type).
    std::vector<std::string> FilterTexts() const;
    // The filter items' ticks (all ticked before the first language refresh).
    const std::vector<bool>& FilterChecks() const { return m_checks; }

    // Language refresh: keeps the filter and rebuilds every row from the database.
    void UpdateUI();
    void Refresh(Mode mode, bool reload);
    // The filter list changed: one tick per main type.
    void FilterChanged(const std::vector<bool>& checks);
    // Toolbar button 32956.
    void ToggleCheckAll();
    int CheckAll() const { return m_checkAll; }
    int CheckAllImage() const { return m_checkAll == 1 ? kImageAll : kImageNotAll; }

    // The view's event messages; each returns the row to select, or -1.
    int Add(const EventsLogRow& row);
    int Update(const EventsLogRow& row);
    void Remove(int id);
    int Select(int id) const;
    // A double-click on a row: the view goes to the event, the video follows.
    bool GoTo(int row);

    // Every message the pane takes; `handled` false for others.
    Win32::LRESULT Handle(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam, bool& handled);

    const std::vector<EventListRow>& Rows() const { return m_rows; }
    const std::vector<Entity::EventsLog>& Kept() const { return m_kept; }
    // The row selected by the last add, update or select; -1 for none.
    int SelectedRow() const { return m_selected; }
    // Bumped whenever the rows change, so the window knows to redraw.
    unsigned Revision() const { return m_revision; }
    // What the last bump of the revision did, so a grid can follow one row
    // instead of being refilled: one row inserted, removed (the row it had)
    // or changed in place; anything else is a reset.
    struct RowChange {
        enum Kind { Reset, Inserted, Removed, Changed };
        Kind kind = Reset;
        int row = -1;
        int id = 0;
    };
    const RowChange& LastChange() const { return m_lastChange; }

    // "Events.txt" in the analysis folder (the analysis name made one safe
    // path component).
    std::filesystem::path ExportPath() const;
    // Writes the shown rows; a failure leaves no file and an older export as it was.
    EventsExportResult Export() const;
    // The same lines into another file (tools).
    EventsExportResult Export(const std::filesystem::path& target) const;
    // The message after an export: the "has output" text and the path, or the
    // failure text and the path.
    static std::string ExportMessage(const EventsExportResult& result);

private:
    void LoadMaps();
    EventListRow MakeRow(const Entity::EventsLog& event) const;
    void InsertRow(EventListRow row);
    int RowOf(int id) const;
    const Entity::EventsLog* KeptOf(int id) const;
    static Entity::EventsLog RecordOf(const EventsLogRow& row);
    void Changed() { Changed(RowChange{}); }
    void Changed(const RowChange& change) {
        ++m_revision;
        m_lastChange = change;
    }

    AnalysisContext& m_context;
    PaneLinks m_links;
    std::vector<MainType> m_types;
    std::vector<bool> m_checks;
    std::vector<int> m_filterOn;
    std::vector<int> m_rowsShown;
    int m_checkAll = 1;
    std::vector<Entity::EventsLog> m_kept;
    std::vector<EventListRow> m_rows;
    std::map<int, int> m_epochStage;
    std::map<int, int> m_epochConfirmed;
    std::map<int, std::string> m_stageLabel;
    std::map<int, std::uint32_t> m_stageColor;
    std::map<int, std::string> m_subtypeLabel;
    int m_selected = -1;
    unsigned m_revision = 0;
    RowChange m_lastChange;
};

} // namespace QEL::VY7::Analysis::Panes
