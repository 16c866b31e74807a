#pragma once
// The rows of the event list pane without a window: the kept copy of every
// event of the analysis, the main types of the filter with their ticks, the
// label, stage and epoch maps, and the rows shown (one per kept event of a
// shown type). Rows are ordered by epoch, then start time, then ID; a row
// added later goes to its place in that order. A sink hears of every row
// inserted, removed or changed, so a grid follows without being refilled.
//
// An edit replaces the kept copy with the whole edited record (counted as
// confirmed), so a refill after a filter change shows what the row showed.
// UI thread only.

#include "studystore/entity/EventTypetoSubType.h"
#include "studystore/entity/EventsLog.h"
#include "studystore/entity/SleepStageLog.h"
#include "suitecommon/panes/CEventsTxtWriter.h"
#include "suitecommon/panes/CIRowSink.h"
#include "suitecommon/suitecommon_export.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace QEL::VY7::Common {

class CAnalysisRules;

struct SUITECOMMON_EXPORT EventRow {
    int id = 0;
    // "?" for an event not confirmed, else empty.
    std::string confirmed;
    int epoch = 0;
    std::string stage;
    // The stage number, plus 0xFF00 when the epoch's stage is not confirmed.
    unsigned stageData = 0;
    // COLORREF of the stage.
    std::uint32_t stageColor = 0;
    std::string subType;
    // Main type << 8 | sub-type.
    unsigned code = 0;
    std::string start;
    std::string duration;
    std::string detail;
    // The stored detail the text was made from.
    std::string rawDetail;
    // The order within an epoch.
    int startMs = 0;
    int durationMs = 0;
};

class SUITECOMMON_EXPORT CEventList {
public:
    enum FillMode { HideAll = 0, ShowAll = 1, ApplyFilter = 2 };
    static constexpr int kUnscoredStage = 1;
    static constexpr unsigned kUnconfirmedStage = 0xFF00;
    // A filter change of more rows than this (and a quarter of the list) is
    // told as one reset.
    static constexpr std::size_t kRowByRowLimit = 64;

    struct MainType {
        std::string type;
        int number = 0;
        bool shown = true;
        bool lastFill = false;
    };

    void SetRule(double recordingStart, int reviewOffset, CAnalysisRules* rules);
    void SetSink(CIRowSink* sink) { m_sink = sink; }

    // Reads the main types (first call only), stages and events of the
    // analysis database and fills the rows by the filter. 0 when the rules
    // are not set or the catalogue cannot be read.
    int Init(const std::filesystem::path& analysisDb);
    // The same from records already read.
    int Init(const std::vector<Entity::EventTypetoSubType>& mainTypes,
             const std::vector<Entity::SleepStageLog>& stages, std::vector<Entity::EventsLog> events);

    const std::vector<MainType>& GetMainTypes() const { return m_types; }
    // The filter's item text of a main type.
    static std::string MainTypeText(const MainType& type);
    // The check-all state: 1 while every type is shown.
    int GetCheckAll() const { return m_checkAll; }
    // The toolbar's show-or-hide-all command.
    void ToggleCheckAll();
    // The filter box changed: one tick per main type, in list order.
    void SetChecks(const std::vector<bool>& checks);
    void Fill(FillMode mode);

    // The change box's operations; each returns the row to select or -1.
    int Add(const Entity::EventsLog& event);
    int Edit(const Entity::EventsLog& event);
    // The removed row, or -1.
    int Delete(const Entity::EventsLog& event);
    int Find(int id) const;
    // Epoch (1-based) now scored as `stage` by the user; rows of that epoch relabelled.
    void ChangeSleepStage(int epoch, int stage);
    // The rule sheet changed labels or stage names of this code's main type;
    // 0 without rules.
    int ChangeLabel(unsigned code);
    // Labels, stage names and details again in the current language.
    void RefreshTexts();

    const std::vector<EventRow>& Rows() const { return m_rows; }
    const std::vector<Entity::EventsLog>& Events() const { return m_events; }
    // Columns 1 to 6 of a row as the export writes them.
    static CEventsTxtWriter::Fields ExportFields(const EventRow& row);
    static CEventsTxtWriter::Fields HeaderFields();
    // The title keys of the grid's seven columns (the first is empty).
    static const char* const kColumnKeys[7];

private:
    bool LoadMaps();
    EventRow MakeRow(const Entity::EventsLog& event) const;
    void SetStageCell(EventRow& row) const;
    bool IsShownType(int mainType) const;
    // The place a row takes in the order.
    int PlaceOf(const EventRow& row) const;
    // The rows of the kept events of the given main types (all types when
    // `types` is null), in the rows' order.
    std::vector<EventRow> RowsOfTypes(const std::set<int>* types) const;
    void Notify(void (CIRowSink::*what)(int), int row) const;

    CIRowSink* m_sink = nullptr;
    double m_recordingStart = 0;
    int m_reviewOffset = 0;
    CAnalysisRules* m_rules = nullptr;
    std::vector<MainType> m_types;
    bool m_typesRead = false;
    int m_checkAll = 1;
    std::vector<Entity::EventsLog> m_events;
    std::vector<EventRow> m_rows;
    std::map<unsigned, std::string> m_labels;
    std::map<int, std::string> m_stageLabels;
    std::map<int, std::uint32_t> m_stageColors;
    std::map<int, int> m_epochStages;
    std::map<int, int> m_epochConfirmed;
};

} // namespace QEL::VY7::Common
