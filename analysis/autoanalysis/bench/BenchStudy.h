#pragma once
// What the automatic-analysis benchmarks share: an 8-hour synthetic J8 Pro
// study written by the make-study program beside the benchmark, and the timing
// of one pass against a plain read of the same blocks of its channels.

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/PassSteps.h"
#include "analysis/shell/AnalysisContext.h"
#include "buffer/CKXBuffer.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace QEL::VY7::Analysis::Auto::Bench {

// The study, written once and removed when the object goes.
struct BenchStudy {
    // `extraArgs` are added to make-study's; `prepare` may change the analysis
    // database (at `record`/Default) before the worker's snapshot is taken.
    BenchStudy(const std::string& tag, const QStringList& extraArgs,
               const std::function<void(AnalysisContext&)>& prepare = {});
    ~BenchStudy();
    BenchStudy(const BenchStudy&) = delete;
    BenchStudy& operator=(const BenchStudy&) = delete;

    std::filesystem::path root;
    std::filesystem::path record;
    std::filesystem::path recording;
    AnalysisContext context;
    PassContext pass;
};

// Opens the study's recording and reads its analysed range; false, with the
// benchmark skipped, when the study is missing or cannot be opened.
bool OpenStudy(benchmark::State& state, const BenchStudy& study, Buffer::CKXBuffer& recording,
               CStudyDatabase& db, AnalysedRange& range);

// Runs `pass` once per iteration, then reads and sums the same blocks of
// `channels`, and reports pass_s, plain_read_s, of_plain_read, channels, hours.
void TimePass(benchmark::State& state, Buffer::CKXBuffer& recording, const AnalysedRange& range,
              const std::vector<int>& channels, const std::function<void()>& pass);

} // namespace QEL::VY7::Analysis::Auto::Bench
