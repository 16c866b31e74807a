// Drawing speed of a full curve window into a 1920 x 1080 image, 64 curves at
// 250 Hz (64 x 7500 points) with the time axis on.
//   DrawPage30s: a 30-s page whose curves changed (the static layer is
//     renewed). Targets: under 16 ms, and within 1.2 x of a plain reference
//     drawn in the same run: the same points as one min/max line per pixel
//     column and curve with QPainter on a filled background.
//   DrawPage2h: the same curves on a 2-hour page. Target: under 30 ms.
//   RepaintPage30s: a paint with nothing changed: the static layer is kept.
// The page and the reference are drawn in turns, so both see the same load;
// each prints its median time and the ratio (the first paint, which loads
// fonts, counts like any other).

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace QEL::VY7::Curve;
using Element::CKXPoint;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kCurves = 64;
constexpr int kPoints = 7500;

QGuiApplication& App() {
    // The sweep benchmark may have made the application already.
    if (auto* existing = qobject_cast<QGuiApplication*>(QGuiApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "CurveBench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

int Sample(unsigned curve, int i) {
    const double t = i / 250.0;
    return static_cast<int>(80 * std::sin(2 * M_PI * (0.5 + curve * 0.1) * t) +
                            30 * std::sin(2 * M_PI * 11 * t + curve));
}

std::unique_ptr<CKXContainer> MakeWindow(int spanMs) {
    auto window = std::make_unique<CKXContainer>();
    const CKXRect rect(0, 0, kWidth, kHeight);
    window->SetDrawRect(&rect);
    window->SetBackgroundColor(0xFFFFFF);
    window->SetHAxisBase(45000.0 + 22.5 / 24.0);
    window->SetHAxisRange(0, spanMs);
    window->EnableDrawTime(1);
    for (unsigned id = 0; id < kCurves; ++id) {
        CKXCurve* curve = window->AddCurve(id, CKXCurve::TypeWaveform, 1);
        curve->SetVAxisTitleRange(-150, 150);
        curve->SetMainTitleText("Ch " + std::to_string(id + 1));
        curve->ReservePoints(kPoints);
        for (int i = 0; i < kPoints; ++i)
            curve->AddPoint(i * 4, Sample(id, i), i == 0 ? 0 : 1);
    }
    window->HypodispersionCurves();
    window->AdjustSize();
    return window;
}

// The plain reference: each curve's points folded into one vertical line per
// pixel column from the lowest to the highest row (joined to the column
// before), drawn with one drawLines call per curve.
void DrawReference(QImage& image, const CKXContainer& window) {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
    const int plotLeft = window.GetTitleWidth();
    const long long plotWidth = kWidth - plotLeft;
    const long long span = window.GetHAxisSpan();
    const long long hMin = window.GetHAxisMin();
    std::vector<QLine> lines;
    int count = 0;
    CKXCurve* const* curves = window.GetAllCurves(count);
    for (int c = 0; c < count; ++c) {
        const CKXRect* row = curves[c]->GetTitleRect();
        const long long top = row->top;
        const long long height = row->Height();
        const long long vMin = curves[c]->GetVAxisTitleMin();
        const long long vRange = curves[c]->GetVAxisTitleMax() - vMin;
        lines.clear();
        int column = INT_MIN;
        int low = 0;
        int high = 0;
        int last = 0;
        for (const CKXPoint& p : curves[c]->GetPoints()) {
            const long long t = p.GetHAxisValue() - hMin;
            if (t < 0 || t > span)
                continue;
            const int x = static_cast<int>(plotLeft + t * plotWidth / span);
            const int y = static_cast<int>(top + (vRange - (p.GetVAxisValue() - vMin)) * height / vRange);
            if (x != column) {
                if (column != INT_MIN)
                    lines.emplace_back(column, low, column, high);
                column = x;
                low = std::min(last, y);
                high = std::max(last, y);
                if (lines.empty())
                    low = high = y;
            }
            low = std::min(low, y);
            high = std::max(high, y);
            last = y;
        }
        if (column != INT_MIN)
            lines.emplace_back(column, low, column, high);
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// changed: the curves changed before every paint (new page data), so the
// static layer is renewed; otherwise the paint finds it valid.
void DrawPage(benchmark::State& state, const char* name, int spanMs, bool changed, double targetMs,
              double ratioTarget) {
    App();
    auto window = MakeWindow(spanMs);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QImage reference(kWidth, kHeight, QImage::Format_RGB32);
    std::vector<double> pageMs;
    std::vector<double> referenceMs;
    for (auto _ : state) {
        if (changed)
            window->InvalRect();
        const auto start = std::chrono::steady_clock::now();
        {
            QPainter painter(&image);
            window->Draw(&painter);
        }
        benchmark::DoNotOptimize(image.constBits());
        const auto drawn = std::chrono::steady_clock::now();
        DrawReference(reference, *window);
        benchmark::DoNotOptimize(reference.constBits());
        const auto end = std::chrono::steady_clock::now();
        pageMs.push_back(Milliseconds(drawn - start));
        referenceMs.push_back(Milliseconds(end - drawn));
        state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
    }
    const double page = Median(pageMs);
    const double plain = Median(referenceMs);
    state.counters["page_ms"] = page;
    state.counters["reference_ms"] = plain;
    state.counters["ratio"] = plain > 0 ? page / plain : 0.0;
    std::printf("%s: %.2f ms per page (target < %.0f ms), plain reference %.2f ms, ratio %.2f", name, page,
                targetMs, plain, plain > 0 ? page / plain : 0.0);
    if (ratioTarget > 0)
        std::printf(" (target <= %.1f)", ratioTarget);
    std::printf("\n");
}

void DrawPage30s(benchmark::State& state) {
    DrawPage(state, "DrawPage30s", 30000, true, 16, 1.2);
}
void DrawPage2h(benchmark::State& state) {
    DrawPage(state, "DrawPage2h", 2 * 3600 * 1000, true, 30, 0);
}
void RepaintPage30s(benchmark::State& state) {
    DrawPage(state, "RepaintPage30s", 30000, false, 16, 0);
}

} // namespace

// Fixed counts: each runs once, so each prints one line of figures.
BENCHMARK(DrawPage30s)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
BENCHMARK(DrawPage2h)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
BENCHMARK(RepaintPage30s)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
