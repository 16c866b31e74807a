/*
 * Keeps a copy of the analysis events and derives from it the sorted rows of the types ticked in
 * the filter. Init loads the types, stages and events, builds the lookup maps from the rules and
 * fills the rows; SetRule has to come before it. Later edits change the kept events and the rows
 * together, so a refill gives the same result. The sink is told of a change after the rows have
 * been updated, either row by row or with one reset.
 */
#include "suitecommon/panes/CEventList.h"

#include "platform/langpack/CQelLangPack.h"
#include "studystore/CEventTypeToSubTypeDao.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CSleepStageLogDao.h"
#include "suitecommon/panes/CListTexts.h"
#include "suitecommon/review/CAnalysisRules.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

namespace QEL::VY7::Common {

namespace {

// Packs both numbers into one key, a byte each: main type 2 with sub-type 3 gives 0x0203. Larger
// or negative numbers keep their low byte.
unsigned CodeOf(int mainType, int subType) {
    return (static_cast<unsigned>(mainType) & 0xFF) << 8 | (static_cast<unsigned>(subType) & 0xFF);
}

// The one order of m_rows. PlaceOf, Edit and the merge in Fill rely on the rows being sorted by
// it; the ID decides between events that start together.
bool Before(const EventRow& a, const EventRow& b) {
    return std::tie(a.epoch, a.startMs, a.id) < std::tie(b.epoch, b.startMs, b.id);
}

// A label set by the user wins; an empty one falls back to the translated text of its key.
std::string LabelOf(const Entity::EventTypetoSubType& row) {
    return row.EventType_SubtypeLabel.empty() ? LANGPACK::Tr(row.EventType_SubtypeLabelIni)
                                              : row.EventType_SubtypeLabel;
}

} // namespace

const char* const CEventList::kColumnKeys[7] = {"",
                                                "DOCKPANEL_EVENT_LIST_FrameIndex",
                                                "DOCKPANEL_EVENT_LIST_SleepStage",
                                                "DOCKPANEL_EVENT_LIST_EventSubType",
                                                "DOCKPANEL_EVENT_LIST_StartTime",
                                                "DOCKPANEL_EVENT_LIST_DurationTime",
                                                "DOCKPANEL_EVENT_LIST_Detail"};

// Stores the values without touching existing rows, whose epoch and clock texts were made with the
// earlier ones. The rules pointer is not owned and is read again by later calls, so the object
// must outlive its use here.
void CEventList::SetRule(double recordingStart, int reviewOffset, CAnalysisRules* rules) {
    m_recordingStart = recordingStart;
    m_reviewOffset = reviewOffset;
    m_rules = rules;
}

int CEventList::Init(const std::filesystem::path& analysisDb) {
    std::vector<Entity::EventTypetoSubType> types;
    // With an error code the file check reports a bad path as false instead of throwing.
    std::error_code code;
    // Opening would create a missing file.
    if (!std::filesystem::is_regular_file(analysisDb, code))
        return 0;
    // A catalogue that cannot be read ends the call before the rows change. Once the types are
    // known this read is skipped.
    if (!m_typesRead && !DAL::CEventTypeToSubTypeDao(analysisDb).GetDistinctMainTypeInfo(types))
        return 0;
    // Failed reads leave their list empty: rows then show the unscored stage.
    std::vector<Entity::SleepStageLog> stages;
    DAL::CSleepStageLogDao(analysisDb).GetAllEventLog(stages);
    std::vector<Entity::EventsLog> events;
    DAL::CEventsLogDao(analysisDb).GetAllEventLog(events);
    return Init(types, stages, std::move(events));
}

int CEventList::Init(const std::vector<Entity::EventTypetoSubType>& mainTypes,
                     const std::vector<Entity::SleepStageLog>& stages,
                     std::vector<Entity::EventsLog> events) {
    // Types are taken on the first call only, so the user's ticks survive when another analysis is
    // loaded.
    if (!m_typesRead) {
        m_types.clear();
        for (const auto& type : mainTypes)
            m_types.push_back({type.EventType_Type, type.EventType_Number, true, false});
        m_typesRead = true;
    }
    // Without rules the call fails here, but the types are already kept and the filter box can
    // still list them.
    if (!LoadMaps())
        return 0;
    m_epochStages.clear();
    m_epochConfirmed.clear();
    for (const auto& stage : stages) {
        m_epochStages[stage.FrameIndex] = stage.SleepStage;
        m_epochConfirmed[stage.FrameIndex] = stage.ConfirmedFlag;
    }
    m_events = std::move(events);
    // The rows start empty, so no type counts as filled. Without this, Fill would see no
    // difference between shown and lastFill and leave the list empty.
    for (MainType& type : m_types)
        type.lastFill = false;
    m_rows.clear();
    // One reset tells the sink of the whole fill.
    CIRowSink* sink = std::exchange(m_sink, nullptr);
    Fill(ApplyFilter);
    m_sink = sink;
    if (m_sink)
        m_sink->OnRowsReset();
    return 1;
}

// Rebuilds the label and colour maps from the rules. Without rules it returns false before
// clearing, so the old maps stay.
bool CEventList::LoadMaps() {
    if (m_rules == nullptr)
        return false;
    m_stageLabels.clear();
    m_stageColors.clear();
    for (const auto& stage : m_rules->m_stageInfos) {
        m_stageLabels[stage.SleepType_SubtypeNumber] = stage.SleepType_SubtypeLabel;
        m_stageColors[stage.SleepType_SubtypeNumber] =
            static_cast<std::uint32_t>(stage.SleepType_SubtypeColor);
    }
    m_labels.clear();
    for (const auto& row : m_rules->m_allSubTypes)
        m_labels[CodeOf(row.EventType_Number, row.EventType_SubtypeNumber)] = LabelOf(row);
    return true;
}

std::string CEventList::MainTypeText(const MainType& type) {
    return LANGPACK::Tr("DOCKPANEL_EVENT_CKCB_" + type.type);
}

// Makes the stage text and colour from stageData alone, so callers set that first. The low byte is
// the stage: 0xFF03 shows "?" and the label of stage 3. A stage without an entry gets no label and
// the colour 0xFFFFFF.
void CEventList::SetStageCell(EventRow& row) const {
    const int stage = static_cast<int>(row.stageData & 0xFF);
    const auto label = m_stageLabels.find(stage);
    const std::string text = label != m_stageLabels.end() ? label->second : std::string();
    row.stage = (row.stageData & kUnconfirmedStage) ? "?" + text : text;
    const auto color = m_stageColors.find(stage);
    row.stageColor = color != m_stageColors.end() ? color->second : 0xFFFFFF;
}

EventRow CEventList::MakeRow(const Entity::EventsLog& event) const {
    EventRow row;
    row.id = event.ID;
    row.confirmed = event.ConfirmedFlag == 0 ? std::string("?") : std::string();
    row.epoch = CListTexts::EpochOf(event.StartTime, m_reviewOffset);
    // An epoch without a stage record shows the unscored stage without "?", because confirmed
    // starts as true.
    int stage = kUnscoredStage;
    bool confirmed = true;
    // The stage is looked up by the event's FrameIndex, while the row's epoch above comes from its
    // start time.
    if (const auto scored = m_epochStages.find(event.FrameIndex); scored != m_epochStages.end()) {
        stage = scored->second;
        const auto flag = m_epochConfirmed.find(event.FrameIndex);
        confirmed = flag != m_epochConfirmed.end() && flag->second != 0;
    }
    row.stageData = (static_cast<unsigned>(stage) & 0xFF) | (confirmed ? 0u : kUnconfirmedStage);
    SetStageCell(row);
    row.code = CodeOf(event.EventTypeNum, event.EventSubtypeNum);
    const auto label = m_labels.find(row.code);
    row.subType = label != m_labels.end() ? label->second : std::string();
    row.start = CListTexts::ClockText(m_recordingStart, event.StartTime);
    row.duration = CListTexts::DurationText(event.Duration);
    row.rawDetail = event.Detail;
    row.detail = CListTexts::DetailText(event.Detail);
    row.startMs = event.StartTime;
    row.durationMs = event.Duration;
    return row;
}

// A type number missing from m_types counts as hidden.
bool CEventList::IsShownType(int mainType) const {
    return std::any_of(m_types.begin(), m_types.end(),
                       [&](const MainType& type) { return type.number == mainType && type.shown; });
}

// The row goes behind rows that compare equal, so existing rows keep their relative order.
int CEventList::PlaceOf(const EventRow& row) const {
    return static_cast<int>(std::upper_bound(m_rows.begin(), m_rows.end(), row, Before) - m_rows.begin());
}

// Call this after m_rows has changed, so that a sink reading the rows finds the new state.
void CEventList::Notify(void (CIRowSink::*what)(int), int row) const {
    if (m_sink)
        (m_sink->*what)(row);
}

std::vector<EventRow> CEventList::RowsOfTypes(const std::set<int>* types) const {
    // The events are put in order first and their rows made in place: a long
    // list is built without moving rows around.
    struct Key {
        int epoch;
        int start;
        int id;
        // Points into m_events, which must not change until the rows are made.
        const Entity::EventsLog* event;
    };
    std::vector<Key> order;
    order.reserve(m_events.size());
    for (const auto& event : m_events)
        if (types == nullptr || types->count(event.EventTypeNum) != 0)
            order.push_back(
                {CListTexts::EpochOf(event.StartTime, m_reviewOffset), event.StartTime, event.ID, &event});
    // Must compare the same fields as Before, since Fill merges this result with rows sorted by
    // that order.
    std::stable_sort(order.begin(), order.end(), [](const Key& a, const Key& b) {
        return std::tie(a.epoch, a.start, a.id) < std::tie(b.epoch, b.start, b.id);
    });
    std::vector<EventRow> rows;
    rows.reserve(order.size());
    for (const Key& key : order)
        rows.push_back(MakeRow(*key.event));
    return rows;
}

// HideAll and ShowAll overwrite the ticks and rebuild the list. ApplyFilter compares each type's
// shown flag with lastFill, the state at the previous fill, and adds or removes rows just for
// types that differ.
void CEventList::Fill(FillMode mode) {
    if (mode != ApplyFilter) {
        // Both flags are set together, so a following ApplyFilter finds nothing left to do.
        for (MainType& type : m_types)
            type.shown = type.lastFill = mode == ShowAll;
        m_rows.clear();
        // Passing null takes every kept event, including events whose type number is not among
        // m_types.
        if (mode == ShowAll)
            m_rows = RowsOfTypes(nullptr);
        if (m_sink)
            m_sink->OnRowsReset();
        return;
    }
    // The added set holds full type numbers to compare with the events. The removed set holds the
    // low byte, because it is compared with the upper byte of a row's code.
    std::set<int> added;
    std::set<unsigned> removed;
    for (MainType& type : m_types) {
        if (type.shown == type.lastFill)
            continue;
        if (type.shown)
            added.insert(type.number);
        else
            removed.insert(static_cast<unsigned>(type.number) & 0xFF);
        type.lastFill = type.shown;
    }
    if (added.empty() && removed.empty())
        return;
    const std::size_t before = m_rows.size();
    // Holds indexes into the list as it was before the removal, in ascending order.
    std::vector<int> gone;
    if (!removed.empty()) {
        std::vector<EventRow> kept;
        kept.reserve(m_rows.size());
        for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
            if (removed.count(m_rows[static_cast<std::size_t>(i)].code >> 8))
                gone.push_back(i);
            else
                kept.push_back(std::move(m_rows[static_cast<std::size_t>(i)]));
        }
        m_rows = std::move(kept);
    }
    std::vector<int> places;
    if (!added.empty() && m_rows.empty()) {
        // Nothing to merge with: the new rows are the rows.
        m_rows = RowsOfTypes(&added);
        places.resize(m_rows.size());
        for (std::size_t i = 0; i < places.size(); ++i)
            places[i] = static_cast<int>(i);
    } else if (!added.empty()) {
        std::vector<EventRow> fresh = RowsOfTypes(&added);
        // One merge keeps the order and gives the new rows' places in ascending order.
        std::vector<EventRow> merged;
        merged.reserve(m_rows.size() + fresh.size());
        places.reserve(fresh.size());
        auto old = m_rows.begin();
        for (auto& row : fresh) {
            // An old row that compares equal goes first, as in PlaceOf. With old epochs 1, 3, 5
            // and new epochs 2, 4, the new rows land at places 1 and 3.
            while (old != m_rows.end() && !Before(row, *old))
                merged.push_back(std::move(*old++));
            // This is already the final index, since whatever is merged later comes behind it.
            places.push_back(static_cast<int>(merged.size()));
            merged.push_back(std::move(row));
        }
        while (old != m_rows.end())
            merged.push_back(std::move(*old++));
        m_rows = std::move(merged);
    }
    if (m_sink == nullptr)
        return;
    // A grid shows many changed rows faster afresh than row by row.
    const std::size_t changes = gone.size() + places.size();
    // 100 changes in a list of 300 rows give a reset, as 400 > 300. In a list of 1000 they are
    // told singly, as 400 is not above 1000.
    if (changes > kRowByRowLimit && changes * 4 > std::max(before, m_rows.size())) {
        m_sink->OnRowsReset();
        return;
    }
    // Removing from the end keeps the smaller indexes valid, and inserting upwards makes each
    // place final. m_rows already holds the end result during these calls, so an index describes a
    // step and need not fit the current size of Rows().
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        m_sink->OnRowRemoved(*it);
    for (const int place : places)
        m_sink->OnRowInserted(place);
}

