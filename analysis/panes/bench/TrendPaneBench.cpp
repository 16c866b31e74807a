// The trend pane on an 8-hour synthetic J8 Pro night: building every trend of
// the model's default table (target under 1 s, "build_ms") and reloading one
// event-count trend after an edit (target under 50 ms, "reload_ms").
//
// Plain references in the same run: for the build, the 1-per-second channels
// the trends draw (position, SpO2) read through CKXBuffer in hour chunks and
// summed; for the reload, the same count query run alone. "of_plain" is the
// pane's time over the reference's. The study is written once per run by the
// make-study program beside the benchmark into a temporary folder.
#include "analysis/panes/CTrendPane.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "studystore/CTrendInfoDao.h"

#include "analysis/view/bench/BenchNight.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStringList>
#include <QtGlobal>

#include <chrono>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace QEL::VY7::Analysis;
using QEL::VY7::Buffer::CKXBuffer;

namespace {

using Clock = std::chrono::steady_clock;

struct Study : Bench::BenchNight {
    Study() : BenchNight("analysis-panes-bench") {
        if (!made)
            return;
        // The model's default trend rows, as opening the analysis stores them,
        // and a night of snore events (one to four per epoch).
        auto model = QEL::VY7::DAL::CTrendInfoDao::GetTrendInfoDao(0x60004);
        QEL::VY7::Entity::TrendInfoMap rows;
        if (!model || !model->Open(sysdb) || !model->GetAllTrendInfo(rows))
            return;
        QEL::VY7::DAL::CTrendInfoDao analysis(record / "Default" / "SingleAnalysis");
        analysis.SaveTrendInfo(rows);
        AnalysisContext c;
        c.m_db.OpenAnalysisDb(record / "Default");
        c.m_db.BeginTransaction();
        for (int epoch = 1; epoch <= 960; ++epoch)
            for (int k = 0; k < 1 + epoch % 4; ++k)
                c.m_db.ExecuteSql("INSERT INTO EventsLogTable (EventsLog_FrameIndex, EventsLog_EventTypeNum, "
                                  "EventsLog_EventSubtypeNum, EventsLog_MarkerType) VALUES (?1, 6, 1, 0)",
                                  {epoch});
        c.m_db.CommitTransaction();
        c.m_db.CloseAnalysisDb();
        ready = true;
    }
    bool ready = false;
};

const Study& TheStudy() {
    static const Study study;
    return study;
}

QApplication& App() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "AnalysisPanesBench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

void Fill(AnalysisContext& c, const Study& s) {
    c.m_strPatientFolder = s.record;
    c.m_strAnalysisName = "Default";
    c.m_strAnalysisDbPath = s.record / "Default" / "SingleAnalysis";
    c.m_strRawDataPath = s.recording;
    c.m_strDeviceModel = "J8 Pro";
    c.m_nDeviceType = 0x60004;
    c.m_db.OpenSystemDb(s.sysdb);
}

long long PlainRead(const fs::path& recording) {
    CKXBuffer buffer(3600, 1, 0);
    buffer.Open(recording, CKXBuffer::kModeRead, nullptr, 0);
    int count = 0;
    const int* times = buffer.GetDeviceTime(2000, count);
    long long sum = 0;
    if (!times || count == 0)
        return 0;
    for (std::uint32_t code : {19u, 21u})
        for (long long s = times[0]; s <= times[count - 1]; s += 3600000) {
            int n = 0;
            const std::uint16_t* samples =
                buffer.GetData(code, static_cast<int>(s), static_cast<int>(s + 3600000), n);
            for (int i = 0; samples && i < n; ++i)
                sum += samples[i];
        }
    return sum;
}

void BuildTrendPane(benchmark::State& state) {
    App();
    const Study& study = TheStudy();
    if (!study.ready) {
        state.SkipWithError("the study could not be written");
        return;
    }
    AnalysisContext context;
    Fill(context, study);
    double build = 0, plain = 0;
    int curves = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Panes::CTrendPane pane(context, study.root / "tmp", {});
        pane.Create();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(PlainRead(study.recording));
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        build += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
        curves = pane.TrendArea().GetCurveCount();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["build_ms"] = build / n * 1000.0;
    state.counters["plain_read_ms"] = plain / n * 1000.0;
    state.counters["of_plain"] = plain > 0 ? build / plain : 0;
    state.counters["trends"] = curves;
    state.counters["target_ms"] = 1000;
}

void ReloadOneCountTrend(benchmark::State& state) {
    App();
    const Study& study = TheStudy();
    if (!study.ready) {
        state.SkipWithError("the study could not be written");
        return;
    }
    AnalysisContext context;
    Fill(context, study);
    Panes::CTrendPane pane(context, study.root / "tmp", {});
    pane.Create();
    double reload = 0, plain = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        pane.OnMessage(UWM_TREND_UPDATE_SNORE, 0, 0);
        const auto t1 = Clock::now();
        std::vector<EpochEventCount> counts;
        context.m_db.OpenAnalysisDb(study.record / "Default");
        context.m_db.CountEventsPerEpoch(6, 1, counts);
        context.m_db.CloseAnalysisDb();
        benchmark::DoNotOptimize(counts.data());
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        reload += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["reload_ms"] = reload / n * 1000.0;
    state.counters["plain_query_ms"] = plain / n * 1000.0;
    state.counters["of_plain"] = plain > 0 ? reload / plain : 0;
    state.counters["target_ms"] = 50;
}

BENCHMARK(BuildTrendPane)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ReloadOneCountTrend)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
