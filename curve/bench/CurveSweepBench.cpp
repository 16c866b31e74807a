// The realtime sweep of a live recording: 30 channels at 250 Hz, one
// timer-1 tick every 41 ms for 10 simulated minutes on a 30-s page,
// 1920 x 1080. Prints the time per tick (target: under 5 ms), the slowest
// tick, the ticks slower than the 41-ms period (a backlog of timer ticks:
// target 0) and the longest wait of the sweep at a page end (by design up to
// about 2 s, until the data is 2 s past the page).

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtGlobal>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace QEL::VY7::Curve;

namespace {

void EnsureApp() {
    if (QGuiApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "CurveBench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

constexpr int kChannels = 30;
constexpr int kRateHz = 250;
constexpr int kTickMs = 41;
constexpr int kMinutes = 10;

void RealtimeSweep(benchmark::State& state) {
    EnsureApp();
    for (auto _ : state) {
        std::uint32_t now = 0;
        CKXContainer window;
        window.SetClock([&now] { return now; });
        const CKXRect rect(0, 0, 1920, 1080);
        window.OnSizeEvent(0, rect.right, rect.bottom);
        window.SetBackgroundColor(0xFFFFFF);
        std::array<CKXCurve*, kChannels> curves{};
        for (int c = 0; c < kChannels; ++c) {
            curves[static_cast<std::size_t>(c)] =
                window.AddCurve(static_cast<unsigned>(c), CKXCurve::TypeWaveform, 1);
            curves[static_cast<std::size_t>(c)]->SetVAxisTitleRange(-150, 150);
            curves[static_cast<std::size_t>(c)]->ReservePoints(kRateHz * 60 * kMinutes + kRateHz);
        }
        window.HypodispersionCurves();
        window.AdjustSize();
        window.SetDrawMode(CBaseCurve::Realtime);
        window.SetHAxisRange(0, 30000);
        window.SetRefreshLine(0);
        {
            // The first paint renews the layers, as the window's first WM_PAINT does.
            QImage screen(rect.right, rect.bottom, QImage::Format_RGB32);
            QPainter painter(&screen);
            window.Draw(&painter);
        }
        int nextSampleMs = 0;
        long long totalNs = 0;
        long long slowestNs = 0;
        int overPeriod = 0;
        long long maxBehindMs = 0;
        const int ticks = kMinutes * 60 * 1000 / kTickMs;
        for (int tick = 1; tick <= ticks; ++tick) {
            now = static_cast<std::uint32_t>(tick * kTickMs);
            // The samples that arrived since the last tick.
            for (; nextSampleMs <= static_cast<int>(now); nextSampleMs += 1000 / kRateHz) {
                const double t = nextSampleMs / 1000.0;
                for (int c = 0; c < kChannels; ++c)
                    curves[static_cast<std::size_t>(c)]->AddPoint(
                        nextSampleMs, static_cast<int>(80 * std::sin(2 * M_PI * (0.5 + c * 0.1) * t)),
                        nextSampleMs ? 1 : 0);
            }
            const auto start = std::chrono::steady_clock::now();
            window.OnTimerEvent(1);
            const long long ns =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                    .count();
            totalNs += ns;
            slowestNs = std::max(slowestNs, ns);
            if (ns > kTickMs * 1000000LL)
                ++overPeriod;
            const long long shown = static_cast<long long>(window.GetRefreshLine()) + window.GetDeviation();
            maxBehindMs = std::max(maxBehindMs, static_cast<long long>(now) - shown);
        }
        const double perTickMs = totalNs / 1e6 / ticks;
        state.counters["ms_per_tick"] = perTickMs;
        state.counters["slowest_tick_ms"] = slowestNs / 1e6;
        state.counters["ticks_over_41ms"] = overPeriod;
        state.counters["page_end_wait_ms"] = static_cast<double>(maxBehindMs);
        std::printf("RealtimeSweep: %d ticks, %.3f ms per tick (target < 5 ms), slowest %.3f ms, "
                    "%d ticks over the 41-ms period (target 0), longest wait at a page end %lld ms\n",
                    ticks, perTickMs, slowestNs / 1e6, overPeriod, maxBehindMs);
    }
}

} // namespace

BENCHMARK(RealtimeSweep)->Unit(benchmark::kSecond)->Iterations(1);