void CEventList::ToggleCheckAll() {
    // A partly ticked filter has state 0, so the command then shows everything first.
    if (m_checkAll == 1) {
        m_checkAll = 0;
        Fill(HideAll);
    } else {
        m_checkAll = 1;
        Fill(ShowAll);
    }
}

void CEventList::SetChecks(const std::vector<bool>& checks) {
    bool all = true;
    bool any = false;
    for (std::size_t i = 0; i < m_types.size(); ++i) {
        // A type without a matching tick counts as unticked.
        const bool ticked = i < checks.size() && checks[i];
        m_types[i].shown = ticked;
        all = all && ticked;
        any = any || ticked;
    }
    m_checkAll = all ? 1 : 0;
    // With no types, all stays true and any false; the check-all state is then 1 and HideAll is
    // not run.
    if (all || any) {
        Fill(ApplyFilter);
    } else {
        Fill(HideAll);
    }
}

int CEventList::Add(const Entity::EventsLog& event) {
    // The event is kept even when its type is hidden, so ticking the type later brings up its row.
    m_events.push_back(event);
    if (!IsShownType(event.EventTypeNum))
        return -1;
    EventRow row = MakeRow(event);
    const int place = PlaceOf(row);
    m_rows.insert(m_rows.begin() + place, std::move(row));
    Notify(&CIRowSink::OnRowInserted, place);
    return place;
}

