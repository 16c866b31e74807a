/*
 * Keeps a copy of the analysis's events and derives from it the rows that the main-type filter
 * lets through. ReadMainTypes comes first, because the order of m_types gives the index for the
 * ticks and both filter arrays; UpdateUI then sizes those arrays and loads the data. Refresh
 * compares the wanted filter with the shown one and adds or drops rows type by type. Messages
 * about a single event change the kept copy and, if it is shown, its row, without reading the
 * database. A change to the rows goes through Changed, which tells the window what to redraw.
 */
#include "analysis/panes/CEventListModel.h"

#include "analysis/panes/PaneTexts.h"
#include "analysis/panes/TrendRules.h"
#include "analysis/shell/AnalysisMessages.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "studystore/CEventTypeToSubTypeDao.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CSleepStageInfoDao.h"
#include "studystore/CSleepStageLogDao.h"
#include "suitecommon/panes/CEventsTxtWriter.h"

#include <algorithm>
#include <cstdlib>

namespace QEL::VY7::Analysis::Panes {

namespace {

// Reads leading decimal digits and ignores the rest: "12ab" gives 12, and text without a number
// gives 0.
int Number(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Packs both numbers into one map key, a byte each: type 3 with sub-type 5 gives 3 * 256 + 5 =
// 773. Only the low byte of each number counts.
unsigned KeyOf(int type, int subtype) {
    return static_cast<unsigned>((type & 0xFF) << 8 | (subtype & 0xFF));
}

} // namespace

// Indexed like EventListRow::texts. Export starts at index 1, so the column of the "?" mark is not
// written.
const char* const CEventListModel::kColumnKeys[EventListRow::kColumns] = {"",
                                                                          "DOCKPANEL_EVENT_LIST_FrameIndex",
                                                                          "DOCKPANEL_EVENT_LIST_SleepStage",
                                                                          "DOCKPANEL_EVENT_LIST_EventSubType",
                                                                          "DOCKPANEL_EVENT_LIST_StartTime",
                                                                          "DOCKPANEL_EVENT_LIST_DurationTime",
                                                                          "DOCKPANEL_EVENT_LIST_Detail"};

CEventListModel::CEventListModel(AnalysisContext& context, PaneLinks links)
    : m_context(context), m_links(std::move(links)) {}

// The old types are cleared only after the query succeeds, so a failed read leaves the list as it
// was.
bool CEventListModel::ReadMainTypes() {
    std::vector<Entity::EventTypetoSubType> rows;
    DAL::CEventTypeToSubTypeDao dao(m_context.m_strAnalysisDbPath);
    if (dao.GetDistinctMainTypeInfo(rows) != 1)
        return false;
    m_types.clear();
    for (const auto& row : rows)
        m_types.push_back({row.EventType_Type, row.EventType_Number});
    return true;
}

std::vector<std::string> CEventListModel::FilterTexts() const {
    std::vector<std::string> texts;
    for (const MainType& type : m_types)
        texts.push_back(LANGPACK::Tr("DOCKPANEL_EVENT_CKCB_" + type.type));
    return texts;
}

void CEventListModel::UpdateUI() {
    // A changed number of types makes the old filter state meaningless, so both arrays restart at
    // zero. Otherwise the ticks survive the refresh.
    if (m_filterOn.size() != m_types.size()) {
        m_filterOn.assign(m_types.size(), 0);
        m_rowsShown.assign(m_types.size(), 0);
    }
    // The first time the list is empty: every item starts ticked.
    if (m_checks.size() != m_types.size())
        m_checks.assign(m_types.size(), true);
    for (std::size_t i = 0; i < m_types.size(); ++i)
        m_filterOn[i] = m_checks[i] ? 1 : 0;
    Refresh(ModeApply, true);
}

// Each container is emptied before its query, so a failed one leaves blank texts or no events
// rather than data from the last load.
void CEventListModel::LoadMaps() {
    const auto& db = m_context.m_strAnalysisDbPath;
    std::vector<Entity::SleepStageInfo> stages;
    m_stageLabel.clear();
    m_stageColor.clear();
    if (DAL::CSleepStageInfoDao(db).GetAllStageInfo(stages) == 1)
        for (const auto& stage : stages) {
            m_stageLabel[stage.SleepType_SubtypeNumber] = stage.SleepType_SubtypeLabel;
            m_stageColor[stage.SleepType_SubtypeNumber] =
                static_cast<std::uint32_t>(stage.SleepType_SubtypeColor);
        }
    std::vector<Entity::EventTypetoSubType> subtypes;
    m_subtypeLabel.clear();
    if (DAL::CEventTypeToSubTypeDao(db).GetEventDetailInfoByType(-1, subtypes) == 1)
        for (const auto& sub : subtypes)
            m_subtypeLabel[static_cast<int>(KeyOf(sub.EventType_Number, sub.EventType_SubtypeNumber))] =
                PaneTexts::LabelOf(sub.EventType_SubtypeLabel, sub.EventType_SubtypeLabelIni);
    std::vector<Entity::SleepStageLog> epochs;
    m_epochStage.clear();
    m_epochConfirmed.clear();
    if (DAL::CSleepStageLogDao(db).GetAllEventLog(epochs) == 1)
        for (const auto& epoch : epochs) {
            // Both epoch maps are filled together, which is why MakeRow may use at() on the second
            // once the first has the epoch.
            m_epochStage[epoch.FrameIndex] = epoch.SleepStage;
            m_epochConfirmed[epoch.FrameIndex] = epoch.ConfirmedFlag;
        }
    m_kept.clear();
    if (DAL::CEventsLogDao(db).GetAllEventLog(m_kept) != 1)
        m_kept.clear();
}

// Builds a row from the event and the loaded maps alone, so LoadMaps must have run; a catalogue
// entry that is not found gives an empty text.
EventListRow CEventListModel::MakeRow(const Entity::EventsLog& event) const {
    EventListRow row;
    row.id = event.ID;
    row.epoch = event.FrameIndex;
    row.texts[0] = event.ConfirmedFlag != 0 ? "" : "?";
    row.texts[1] = std::to_string(event.FrameIndex);
    // An epoch without a stage row counts as stage 1, confirmed.
    int stage = 1;
    int confirmed = 1;
    if (const auto it = m_epochStage.find(event.FrameIndex); it != m_epochStage.end()) {
        stage = it->second;
        confirmed = m_epochConfirmed.at(event.FrameIndex);
    }
    const auto label = m_stageLabel.find(stage);
    // The "?" here marks an unconfirmed stage and is separate from the event's own mark in column
    // 0: an unconfirmed stage labelled "N2" reads "?N2".
    row.texts[2] =
        (confirmed == 0 ? "?" : "") + (label == m_stageLabel.end() ? std::string() : label->second);
    const auto color = m_stageColor.find(stage);
    row.stageColor = color == m_stageColor.end() ? 0 : color->second;
    // The same key as KeyOf for numbers from 0 to 255.
    const auto sub = m_subtypeLabel.find(event.EventTypeNum * 256 + event.EventSubtypeNum);
    row.texts[3] = sub == m_subtypeLabel.end() ? std::string() : sub->second;
    row.texts[4] = PaneTexts::ClockText(m_context.m_strStartTime, event.StartTime);
    row.texts[5] = PaneTexts::DurationText(event.Duration);
    row.texts[6] = PaneTexts::DetailText(event.Detail);
    row.startMs = event.StartTime;
    row.durationMs = event.Duration;
    return row;
}

// The binary search relies on m_rows being sorted by epoch, so rows may enter only through here. A
// new row goes behind those of its own epoch: with epochs 3, 5, 5, 8 another 5 lands at index 3.
void CEventListModel::InsertRow(EventListRow row) {
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), row.epoch,
                                     [](int epoch, const EventListRow& r) { return epoch < r.epoch; });
    m_rows.insert(at, std::move(row));
}

