/*
 * Loads three catalogues of the analysis database and passes a name and colour for each element
 * type to the curve container. The three loaders follow one path: clear the list, read it through
 * ReadCatalogue, compose the type numbers, set the attributes and redraw once. The rows stay in
 * the members for the accessors, even when there is no container to update.
 */
#include "analysis/view/CDisplayAttributes.h"

#include "analysis/view/CViewRules.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CStudyDatabase.h"
#include "curve/CKXContainer.h"
#include "platform/langpack/CQelLangPack.h"

#include <cstdlib>

namespace QEL::VY7::Analysis::View {

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A label stored in the row wins over the translation, so "  N2 " becomes "N2" in any language.
// Only a blank label falls back to the language key, and if that is empty too the name is empty.
std::string LabelOf(const std::string& label, const std::string& key) {
    std::string name = Trimmed(label);
    if (name.empty() && !key.empty())
        name = LANGPACK::Tr(key);
    return name;
}

// Text without a leading number counts as 0.
int Number(const std::string& text) {
    return std::atoi(text.c_str());
}

// Opens a database object for this one read and closes it whether or not the read worked. The
// callback's non-zero result becomes 1; a missing context, a failed open or a failed read becomes
// -1.
template <typename Read>
int ReadCatalogue(const ViewSources& sources, Read read) {
    if (sources.context == nullptr)
        return -1;
    CStudyDatabase db;
    if (!db.OpenAnalysisDb(AnalysisFolderOf(*sources.context)))
        return -1;
    const int ok = read(db);
    db.CloseAnalysisDb();
    return ok ? 1 : -1;
}

} // namespace

int CDisplayAttributes::LoadStageDisplay() {
    // Cleared before the read, so a failed open does not leave rows of an earlier load behind.
    m_stageTypes.clear();
    if (ReadCatalogue(m_sources, [&](CStudyDatabase& db) {
            return db.SelectSleepStageTypes(StudyDb::Analysis, "SELECT * FROM SleepStageTypeTable", {},
                                            m_stageTypes);
        }) < 0)
        return -1;
    if (m_sources.container != nullptr) {
        for (const SleepStageTypeRow& row : m_stageTypes) {
            const int subtype = Number(row.SleepType_SubtypeNumber);
            // Sub-types from 64 up get no display attribute, but their rows stay in the list and
            // in the returned count.
            if (subtype >= 64)
                continue;
            // Type number in the second byte, sub-type in the low byte: type 5 with sub-type 2
            // gives 0x502, or 1282. The container looks attributes up by this number, so it must
            // be composed as for the drawn elements.
            const unsigned type =
                static_cast<unsigned>((Number(row.SleepType_Number) & 0xFF) << 8 | (subtype & 0xFF));
            m_sources.container->SetElementAttr(
                type, static_cast<Curve::COLORREF>(row.SleepType_SubtypeColor),
                LabelOf(row.SleepType_SubtypeLabel, row.SleepType_SubtypeLabelIni));
        }
        m_sources.container->InvalRect();
    }
    return static_cast<int>(m_stageTypes.size());
}

int CDisplayAttributes::LoadEventDisplay() {
    m_eventTypes.clear();
    if (ReadCatalogue(m_sources, [&](CStudyDatabase& db) {
            return db.SelectEventSubtypes("SELECT * FROM EventTypeToEventSubtype", {}, m_eventTypes);
        }) < 0)
        return -1;
    if (m_sources.container != nullptr) {
        for (const EventSubtypeRow& row : m_eventTypes) {
            const unsigned type = static_cast<unsigned>((Number(row.EventType_Number) & 0xFF) << 8 |
                                                        (Number(row.EventType_SubtypeNumber) & 0xFF));
            m_sources.container->SetElementAttr(
                type, static_cast<Curve::COLORREF>(row.EventType_SubtypeColor),
                LabelOf(row.EventType_SubtypeLabel, row.EventType_SubtypeLabelIni));
        }
        m_sources.container->InvalRect();
    }
    return static_cast<int>(m_eventTypes.size());
}

int CDisplayAttributes::LoadMarkerDisplayAttributes() {
    m_markerTypes.clear();
    if (ReadCatalogue(m_sources, [&](CStudyDatabase& db) {
            return db.SelectTechnicianMarkers(StudyDb::Analysis, "SELECT * FROM TechnicianMarkerTable", {},
                                              m_markerTypes);
        }) < 0)
        return -1;
    if (m_sources.container != nullptr) {
        for (const TechnicianMarkerRow& row : m_markerTypes) {
            const std::string name = LabelOf(row.EventType_SubtypeLabel, row.EventType_SubtypeLabelIni);
            const int subtype = Number(row.EventType_SubtypeNumber);
            // A marker maps either to one element type, drawn in the row's own colour, or to a
            // start, pass and fail set. The code after this branch indexes three entries, so
            // MarkerElementTypes must return at least three whenever it does not return one.
            const auto types = ViewRules::MarkerElementTypes(Number(row.EventType_Number), subtype);
            if (types.size() == 1) {
                m_sources.container->SetElementAttr(types[0],
                                                    static_cast<Curve::COLORREF>(std::strtoul(
                                                        row.EventType_SubtypeColor.c_str(), nullptr, 10)),
                                                    name);
                continue;
            }
            // The three states share the marker's name with a translated suffix and use fixed
            // colours; the row's colour is not used for them.
            m_sources.container->SetElementAttr(
                types[0], 0, name + "---" + LANGPACK::Tr("daq_biological_calibration_start"));
            m_sources.container->SetElementAttr(
                types[1], 0xFF00, name + "---" + LANGPACK::Tr("daq_biological_calibration_pass"));
            m_sources.container->SetElementAttr(
                types[2], 0xFF, name + "---" + LANGPACK::Tr("daq_biological_calibration_fail"));
        }
        m_sources.container->InvalRect();
    }
    return static_cast<int>(m_markerTypes.size());
}

} // namespace QEL::VY7::Analysis::View