int CEventList::Find(int id) const {
    const auto it =
        std::find_if(m_rows.begin(), m_rows.end(), [id](const EventRow& row) { return row.id == id; });
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

// Updates the kept event first, so the edit lasts even when its row is hidden and -1 is returned.
// A visible row is replaced where it stands if the order allows, else it moves.
int CEventList::Edit(const Entity::EventsLog& event) {
    Entity::EventsLog edited = event;
    // An edited event is the user's: its row loses the "?".
    if (edited.ConfirmedFlag == 0)
        edited.ConfirmedFlag = 1;
    const auto kept = std::find_if(m_events.begin(), m_events.end(),
                                   [&](const Entity::EventsLog& e) { return e.ID == event.ID; });
    if (kept != m_events.end())
        *kept = edited;
    const int at = Find(event.ID);
    if (at < 0)
        return -1;
    EventRow row = MakeRow(edited);
    // Comparing with the two neighbours is enough because the other rows are already sorted. An
    // edit that leaves the start time alone normally ends here with one OnRowChanged.
    const bool inPlace =
        (at == 0 || !Before(row, m_rows[static_cast<std::size_t>(at - 1)])) &&
        (at + 1 == static_cast<int>(m_rows.size()) || !Before(m_rows[static_cast<std::size_t>(at + 1)], row));
    if (inPlace) {
        m_rows[static_cast<std::size_t>(at)] = std::move(row);
        Notify(&CIRowSink::OnRowChanged, at);
        return at;
    }
    m_rows.erase(m_rows.begin() + at);
    Notify(&CIRowSink::OnRowRemoved, at);
    // Search only after the erase: the old row would otherwise be counted and could push the place
    // one too far.
    const int place = PlaceOf(row);
    m_rows.insert(m_rows.begin() + place, std::move(row));
    Notify(&CIRowSink::OnRowInserted, place);
    return place;
}

int CEventList::Delete(const Entity::EventsLog& event) {
    const int at = Find(event.ID);
    if (at >= 0) {
        m_rows.erase(m_rows.begin() + at);
        Notify(&CIRowSink::OnRowRemoved, at);
    }
    // The kept copy goes too, even without a visible row; otherwise the next refill would bring
    // the event back.
    const auto kept = std::find_if(m_events.begin(), m_events.end(),
                                   [&](const Entity::EventsLog& e) { return e.ID == event.ID; });
    if (kept != m_events.end())
        m_events.erase(kept);
    return at;
}

void CEventList::ChangeSleepStage(int epoch, int stage) {
    // Updating the maps as well lets rows made later for this epoch show the new stage.
    m_epochStages[epoch] = stage;
    m_epochConfirmed[epoch] = 1;
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        EventRow& row = m_rows[static_cast<std::size_t>(i)];
        if (row.epoch != epoch)
            continue;
        // Storing just the low byte drops the unconfirmed mark, so SetStageCell writes no "?".
        row.stageData = static_cast<unsigned>(stage) & 0xFF;
        SetStageCell(row);
        Notify(&CIRowSink::OnRowChanged, i);
    }
}