void CEventListModel::Refresh(Mode mode, bool reload) {
    // Marking every type as not shown, together with the emptied rows, makes ModeApply below
    // rebuild each ticked type from the fresh data.
    if (reload) {
        LoadMaps();
        std::fill(m_rowsShown.begin(), m_rowsShown.end(), 0);
        m_rows.clear();
    }
    // Takes every kept event, including those whose type is not in m_types, which ModeApply does
    // not add.
    if (mode == ModeAll) {
        std::fill(m_filterOn.begin(), m_filterOn.end(), 1);
        std::fill(m_rowsShown.begin(), m_rowsShown.end(), 1);
        m_rows.clear();
        for (const auto& event : m_kept)
            InsertRow(MakeRow(event));
    } else if (mode == ModeNone) {
        std::fill(m_filterOn.begin(), m_filterOn.end(), 0);
        std::fill(m_rowsShown.begin(), m_rowsShown.end(), 0);
        m_rows.clear();
    } else {
        // Touches only types whose state differs. With wanted 1, 0, 1 and shown 1, 1, 0 the first
        // type is left alone, the second loses its rows and the third gets them inserted.
        for (std::size_t i = 0; i < m_types.size() && i < m_filterOn.size(); ++i) {
            if (m_filterOn[i] == m_rowsShown[i])
                continue;
            const int type = m_types[i].number;
            if (type == 0)
                continue;
            if (m_filterOn[i] == 1) {
                for (const auto& event : m_kept)
                    if (event.EventTypeNum == type)
                        InsertRow(MakeRow(event));
            } else {
                // A row does not carry its main type, so it is looked up in the kept copy by ID; a
                // row without a kept event stays.
                std::erase_if(m_rows, [&](const EventListRow& row) {
                    const Entity::EventsLog* kept = KeptOf(row.id);
                    return kept != nullptr && kept->EventTypeNum == type;
                });
            }
            m_rowsShown[i] = m_filterOn[i];
        }
    }
    // Row indexes may have shifted, so the old selection no longer holds.
    m_selected = -1;
    Changed();
}

