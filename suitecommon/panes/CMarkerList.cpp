/*
 * Turns technician markers into sorted display rows and keeps them sorted while markers are added,
 * edited and deleted. Init reads the catalogue's names into a map, makes one row per marker and
 * sorts the rows; later changes find one row's place by binary search. The sink, if set, hears of
 * a change after the rows have changed. SetRule has to come before Init, because a row's epoch and
 * clock text are worked out when the row is made and a new rule does not touch the rows already
 * there.
 */
#include "suitecommon/panes/CMarkerList.h"

#include "platform/langpack/CQelLangPack.h"
#include "studystore/CTechnicianMarkerLogDao.h"
#include "suitecommon/panes/CListTexts.h"
#include "suitecommon/review/CAnalysisRules.h"

#include <algorithm>
#include <tuple>

namespace QEL::VY7::Common {

namespace {

// Used by the sort and by the binary search in PlaceOf, so both must keep the same order. The ID
// decides between markers of equal time.
bool Before(const MarkerRow& a, const MarkerRow& b) {
    return std::tie(a.epoch, a.timeMs, a.id) < std::tie(b.epoch, b.timeMs, b.id);
}

// Tr runs at the call, so the text is in the language current at that moment; the names kept from
// it need RefreshNames after a switch.
std::string LabelOf(const Entity::TechnMarker& marker) {
    return marker.EventType_SubtypeLabel.empty() ? LANGPACK::Tr(marker.EventType_SubtypeLabelIni)
                                                 : marker.EventType_SubtypeLabel;
}

} // namespace

const char* const CMarkerList::kColumnKeys[3] = {"DOCKPANEL_EVENT_LIST_FrameIndex",
                                                 "DOCKPANEL_TECHNICIAN_MARKER_CKCB_Time",
                                                 "DOCKPANEL_TECHNICIAN_MARKER_CKCB_Marker"};

// Keeps only the pointer to the rules, so they have to outlive their use here.
void CMarkerList::SetRule(double recordingStart, int reviewOffset, CAnalysisRules* rules) {
    m_recordingStart = recordingStart;
    m_reviewOffset = reviewOffset;
    m_rules = rules;
}

int CMarkerList::Init(const std::filesystem::path& analysisDb) {
    std::vector<Entity::TechnMarkerLog> markers;
    // With an error code the file check gives false instead of throwing, so a path that can't be
    // read leaves an empty list.
    std::error_code code;
    // Opening would create a missing file.
    if (std::filesystem::is_regular_file(analysisDb, code))
        DAL::CTechnicianMarkerLogDao(analysisDb).GetAllMarkerLog(markers);
    return Init(markers);
}

int CMarkerList::Init(const std::vector<Entity::TechnMarkerLog>& markers) {
    // The names come first because MakeRow looks them up.
    BuildNames();
    m_markers = markers;
    m_rows.clear();
    for (const auto& marker : m_markers)
        m_rows.push_back(MakeRow(marker));
    // Only the rows are sorted; m_markers stays in the order given. An index into one is no index
    // into the other, so the two are matched by ID.
    std::stable_sort(m_rows.begin(), m_rows.end(), Before);
    if (m_sink)
        m_sink->OnRowsReset();
    return 1;
}

void CMarkerList::BuildNames() {
    m_names.clear();
    if (m_rules == nullptr)
        return;
    // If a number occurs twice in the catalogue, the later entry wins.
    for (const auto& marker : m_rules->m_technMarkers)
        m_names[marker.EventType_SubtypeNumber] = LabelOf(marker);
}

std::string CMarkerList::NameOf(int subType) {
    auto it = m_names.find(subType);
    if (it == m_names.end()) {
        // A type added since the names were read.
        BuildNames();
        it = m_names.find(subType);
    }
    return it != m_names.end() ? it->second : std::string();
}

// With a review offset of 0, a time of 45000 ms is 45 whole seconds, 45 / 30 truncates to 1, and
// the epoch is 2.
MarkerRow CMarkerList::MakeRow(const Entity::TechnMarkerLog& marker) {
    MarkerRow row;
    row.id = marker.ID;
    row.epoch = CListTexts::EpochOf(marker.Time, m_reviewOffset);
    row.time = CListTexts::ClockText(m_recordingStart, marker.Time);
    row.subType = marker.SubtypeNum;
    row.name = NameOf(marker.SubtypeNum);
    row.timeMs = marker.Time;
    return row;
}

// Needs m_rows sorted by Before. A row with equal keys goes behind the one already there.
int CMarkerList::PlaceOf(const MarkerRow& row) const {
    return static_cast<int>(std::upper_bound(m_rows.begin(), m_rows.end(), row, Before) - m_rows.begin());
}

int CMarkerList::Add(const Entity::TechnMarkerLog& marker) {
    m_markers.push_back(marker);
    MarkerRow row = MakeRow(marker);
    const int place = PlaceOf(row);
    m_rows.insert(m_rows.begin() + place, std::move(row));
    if (m_sink)
        m_sink->OnRowInserted(place);
    return place;
}

// A linear search, since the rows are not ordered by ID; with a repeated ID the first row is
// returned.
int CMarkerList::Find(int id) const {
    const auto it =
        std::find_if(m_rows.begin(), m_rows.end(), [id](const MarkerRow& row) { return row.id == id; });
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

int CMarkerList::Edit(const Entity::TechnMarkerLog& marker) {
    const auto kept = std::find_if(m_markers.begin(), m_markers.end(),
                                   [&](const Entity::TechnMarkerLog& m) { return m.ID == marker.ID; });
    // Only the time and the sub-type are taken over; the kept marker's other fields stay as they
    // were.
    if (kept != m_markers.end()) {
        kept->Time = marker.Time;
        kept->SubtypeNum = marker.SubtypeNum;
    }
    const int at = Find(marker.ID);
    if (at < 0)
        return -1;
    MarkerRow row = MakeRow(marker);
    // The old row goes first, so the place counts without it. Moving row 0 of four behind all
    // others leaves three rows and gives place 3.
    m_rows.erase(m_rows.begin() + at);
    const int place = PlaceOf(row);
    m_rows.insert(m_rows.begin() + place, std::move(row));
    if (m_sink) {
        if (place == at) {
            m_sink->OnRowChanged(at);
        } else {
            // Removal is told before insertion, because the new place counts in the list without
            // the old row.
            m_sink->OnRowRemoved(at);
            m_sink->OnRowInserted(place);
        }
    }
    return place;
}

int CMarkerList::Delete(const Entity::TechnMarkerLog& marker) {
    int removed = 0;
    // Goes from the back so that an erase does not shift the rows still to be looked at.
    for (int at = static_cast<int>(m_rows.size()) - 1; at >= 0; --at) {
        if (m_rows[static_cast<std::size_t>(at)].id != marker.ID)
            continue;
        m_rows.erase(m_rows.begin() + at);
        ++removed;
        if (m_sink)
            m_sink->OnRowRemoved(at);
    }
    const auto kept = std::find_if(m_markers.begin(), m_markers.end(),
                                   [&](const Entity::TechnMarkerLog& m) { return m.ID == marker.ID; });
    if (kept != m_markers.end())
        m_markers.erase(kept);
    return removed;
}

bool CMarkerList::ChangeLabel() {
    if (m_rules == nullptr)
        return false;
    bool changed = false;
    // Updates only names already in the map; a sub-type new to the catalogue is picked up by
    // NameOf when a row needs it.
    for (const auto& marker : m_rules->m_technMarkers) {
        const auto it = m_names.find(marker.EventType_SubtypeNumber);
        if (it == m_names.end())
            continue;
        const std::string name = LabelOf(marker);
        if (it->second != name) {
            it->second = name;
            changed = true;
        }
    }
    if (!changed)
        return false;
    // Once one name differs, every row is named again and reported, even a row whose own text
    // stays the same.
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        MarkerRow& row = m_rows[static_cast<std::size_t>(i)];
        const auto it = m_names.find(row.subType);
        row.name = it != m_names.end() ? it->second : std::string();
        if (m_sink)
            m_sink->OnRowChanged(i);
    }
    return true;
}

// Unlike ChangeLabel, this starts from an empty map and reports each row without comparing, so
// sub-types gone from the catalogue, or missing rules, leave empty names.
void CMarkerList::RefreshNames() {
    BuildNames();
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        MarkerRow& row = m_rows[static_cast<std::size_t>(i)];
        const auto it = m_names.find(row.subType);
        row.name = it != m_names.end() ? it->second : std::string();
        if (m_sink)
            m_sink->OnRowChanged(i);
    }
}

} // namespace QEL::VY7::Common
