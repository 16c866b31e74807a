// The review controller paging a stored night, each beside a plain reference
// timed in alternating slices of the same run (the median slice counts).
// Printed, not enforced:
//   JumpToNextPage through an 8-hour J8 Pro night of tools/make-study (30-s
//   pages, every channel, notch and display filters on, the signal window
//   drawn off screen), warm: target under 30 ms per page; reference: the
//   page's stored samples of every channel read and drawn as plain lines;
//   auto-scroll data requests over a 1-hour page (the request at the loaded
//   edge, which loads the next hour; the first request of a scroll, which
//   loads two, printed beside it): target under 250 ms per request;
//   reference: the same samples read without filters or curves.
// The study (SUITECOMMON_BENCH_HOURS for another length) lives in a folder
// under /tmp that is deleted at exit.

#include "buffer/CKXBuffer.h"
#include "curve/CKXCurve.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "tools/src/make-study/CRecordFolderMode.h"
#include "tools/src/review-probe/CReviewSession.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using QEL::Tools::ReviewProbe::CReviewSession;
using QEL::VY7::Buffer::CKXBuffer;

double Milliseconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this thread in ms: on a shared machine the wall time also holds the waits for a core.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1.0e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Scratch {
    fs::path root = fs::temp_directory_path() / ("suitecommon-review-bench-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(root); }
    ~Scratch() {
        std::error_code error;
        fs::remove_all(root, error);
    }
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

const fs::path& Study() {
    static const fs::path folder = [] {
        QEL::Tools::MakeStudy::MakeStudyOptions options;
        options.mode = QEL::Tools::MakeStudy::Mode::RecordFolder;
        options.root = TheScratch().root / "study";
        const char* hours = std::getenv("SUITECOMMON_BENCH_HOURS");
        options.night.hours = hours != nullptr && std::atof(hours) >= 1.0 ? std::atof(hours) : 8.0;
        std::string report;
        std::string error;
        if (!QEL::Tools::MakeStudy::CRecordFolderMode::Run(options, report, error)) {
            std::fprintf(stderr, "make-study: %s\n", error.c_str());
            std::abort();
        }
        return options.root;
    }();
    return folder;
}

CReviewSession& Session() {
    static CReviewSession* session = [] {
        auto* s = new CReviewSession;
        std::string error;
        if (!s->Open(Study(), 30000, error)) {
            std::fprintf(stderr, "review: %s\n", error.c_str());
            std::abort();
        }
        s->Controller().SetScreenWidth(1920);
        auto& set = *static_cast<CVY7ChannelHistory*>(s->Controller().GetVY7Channel());
        int count = 0;
        const std::uint32_t* codes = set.GetProtocolIDs(count);
        for (int i = 0; i < count; ++i) {
            auto* info = set.GetChannelInfo(codes[i]);
            if (info->WaveSampleFrequency < 50)
                continue;
            const double low = info->LowPassFrequencyCurrent > 0 ? info->LowPassFrequencyCurrent : 35.0;
            const double high = info->HighPassFrequencyCurrent > 0 ? info->HighPassFrequencyCurrent : 0.3;
            set.OnViewFilterChange(codes[i], &low, &high, 1, 50);
        }
        return s;
    }();
    return *session;
}

// The page's samples of every shown channel read and drawn as plain lines.
struct PlainPage {
    CKXBuffer recording{1806, 0, 0};
    std::vector<std::uint32_t> codes;
    QImage image{1600, 1000, QImage::Format_RGB32};
    PlainPage() {
        recording.Open(Study() / "PC_RawData", CKXBuffer::kModeRead, nullptr, 0);
        int count = 0;
        const std::uint32_t* shown = Session().Controller().GetVY7Channel()->GetProtocolIDs(count);
        codes.assign(shown, shown + count);
    }
    void Draw(int from, int to) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        const int rows = std::max<int>(static_cast<int>(codes.size()), 1);
        for (std::size_t c = 0; c < codes.size(); ++c) {
            int got = 0;
            const std::uint16_t* data = recording.GetData(codes[c], from, to, got);
            if (data == nullptr || got <= 0)
                continue;
            QPolygon line(got);
            const int top = static_cast<int>(c) * 1000 / rows;
            for (int i = 0; i < got; ++i)
                line.setPoint(i, 160 + static_cast<int>(static_cast<long long>(i) * 1440 / got),
                              top + data[i] * (1000 / rows) / 65536);
            painter.drawPolyline(line);
        }
    }
    // In pieces the read cache holds, as the channel set reads them.
    void Read(int from, int to) {
        for (int start = from; start < to; start += 1800000)
            for (std::uint32_t code : codes) {
                int got = 0;
                benchmark::DoNotOptimize(recording.GetData(code, start, std::min(to, start + 1800000), got));
            }
    }
};

void BM_PageThroughTheNight(benchmark::State& state) {
    CReviewSession& s = Session();
    auto& controller = s.Controller();
    PlainPage plain;
    QImage canvas(s.Signal().width(), s.Signal().height(), QImage::Format_RGB32);
    const auto drawSignal = [&] {
        QPainter painter(&canvas);
        s.Signal().PaintWindow(&painter, canvas.rect());
    };
    const int pages = controller.GetTotalPage();
    // Warm: one pass over the first pages fills the read cache.
    controller.JumpToFirstPage();
    for (int i = 0; i < 40; ++i)
        controller.JumpToNextPage();
    controller.JumpToFirstPage();
    std::vector<double> work;
    std::vector<double> reference;
    for (auto _ : state) {
        work.clear();
        reference.clear();
        for (int page = 0; page < std::min(pages - 1, 200); ++page) {
            work.push_back(Milliseconds([&] {
                controller.JumpToNextPage();
                drawSignal();
            }));
            const int from = s.Signal().GetHAxisMin();
            reference.push_back(Milliseconds([&] { plain.Draw(from, from + 30000); }));
        }
        state.SetIterationTime(Median(work) / 1000.0);
    }
    const double ms = Median(work);
    const double ref = Median(reference);
    state.counters["ms_per_page"] = ms;
    state.counters["plain_ms"] = ref;
    state.counters["ratio_to_plain"] = ms / ref;
    state.counters["target_ms"] = 30.0;
    std::printf("Paging a %d-page J8 Pro night, 30-s pages, %zu channels, filters on, drawn off screen: "
                "%.2f ms per page (target under 30 ms), %.2f x the plain read-and-draw (%.2f ms)\n",
                pages, plain.codes.size(), ms, ms / ref, ref);
}
BENCHMARK(BM_PageThroughTheNight)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AutoScrollRequestOverAnHour(benchmark::State& state) {
    CReviewSession& s = Session();
    auto& controller = s.Controller();
    PlainPage plain;
    controller.SetCurveSpan(3600000);
    const int hours = controller.GetTotalPage();
    std::vector<double> fresh;
    std::vector<double> steady;
    std::vector<double> freshReference;
    std::vector<double> steadyReference;
    std::vector<double> steadyCpu;
    for (auto _ : state) {
        fresh.clear();
        steady.clear();
        for (int hour = 0; hour + 3 < hours; ++hour) {
            controller.JumpToPage(hour);
            int edge = 0;
            // A fresh start loads the page and an hour beyond it.
            fresh.push_back(Milliseconds([&] {
                controller.StartAutoScroll(125, 3000);
                controller.AutoScrollRequireData(1, edge);
            }));
            int from = controller.GetLastLoad().from;
            int to = controller.GetLastLoad().to;
            freshReference.push_back(Milliseconds([&] { plain.Read(from, to); }));
            // Scrolled up to the loaded edge, the next request loads the hour after it.
            const int end = edge - 1000 - 3000;
            s.Signal().SetHAxisRange(end - 3600000, end);
            const double cpu = ThreadCpuMs();
            steady.push_back(Milliseconds([&] { controller.AutoScrollRequireData(1, edge); }));
            steadyCpu.push_back(ThreadCpuMs() - cpu);
            from = controller.GetLastLoad().from;
            to = controller.GetLastLoad().to;
            steadyReference.push_back(Milliseconds([&] { plain.Read(from, to); }));
            controller.StopAutoScroll();
        }
        state.SetIterationTime(Median(steady) / 1000.0);
    }
    controller.SetCurveSpan(30000);
    const double ms = Median(steady);
    const double ref = Median(steadyReference);
    const double first = Median(fresh);
    const double firstRef = Median(freshReference);
    state.counters["ms_per_request"] = ms;
    state.counters["plain_read_ms"] = ref;
    state.counters["ratio_to_plain"] = ms / ref;
    state.counters["first_request_ms"] = first;
    state.counters["cpu_ms_per_request"] = Median(steadyCpu);
    state.counters["target_ms"] = 250.0;
    std::printf(
        "Auto-scroll data request over a 1-hour page, filters on: %.1f ms per request loading the next "
        "hour (target under 250 ms), %.2f x the plain read of the same samples (%.1f ms); the first "
        "request of a scroll loads 2 h: %.1f ms, %.2f x the plain read (%.1f ms)\n",
        ms, ms / ref, ref, first, first / firstRef, firstRef);
}
BENCHMARK(BM_AutoScrollRequestOverAnHour)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