// UpdateUI must have run before, as it sizes m_filterOn. Missing ticks count as off and surplus
// ones are cut.
void CEventListModel::FilterChanged(const std::vector<bool>& checks) {
    m_checks = checks;
    m_checks.resize(m_types.size(), false);
    int ticked = 0;
    for (std::size_t i = 0; i < m_types.size(); ++i) {
        m_filterOn[i] = m_checks[i] ? 1 : 0;
        ticked += m_filterOn[i];
    }
    // With three types and two ticks, ticked is 2: the check-all state turns off and ModeApply
    // changes only what differs. No ticks at all clears the list through ModeNone.
    if (ticked == static_cast<int>(m_types.size())) {
        m_checkAll = 1;
        Refresh(ModeApply, false);
    } else {
        m_checkAll = 0;
        Refresh(ticked > 0 ? ModeApply : ModeNone, false);
    }
}

// A partly ticked filter has m_checkAll at 0, so the first press shows everything and the second
// hides it.
void CEventListModel::ToggleCheckAll() {
    if (m_checkAll == 1) {
        m_checkAll = 0;
        Refresh(ModeNone, false);
    } else {
        m_checkAll = 1;
        Refresh(ModeAll, false);
    }
    // Refresh works on m_filterOn and not on the ticks, so they are brought in line here for the
    // next UpdateUI.
    m_checks.assign(m_types.size(), m_checkAll == 1);
}

Entity::EventsLog CEventListModel::RecordOf(const EventsLogRow& row) {
    Entity::EventsLog event;
    event.ID = Number(row.ID);
    event.ConfirmedFlag = row.EventsLog_ConfirmedFlag ? 1 : 0;
    event.FrameIndex = Number(row.EventsLog_FrameIndex);
    event.EventSubtypeNum = Number(row.EventsLog_EventSubtypeNum);
    event.StartTime = Number(row.StartTime);
    event.Duration = Number(row.Duration);
    event.MarkerType = Number(row.EventsLog_MarkerType);
    event.EventTypeNum = Number(row.EventsLog_EventTypeNum);
    event.WaveNumber = Number(row.EventsLog_WaveNumber);
    event.Detail = row.Detail;
    return event;
}

