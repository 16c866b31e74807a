// Next page of the signal view on an 8-hour synthetic J8 Pro study with every
// channel of its montage shown, reduced for a 1920-pixel screen, database
// open and close included: target under 200 ms at a 30-s time base and
// under 700 ms at a 1-hour time base ("page_ms").
//
// The plain reference in the same run reads the same page of every shown
// channel from the recording (its lead-in and the second after it) and sums
// the samples, without filter or reduction: "of_plain_read" is the page's
// time over the reference's. The study is written once per run by the
// make-study program beside the benchmark into a temporary folder.
#include "analysis/shell/AnalysisContext.h"
#include "analysis/view/CPageLoader.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include "analysis/view/bench/BenchNight.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStringList>
#include <QtGlobal>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace QEL::VY7::Analysis;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Curve::CKXContainer;
using QEL::VY7::Curve::CKXCurve;

namespace {

using Clock = std::chrono::steady_clock;

// The study, written once and removed at exit.
struct Study : Bench::BenchNight {
    Study() : BenchNight("analysis-view-bench") {}
};

const Study& TheStudy() {
    static const Study study;
    return study;
}

QApplication& App() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "AnalysisViewBench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

struct PagedView {
    explicit PagedView(int screenSeconds) {
        const Study& study = TheStudy();
        context.m_strPatientFolder = study.record;
        context.m_strAnalysisName = "Default";
        context.m_strRawDataPath = study.recording;
        context.m_strNotchFrequency = "50";
        context.m_strDeviceModel = "J8 Pro";
        context.m_db.OpenAnalysisDb(study.record / "Default");
        // Every channel of the montage shown.
        context.m_db.ExecuteSql("UPDATE ChannelInfoTable SET ShowFlag = 1");
        context.m_db.SelectChannelInfo("SELECT * FROM ChannelInfoTable WHERE ShowFlag = 1", {}, rows);
        context.m_db.CloseAnalysisDb();
        signals.Open(study.recording, CKXBuffer::kModeRead, nullptr, 0);
        for (const ChannelInfoRow& row : rows) {
            const bool ecg = row.WaveIndex >= 9 && row.WaveIndex <= 11;
            container.AddCurve(static_cast<unsigned>(row.WaveIndex),
                               ecg ? CKXCurve::TypeHeart
                                   : (row.WaveNumber == 19 ? CKXCurve::TypeDiscrete : CKXCurve::TypeWaveform),
                               1);
        }
        sources.context = &context;
        sources.signals = &signals;
        sources.vtltSignals = nullptr;
        sources.container = &container;
        sources.screenSeconds = screenSeconds;
        sources.screenWidth = 1920;
    }
    AnalysisContext context;
    CKXBuffer signals{3605, 1, 0};
    CKXContainer container;
    std::vector<ChannelInfoRow> rows;
    View::ViewSources sources;
};

// The plain reference: the same seconds of every shown channel summed.
long long PlainRead(PagedView& view, int startSecond, int length) {
    long long sum = 0;
    for (const ChannelInfoRow& row : view.rows) {
        int count = 0;
        const std::uint16_t* samples =
            view.signals.GetData(static_cast<std::uint32_t>(row.WaveNumber), startSecond * 1000 - 1000,
                                 (startSecond + length) * 1000 + 1000, count);
        for (int i = 0; samples != nullptr && i < count; ++i)
            sum += samples[i];
    }
    return sum;
}

void NextPage(benchmark::State& state) {
    App();
    const int screen = static_cast<int>(state.range(0));
    if (TheStudy().record.empty()) {
        state.SkipWithError("the study could not be written");
        return;
    }
    PagedView view(screen);
    View::CPageLoader loader(view.sources);
    const int pages = 8 * 3600 / screen;
    int page = 1;
    double pageSeconds = 0;
    double plainSeconds = 0;
    long long points = 0;
    for (auto _ : state) {
        const int p = (page % (pages - 1)) * screen;
        ++page;
        const auto t0 = Clock::now();
        loader.UpdateWaveData(p + 2, screen);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(PlainRead(view, p + 2, screen));
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        pageSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
        int count = 0;
        CKXCurve* const* curves = view.container.GetAllCurves(count);
        for (int i = 0; i < count; ++i)
            points += curves[i]->GetPointCount();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["page_ms"] = pageSeconds / n * 1000.0;
    state.counters["plain_read_ms"] = plainSeconds / n * 1000.0;
    state.counters["of_plain_read"] = plainSeconds > 0 ? pageSeconds / plainSeconds : 0;
    state.counters["channels"] = static_cast<double>(view.rows.size());
    state.counters["points_per_page"] = static_cast<double>(points) / n;
    state.counters["target_ms"] = screen >= 3600 ? 700 : 200;
}

BENCHMARK(NextPage)->Arg(30)->Arg(3600)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
