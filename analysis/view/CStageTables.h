#pragma once
// The sleep-stage and body-position tables of an analysis prepared at study
// load, and the stage display: runs of equal body position into
// PositionFragmentTable, a first content for an empty SleepStageLogTable
// (RQ-600A/B), and the stored stages drawn into the curve window. A table
// that already holds rows is never rebuilt.
//
// The preparation is one for every reader of a study: the review's load
// (PrepareAtLoad), and analysis-cli prepare and the report tools
// (PrepareStudy), so a report of a study never opened in the review counts
// what the review's would.

#include "analysis/view/CViewSources.h"
#include "analysis/view/analysisview_export.h"

#include "analysis/shell/StudyDatabaseRows.h"

#include <optional>
#include <string>
#include <vector>

namespace QEL::VY7::Analysis {
class CIStudyMessageSink;
}

namespace QEL::VY7::Analysis::View {

// The stored time a study load covers: the device time index from 2 s on
// (its first and last entries, ms).
struct LoadSpan {
    int first = 0;
    int last = 0;
};

class ANALYSISVIEW_EXPORT CStageTables {
public:
    CStageTables(const ViewSources& sources, CIStudyMessageSink* sink) : m_sources(sources), m_sink(sink) {}

    // None when the recording holds no second from 2 s on.
    static std::optional<LoadSpan> SpanOf(Buffer::CKXBuffer& signals);
    // What a study load prepares over the span: the body-position runs (when
    // the recording has channel 19) and, for an RQ-600A/B, the first sleep
    // stages. Uses the context's analysis connection, opened here when closed.
    void PrepareAtLoad(const LoadSpan& span);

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

// A study outside the review (analysis-cli, the report tools) prepared as
// the review's load prepares it: the context names the opened study (record
// folder, analysis, data source, model, recording folder). False with
// `error` when its recording cannot be read.
ANALYSISVIEW_EXPORT bool PrepareStudy(AnalysisContext& context, CIStudyMessageSink* sink, std::string& error);

} // namespace QEL::VY7::Analysis::View