// The event is kept even when its type is filtered out, so ticking that type later shows it. In
// that case the result is -1 and the revision does not move.
int CEventListModel::Add(const EventsLogRow& row) {
    const Entity::EventsLog event = RecordOf(row);
    m_kept.push_back(event);
    m_selected = -1;
    for (std::size_t i = 0; i < m_types.size(); ++i) {
        if (m_types[i].number != event.EventTypeNum)
            continue;
        if (i < m_filterOn.size() && m_filterOn[i] == 1) {
            InsertRow(MakeRow(event));
            m_selected = RowOf(event.ID);
            Changed({RowChange::Inserted, m_selected, event.ID});
        }
        break;
    }
    return m_selected;
}

int CEventListModel::Update(const EventsLogRow& row) {
    Entity::EventsLog event = RecordOf(row);
    // An edited event is the user's: confirmed, as the row now shows it.
    event.ConfirmedFlag = 1;
    const int at = RowOf(event.ID);
    m_selected = -1;
    if (at >= 0) {
        EventListRow& shown = m_rows[static_cast<std::size_t>(at)];
        shown.texts[0].clear();
        shown.epoch = event.FrameIndex;
        shown.texts[1] = std::to_string(event.FrameIndex);
        const auto sub =
            m_subtypeLabel.find(static_cast<int>(KeyOf(event.EventTypeNum, event.EventSubtypeNum)));
        // A sub-type the catalogue lacks leaves the label as it was.
        if (sub != m_subtypeLabel.end())
            shown.texts[3] = sub->second;
        shown.texts[4] = PaneTexts::ClockText(m_context.m_strStartTime, event.StartTime);
        shown.texts[5] = PaneTexts::DurationText(event.Duration);
        shown.texts[6] = PaneTexts::DetailText(event.Detail);
        shown.startMs = event.StartTime;
        shown.durationMs = event.Duration;
        // Keep the epoch order after a move.
        EventListRow moved = std::move(shown);
        // The row was moved out first because erasing invalidates the reference to it.
        m_rows.erase(m_rows.begin() + at);
        InsertRow(std::move(moved));
        m_selected = RowOf(event.ID);
        // Only a row that lands on its old index counts as changed in place; otherwise the grid
        // must refill. This can happen without a new epoch: with epochs 3, 5, 5, editing index 1
        // puts it behind its equal at index 2.
        Changed(m_selected == at ? RowChange{RowChange::Changed, at, event.ID} : RowChange{});
    }
    // Done for hidden events too. An ID that is not kept adds nothing.
    for (auto& kept : m_kept)
        if (kept.ID == event.ID) {
            kept = event;
            break;
        }
    return m_selected;
}

// Removing an event that the filter hides changes only the kept copy; the selection and the
// revision stay.
void CEventListModel::Remove(int id) {
    const int at = RowOf(id);
    if (at >= 0) {
        m_rows.erase(m_rows.begin() + at);
        m_selected = -1;
        // Reports the index the row had before it was erased, which is the one a grid still shows.
        Changed({RowChange::Removed, at, id});
    }
    const auto kept = std::find_if(m_kept.begin(), m_kept.end(), [id](const auto& e) { return e.ID == id; });
    if (kept != m_kept.end())
        m_kept.erase(kept);
}

int CEventListModel::Select(int id) const {
    return RowOf(id);
}

