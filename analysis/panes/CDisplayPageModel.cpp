/*
 * Loads one kind of display catalogue into editable rows, stores the edits and tells the panes.
 * The kind given at construction picks the layout, the DAO and the messages. Read keeps the
 * fetched entities beside the rows built from them, and the two are paired by index alone. Apply
 * copies the edited values back over those entities, so it needs an earlier successful Read and
 * rows that were edited in place, not reordered. Messages go out after the store has succeeded.
 */
#include "analysis/panes/CDisplayPageModel.h"

#include "analysis/panes/PaneTexts.h"
#include "analysis/shell/AnalysisMessages.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "studystore/CEventTypeToSubTypeDao.h"
#include "studystore/CSleepStageInfoDao.h"
#include "studystore/CTechnicianMarkerDao.h"

#include <algorithm>
#include <cctype>

namespace QEL::VY7::Analysis::Panes {

namespace {

// Read passes this main type to the DAO for the characteristic waves, whatever main type the model
// was built with; kEventPages has no entry for it.
constexpr int kCharacteristicWaveType = 10;

std::string Trimmed(const std::string& text) {
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // For text made up of blanks, first is the end and last the beginning, so the comparison below
    // yields an empty string instead of a reversed range. "  N2 \t" gives "N2".
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

// The trimmed label, else the text of its key.
std::string StartLabel(const std::string& label, const std::string& key) {
    // The fallback text becomes the row's label, so after an Apply it is stored as the label of an
    // entry that was blank before.
    const std::string trimmed = Trimmed(label);
    return trimmed.empty() ? LANGPACK::Tr(key) : trimmed;
}

} // namespace

// Kinds with their own numbers assign the whole struct first, in member order from rowStart to
// headerKeys. The trailing {} nulls the header keys, so they must be set after that assignment.
// EventSubtypes keeps the default geometry.
DisplayLayout DisplayLayout::Of(DisplayKind kind) {
    DisplayLayout l;
    switch (kind) {
        case DisplayKind::EventSubtypes:
            l.headerKeys[0] = "ANALYSIS_Dlg_IDC_STATIC_SUBTYPE";
            l.headerKeys[1] = "ANALYSIS_Dlg_IDC_STATIC_LABEL";
            l.headerKeys[2] = "ANALYSIS_Dlg_IDC_STATIC_COLOR";
            break;
        case DisplayKind::CharacteristicWaves:
            l = {20, 15, 17, 15, 100, "ANALYSIS_Dlg_JUDGE_K", {}};
            l.headerKeys[0] = "ANALYSIS_Dlg_IDC_STATIC_SUBTYPE";
            l.headerKeys[1] = "ANALYSIS_Dlg_IDC_STATIC_LABEL";
            l.headerKeys[2] = "ANALYSIS_Dlg_IDC_STATIC_COLOR";
            break;
        case DisplayKind::SleepStages:
            l = {20, 30, 17, 15, 100, nullptr, {}};
            l.headerKeys[0] = "ANALYSIS_Dlg_IDC_STATIC_SUBTYPE";
            l.headerKeys[1] = "ANALYSIS_Dlg_IDC_STATIC_LABEL";
            l.headerKeys[2] = "ANALYSIS_Dlg_IDC_STATIC_COLOR";
            // The fourth column exists for this kind alone; elsewhere the key stays null.
            l.headerKeys[3] = "ANALYSIS_Dlg_IDC_STATIC_SHORTCUTKEY";
            break;
        case DisplayKind::TechnicianMarkers:
            l = {20, 20, 16, 14, 100, "ANALYSIS_Dlg_TECHNICIAN_MARKER", {}};
            l.headerKeys[0] = "ANALYSIS_Dlg_TECHNICIAN_MARKER_IDC_STATIC_NAME";
            l.headerKeys[1] = "ANALYSIS_Dlg_TECHNICIAN_MARKER_IDC_STATIC_LABEL";
            l.headerKeys[2] = "ANALYSIS_Dlg_TECHNICIAN_MARKER_IDC_STATIC_COLOR";
            break;
    }
    return l;
}

// With the default numbers, a header bottom of 20, a page height of 200 and 5 rows, the first top
// is 30 and the space is 200 - 30 - 50 = 120. Five rows need 5 * 32 - 15 = 145, so the gap becomes
// (120 - 85) / 5 = 7 and the tops are 30, 54, 78, 102 and 126. With 8 rows the gap is -2 and
// neighbours overlap.
std::vector<int> DisplayLayout::RowTops(int headerBottom, int pageHeight, int rows) const {
    std::vector<int> tops;
    // Also keeps zero away from the division by rows below.
    if (rows <= 0)
        return tops;
    const int first = headerBottom + rowStart;
    const int space = pageHeight - first - (headerBottom + reserve);
    int pitchGap = gap;
    if (space < rows * (rowHeight + gap) - gap)
        pitchGap = (space - rows * rowHeight) / rows;
    for (int i = 0; i < rows; ++i)
        tops.push_back(first + i * (rowHeight + pitchGap));
    return tops;
}

const CDisplayPageModel::EventPage CDisplayPageModel::kEventPages[8] = {
    {1, "BADDATA_EVENT_SUBTYPE_"},      {3, "AROUSAL_EVENT_SUBTYPE_"},      {4, "SPO2_EVENT_SUBTYPE_"},
    {5, "RESPIRATION_EVENT_SUBTYPE_"},  {6, "SNORE_EVENT_SUBTYPE_"},        {7, "ECG_EVENT_SUBTYPE_"},
    {8, "LEG_MOVEMENT_EVENT_SUBTYPE_"}, {11, "EYE_MOVEMENT_EVENT_SUBTYPE_"}};

// 7 gives "ECG_EVENT_SUBTYPE_", while 10 gives null. Check for null before making a std::string of
// the result, as the constructor's prefix parameter would.
const char* CDisplayPageModel::PrefixOf(int mainType) {
    for (const EventPage& page : kEventPages)
        if (page.mainType == mainType)
            return page.prefix;
    return nullptr;
}

// The context is held by reference and must outlive the model. Nothing is fetched here, so the
// rows stay empty until Read.
CDisplayPageModel::CDisplayPageModel(AnalysisContext& context, PaneLinks links, DisplayKind kind,
                                     int mainType, std::string prefix)
    : m_context(context), m_links(std::move(links)), m_kind(kind), m_mainType(mainType),
      m_prefix(std::move(prefix)), m_layout(DisplayLayout::Of(kind)) {}

bool CDisplayPageModel::Read() {
    const auto& db = m_context.m_strAnalysisDbPath;
    // Cleared before the fetch, so a failed Read leaves no rows from an earlier one.
    m_rows.clear();
    switch (m_kind) {
        case DisplayKind::EventSubtypes:
        case DisplayKind::CharacteristicWaves: {
            const bool waves = m_kind == DisplayKind::CharacteristicWaves;
            m_subtypes.clear();
            if (DAL::CEventTypeToSubTypeDao(db).GetEventDetailInfoByType(
                    waves ? kCharacteristicWaveType : m_mainType, m_subtypes) != 1)
                return false;
            // One row per entity in the same order, which Apply relies on. A wave's name comes
            // from its label key, so a wave with a blank label shows the same text in both
            // columns.
            for (const auto& s : m_subtypes)
                m_rows.push_back({waves ? LANGPACK::Tr(s.EventType_SubtypeLabelIni)
                                        : PaneTexts::SubtypeNameText(m_prefix, s.EventType_Subtype),
                                  StartLabel(s.EventType_SubtypeLabel, s.EventType_SubtypeLabelIni),
                                  static_cast<std::uint32_t>(s.EventType_SubtypeColor),
                                  {}});
            return true;
        }
        case DisplayKind::SleepStages: {
            m_stages.clear();
            if (DAL::CSleepStageInfoDao(db).GetAllStageInfo(m_stages) != 1)
                return false;
            // These two device models take the stage names from keys ending in "_STANDARD";
            // user-defined stages bypass this choice.
            const bool standard =
                m_context.m_strDeviceModel == "J8 Pro" || m_context.m_strDeviceModel == "J8 Elite";
            for (const auto& s : m_stages) {
                std::string name = PaneTexts::IsUserDefined(s.SleepType_Subtype)
                                       ? PaneTexts::SubtypeNameText("", s.SleepType_Subtype)
                                       : LANGPACK::Tr("SLEEPSTAGE_SUBTYPE_" + s.SleepType_Subtype +
                                                      (standard ? "_STANDARD" : ""));
                // The stage label is taken as stored, without trimming or fallback, so a blank one
                // stays blank.
                m_rows.push_back({std::move(name), s.SleepType_SubtypeLabel,
                                  static_cast<std::uint32_t>(s.SleepType_SubtypeColor),
                                  s.SleepType_SubtypeShortCutKey});
            }
            return true;
        }
        case DisplayKind::TechnicianMarkers: {
            std::vector<Entity::TechnMarker> all;
            m_markers.clear();
            if (DAL::CTechnicianMarkerDao(db).GetAllTechinicianMarker(all) != 1)
                return false;
            // Markers users add to the catalogue (type 2 and above) are not edited here.
            for (const auto& m : all)
                if (m.MarkerType == 0 || m.MarkerType == 1)
                    m_markers.push_back(m);
            // Built from the filtered list, not from all, so that row i still belongs to
            // m_markers[i].
            for (const auto& m : m_markers)
                m_rows.push_back(
                    {PaneTexts::SubtypeNameText("TECHNICIAN_MARKER_SUBTYPE_", m.EventType_Subtype),
                     StartLabel(m.EventType_SubtypeLabel, m.EventType_SubtypeLabelIni),
                     static_cast<std::uint32_t>(m.EventType_SubtypeColor),
                     {}});
            return true;
        }
    }
    return false;
}

// Entity fields that are not copied from the rows go back as Read fetched them. After a failed
// store the rows still hold the edits, so Apply can be called again.
bool CDisplayPageModel::Apply() {
    const auto& db = m_context.m_strAnalysisDbPath;
    int written = 0;
    switch (m_kind) {
        case DisplayKind::EventSubtypes:
        case DisplayKind::CharacteristicWaves:
            // Callers can resize the vector behind Rows(), so both sizes bound the loop. With 5
            // entities and 4 rows, the fifth entity is written with the values it already had.
            for (std::size_t i = 0; i < m_subtypes.size() && i < m_rows.size(); ++i) {
                m_subtypes[i].EventType_SubtypeLabel = m_rows[i].label;
                // The row's unsigned colour returns to the signed form: 0xFF000000 becomes
                // -16777216.
                m_subtypes[i].EventType_SubtypeColor = static_cast<std::int32_t>(m_rows[i].color);
            }
            written = DAL::CEventTypeToSubTypeDao(db).UpdateEventDetailInfo(m_subtypes);
            break;
        case DisplayKind::SleepStages:
            for (std::size_t i = 0; i < m_stages.size() && i < m_rows.size(); ++i) {
                m_stages[i].SleepType_SubtypeLabel = m_rows[i].label;
                m_stages[i].SleepType_SubtypeColor = static_cast<std::int32_t>(m_rows[i].color);
                m_stages[i].SleepType_SubtypeShortCutKey = m_rows[i].shortcut;
            }
            written = DAL::CSleepStageInfoDao(db).UpdateStageInfo(m_stages);
            break;
        case DisplayKind::TechnicianMarkers:
            for (std::size_t i = 0; i < m_markers.size() && i < m_rows.size(); ++i) {
                m_markers[i].EventType_SubtypeLabel = m_rows[i].label;
                m_markers[i].EventType_SubtypeColor = static_cast<std::int32_t>(m_rows[i].color);
            }
            // Hands over just the markers Read kept, so the filtered types are not part of the
            // update.
            written = DAL::CTechnicianMarkerDao(db).UpdateMarkerInfo(m_markers);
            break;
    }
    // Anything but 1 counts as failure, including the initial 0.
    if (written != 1) {
        QEL_LOG_ERROR("Display settings of %s were not stored", db.string().c_str());
        return false;
    }
    // Sent after the store, so a receiver that reads the catalogue again finds the new values.
    switch (m_kind) {
        case DisplayKind::EventSubtypes:
        case DisplayKind::CharacteristicWaves:
            PaneLinks::Send(m_links.toView, UWM_RELOAD_EVENT_DISPLAY, 0, 0);
            PaneLinks::Send(m_links.toEventList, UWM_RELOAD_EVENT_LISTS, 0, 0);
            break;
        case DisplayKind::SleepStages:
            PaneLinks::Send(m_links.toView, UWM_RELOAD_STAGE_DISPLAY, 0, 0);
            PaneLinks::Send(m_links.toEventList, UWM_RELOAD_EVENT_LISTS, 0, 0);
            // Stage edits also go to the navigator and the trend pane, which the other kinds do
            // not notify.
            PaneLinks::Send(m_links.toNavigator, UWM_STAGE_SCALE_CHANGED, 0, 0);
            PaneLinks::Send(m_links.toTrendPane, UWM_TREND_STAGE_SCALE_CHANGED, 0, 0);
            break;
        case DisplayKind::TechnicianMarkers:
            PaneLinks::Send(m_links.toView, UWM_RELOAD_MARKER_DISPLAY, 0, 0);
            break;
    }
    return true;
}

} // namespace QEL::VY7::Analysis::Panes
