#pragma once
// The sleep-stage and body-position tables of an analysis prepared at study
// load, and the stage display: runs of equal body position into
// PositionFragmentTable, a first content for an empty SleepStageLogTable
// (RQ-600A/B), and the stored stages drawn into the curve window. A table
// that already holds rows is never rebuilt.

#include "analysis/view/CViewSources.h"
#include "analysis/view/analysisview_export.h"

#include "analysis/shell/StudyDatabaseRows.h"

#include <vector>

namespace QEL::VY7::Analysis {
class CIStudyMessageSink;
}

namespace QEL::VY7::Analysis::View {

class ANALYSISVIEW_EXPORT CStageTables {
public:
    CStageTables(const ViewSources& sources, CIStudyMessageSink* sink) : m_sources(sources), m_sink(sink) {}

    // Runs of channel 19 between the time-index entries first and last (device ms).
    void BuildPositionFragments(int first, int last);
    // Expects the context's analysis connection open.
    void FillEmptySleepStageLog();
    // Expects the context's analysis connection open; keeps the rows.
    void LoadSleepStages();
    const std::vector<SleepStageLogRow>& GetStages() const { return m_vecStages; }

    // Stage of thirty sleep/wake samples: 2 with at least fifteen 1s, else 4
    // with at least fifteen 2s, else 1.
    static int StageOfEpoch(const unsigned short* samples);

private:
    ViewSources m_sources;
    CIStudyMessageSink* m_sink;
    std::vector<SleepStageLogRow> m_vecStages;
};

} // namespace QEL::VY7::Analysis::View