bool CEventListModel::GoTo(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return false;
    const Entity::EventsLog* kept = KeptOf(m_rows[static_cast<std::size_t>(row)].id);
    if (kept == nullptr)
        return false;
    // The view moves the review position to the event's epoch first.
    const Entity::EventsLog record = *kept;
    PaneLinks::Send(m_links.toView, UWM_VIEW_GOTO_EVENT, 0, MessageRecordParam<UWM_VIEW_GOTO_EVENT>(record));
    // Must follow the send to the view, since the position is read at this moment. Position 30
    // gives 32000; the cast comes first so that the product is formed in LPARAM.
    PaneLinks::Send(m_links.toVideo, UWM_VIDEO_SEEK, 0,
                    static_cast<Win32::LPARAM>(m_links.ReviewPosition()) * 1000 + 2000);
    return true;
}

// A message without a record is dropped but still counts as handled. The add and update replies
// are 0 rather than the row, which SelectedRow holds.
Win32::LRESULT CEventListModel::Handle(Win32::UINT message, Win32::WPARAM, Win32::LPARAM lParam,
                                       bool& handled) {
    handled = true;
    switch (message) {
        case UWM_RELOAD_EVENT_LISTS:
            Refresh(ModeApply, true);
            return 1;
        case UWM_EVENT_LIST_ADD:
            if (const auto* row = MessageRecordOf<UWM_EVENT_LIST_ADD>(lParam))
                Add(*row);
            return 0;
        case UWM_EVENT_LIST_UPDATE:
            if (const auto* row = MessageRecordOf<UWM_EVENT_LIST_UPDATE>(lParam))
                Update(*row);
            return 0;
        case UWM_EVENT_LIST_REMOVE:
            if (const auto* event = MessageRecordOf<UWM_EVENT_LIST_REMOVE>(lParam))
                Remove(event->ID);
            return 0;
        case UWM_EVENT_LIST_SELECT:
            // Only the selection moves; the rows stay as they are.
            if (const int row = Select(static_cast<int>(lParam)); row >= 0)
                m_selected = row;
            return 0;
        default:
            handled = false;
            return 0;
    }
}

int CEventListModel::RowOf(int id) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// Points into m_kept, so the result is valid only until that vector changes.
const Entity::EventsLog* CEventListModel::KeptOf(int id) const {
    for (const auto& event : m_kept)
        if (event.ID == id)
            return &event;
    return nullptr;
}

std::filesystem::path CEventListModel::ExportPath() const {
    return m_context.m_strPatientFolder / SafePictureName(m_context.m_strAnalysisName) / "Events.txt";
}

EventsExportResult CEventListModel::Export() const {
    return Export(ExportPath());
}

// Writes the row texts as they stand, so the file follows the current filter and language.
EventsExportResult CEventListModel::Export(const std::filesystem::path& target) const {
    EventsExportResult result;
    result.path = target;
    Common::CEventsTxtWriter::Fields header;
    // The writer's fields start at 0, so columns 1 to 6 go to slots 0 to 5, for the header and the
    // lines alike.
    for (int c = 1; c < EventListRow::kColumns; ++c)
        header[static_cast<std::size_t>(c - 1)] = LANGPACK::Tr(kColumnKeys[c]);
    std::vector<Common::CEventsTxtWriter::Fields> lines;
    lines.reserve(m_rows.size());
    for (const EventListRow& row : m_rows) {
        Common::CEventsTxtWriter::Fields fields;
        for (int c = 1; c < EventListRow::kColumns; ++c)
            fields[static_cast<std::size_t>(c - 1)] = row.texts[static_cast<std::size_t>(c)];
        lines.push_back(std::move(fields));
    }
    result.ok = Common::CEventsTxtWriter::Write(result.path, header, lines, result.error);
    if (!result.ok)
        QEL_LOG_ERROR("Events export to %s failed: %s", result.path.string().c_str(), result.error.c_str());
    return result;
}

std::string CEventListModel::ExportMessage(const EventsExportResult& result) {
    return LANGPACK::Tr(result.ok ? "ANALYSIS_CURRENT_EVENTS_HAS_OUTPUT" : "ANALYSIS_OUTPUT_EVENTS_FAILED") +
           result.path.string();
}

} // namespace QEL::VY7::Analysis::Panes
