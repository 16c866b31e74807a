#pragma once
// Names and colours of the element types the curve window draws: sleep
// stages, event sub-types and technician markers, read from the analysis
// database's catalogues (each through an accessor of its own) into the
// container's attribute table. Run at study load, on the reload messages
// and after a language change.

#include "analysis/view/CViewSources.h"
#include "analysis/view/analysisview_export.h"

#include "analysis/shell/StudyDatabaseRows.h"

#include <vector>

namespace QEL::VY7::Analysis::View {

class ANALYSISVIEW_EXPORT CDisplayAttributes {
public:
    explicit CDisplayAttributes(const ViewSources& sources) : m_sources(sources) {}

    // Each returns the number of rows read, -1 when the catalogue could not be read.
    int LoadStageDisplay();
    int LoadEventDisplay();
    int LoadMarkerDisplayAttributes();

    const std::vector<SleepStageTypeRow>& StageTypes() const { return m_stageTypes; }
    const std::vector<EventSubtypeRow>& EventTypes() const { return m_eventTypes; }
    const std::vector<TechnicianMarkerRow>& MarkerTypes() const { return m_markerTypes; }

private:
    ViewSources m_sources;
    std::vector<SleepStageTypeRow> m_stageTypes;
    std::vector<EventSubtypeRow> m_eventTypes;
    std::vector<TechnicianMarkerRow> m_markerTypes;
};

} // namespace QEL::VY7::Analysis::View