int CEventList::ChangeLabel(unsigned code) {
    if (m_rules == nullptr)
        return 0;
    const int mainType = static_cast<int>((code >> 8) & 0xFF);
    // Main type 2 renews the stage cells of every row instead of the event labels.
    if (mainType == 2) {
        LoadMaps();
        for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
            SetStageCell(m_rows[static_cast<std::size_t>(i)]);
            Notify(&CIRowSink::OnRowChanged, i);
        }
        return 1;
    }
    const std::vector<Entity::EventTypetoSubType>* records = m_rules->SubTypesOf(mainType);
    if (records == nullptr)
        return 1;
    bool changed = false;
    for (const auto& record : *records) {
        // A label the user emptied shows the built-in text again, as after Init.
        const std::string label = LabelOf(record);
        // A missing entry is created empty here, so an empty new label does not count as a change.
        std::string& mapped = m_labels[CodeOf(record.EventType_Number, record.EventType_SubtypeNumber)];
        if (mapped != label) {
            mapped = label;
            changed = true;
        }
    }
    // Unchanged labels end the call without disturbing the sink.
    if (!changed)
        return 1;
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        EventRow& row = m_rows[static_cast<std::size_t>(i)];
        if (static_cast<int>(row.code >> 8) != mainType)
            continue;
        row.subType = m_labels[row.code];
        Notify(&CIRowSink::OnRowChanged, i);
    }
    return 1;
}

void CEventList::RefreshTexts() {
    if (!LoadMaps())
        return;
    for (EventRow& row : m_rows) {
        const auto label = m_labels.find(row.code);
        row.subType = label != m_labels.end() ? label->second : std::string();
        // SetStageCell would also take the colour from the reloaded map. Putting the old one back
        // limits this call to texts.
        const std::uint32_t color = row.stageColor;
        SetStageCell(row);
        row.stageColor = color;
        row.detail = CListTexts::DetailText(row.rawDetail);
    }
    if (m_sink)
        m_sink->OnRowsReset();
}

// The order must match HeaderFields, which takes its titles from columns 1 to 6.
CEventsTxtWriter::Fields CEventList::ExportFields(const EventRow& row) {
    return {std::to_string(row.epoch), row.stage, row.subType, row.start, row.duration, row.detail};
}

CEventsTxtWriter::Fields CEventList::HeaderFields() {
    CEventsTxtWriter::Fields fields;
    // Skips the empty title of column 0. Six fields use keys 1 to 6; a larger Fields would read
    // past the array.
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = LANGPACK::Tr(kColumnKeys[i + 1]);
    return fields;
}

} // namespace QEL::VY7::Common
