// Drawing speed of a full curve window into a 1920 x 1080 image.
//   DrawPage30s: 64 curves at 250 Hz (64 x 7500 points), 30-s page. Target: under 16 ms.
//   DrawPage2h:  the same curves on a 2-hour page. Target: under 30 ms.

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtGlobal>

#include <cmath>
#include <memory>

using namespace QEL::VY7::Curve;

namespace {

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

std::unique_ptr<CKXContainer> MakeWindow(int spanMs) {
    auto window = std::make_unique<CKXContainer>();
    const CKXRect rect(0, 0, 1920, 1080);
    window->SetDrawRect(&rect);
    window->SetBackgroundColor(0xFFFFFF);
    window->SetHAxisRange(0, spanMs);
    for (unsigned id = 0; id < 64; ++id) {
        CKXCurve* curve = window->AddCurve(id, CKXCurve::TypeWaveform, 1);
        curve->SetVAxisTitleRange(-150, 150);
        curve->SetMainTitleText("Ch " + std::to_string(id + 1));
        curve->ReservePoints(7500);
        for (int i = 0; i < 7500; ++i) {
            const double t = i / 250.0;
            const int value = static_cast<int>(80 * std::sin(2 * M_PI * (0.5 + id * 0.1) * t) +
                                               30 * std::sin(2 * M_PI * 11 * t + id));
            curve->AddPoint(i * 4, value, i == 0 ? 0 : 1);
        }
    }
    window->HypodispersionCurves();
    window->AdjustSize();
    return window;
}

void DrawPage(benchmark::State& state, int spanMs) {
    App();
    auto window = MakeWindow(spanMs);
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        window->Draw(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = 64 * 7500;
}

void DrawPage30s(benchmark::State& state) {
    DrawPage(state, 30000);
}
void DrawPage2h(benchmark::State& state) {
    DrawPage(state, 2 * 3600 * 1000);
}

} // namespace

BENCHMARK(DrawPage30s)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawPage2h)->Unit(benchmark::kMillisecond);
