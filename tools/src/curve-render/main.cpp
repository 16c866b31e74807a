// curve-render: draws a curve window of N synthetic curves into a PNG (and,
// with --pdf, prints it as one PDF page) so a person can look at the drawing,
// or, with --interactive, opens the curve window on a synthetic night to
// scroll, zoom, draw events on and measure.
//
//   curve-render [--curves N] [--rate HZ] [--span S] [--width PX] [--height PX]
//                [--smooth] [--out FILE] [--pdf FILE.pdf] [--interactive [--night S]]
//
// Interactive keys: 1 magnifier, 2 straightedge, 3 callipers, 0 no tool
// (tools use the right button); F / B auto-scroll forward / backward, S stop.
// The wheel over a body pages, over a title zooms the curve.

#include "CInteractiveHandler.h"

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveControl.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QtGlobal>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace QEL::VY7::Curve;

namespace {

// These defaults stand for whatever the command line leaves out. An empty pdf means that no PDF is
// printed, and nightSeconds counts only in interactive mode.
struct Options {
    int curves = 8;
    int rateHz = 250;
    int spanSeconds = 30;
    int width = 1920;
    int height = 1080;
    bool smooth = false;
    bool interactive = false;
    int nightSeconds = 600;
    std::string out = "curve-render.png";
    std::string pdf;
};

// Takes a whole decimal number within [low, high] and leaves value untouched on failure. The end
// pointer must reach the terminator, so "30s" is refused, and strtol saturates on overflow, so a
// huge number fails the range test.
bool ParseInt(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        // A copy of the option's name, because the conditions below move i on while they parse.
        // After a refused value, arg still holds the option, matches no later branch and ends at
        // return false.
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--smooth")
            o.smooth = true;
        else if (arg == "--interactive")
            o.interactive = true;
        else if (arg == "--night" && hasValue && ParseInt(argv[++i], 1, 86400, o.nightSeconds))
            continue;
        else if (arg == "--curves" && hasValue && ParseInt(argv[++i], 1, CKXContainer::kMaxCurves, o.curves))
            continue;
        else if (arg == "--rate" && hasValue && ParseInt(argv[++i], 1, 10000, o.rateHz))
            continue;
        else if (arg == "--span" && hasValue && ParseInt(argv[++i], 1, 86400, o.spanSeconds))
            continue;
        else if (arg == "--width" && hasValue && ParseInt(argv[++i], 200, 10000, o.width))
            continue;
        else if (arg == "--height" && hasValue && ParseInt(argv[++i], 50, 10000, o.height))
            continue;
        else if (arg == "--out" && hasValue)
            o.out = argv[++i];
        else if (arg == "--pdf" && hasValue && std::string(argv[i + 1]).ends_with(".pdf"))
            o.pdf = argv[++i];
        else
            return false;
    }
    return true;
}

// EEG-like noise over a slow wave, an occasional burst, one gap.
void FillCurve(CKXCurve* curve, int index, const Options& o, int seconds, std::mt19937& random) {
    std::normal_distribution<double> noise(0.0, 8.0);
    const long long count = static_cast<long long>(o.rateHz) * seconds;
    const double base = 0.3 + 0.15 * index;
    // The loop below includes both ends, hence count + 1. The cap limits only the reservation, not
    // the number of points added.
    curve->ReservePoints(static_cast<int>(std::min<long long>(count + 1, 50000000)));
    // The gap starts at 60% of the data and lasts half a second: at 250 Hz over 30 s, count is
    // 7500 and samples 4500 to 4624 are left out.
    const long long gapStart = count * 6 / 10;
    const long long gapEnd = gapStart + o.rateHz / 2;
    for (long long i = 0; i <= count; ++i) {
        if (i >= gapStart && i < gapEnd)
            continue;
        const double t = static_cast<double>(i) / o.rateHz;
        // Curve 0 mixes 0.3 Hz with 8 Hz. Each further curve lies 0.15 Hz and 1 Hz higher, so
        // neighbours can be told apart.
        double value = 60.0 * std::sin(2 * M_PI * base * t) + 20.0 * std::sin(2 * M_PI * (8 + index) * t);
        // The burst fills the first half second of every seven, on all curves at once.
        if (std::fmod(t, 7.0) < 0.5)
            value += 50.0 * std::sin(2 * M_PI * 13 * t);
        value += noise(random);
        // The product needs 64 bits: at 10000 Hz over 86400 s, i reaches 864000000 before it is
        // multiplied.
        const int ms = static_cast<int>(i * 1000 / o.rateHz);
        // The last argument is 0 for the first sample and for the first one after the gap, and 1
        // for samples that directly follow another.
        curve->AddPoint(ms, static_cast<int>(std::lround(value)), (i == 0 || i == gapEnd) ? 0 : 1);
    }
}

// A window of synthetic curves over `seconds` of data, showing the first page.
void Populate(CKXContainer& window, const Options& o, int seconds) {
    window.SetBackgroundColor(0xFFFFFF);
    window.SetHAxisBase(45000.0 + 22.5 / 24.0); // 22:30 on a night of 2023
    // The longest span, 86400 s, gives 86400000 ms, so the products below, up to spanMs * 9, still
    // fit an int.
    const int spanMs = o.spanSeconds * 1000;
    window.SetHAxisRange(0, spanMs);
    window.EnableDrawTime(1);
    // The codes given a colour and a name here are the ones the stage, events and label below
    // refer to, so a new code used there needs its entry here.
    window.SetElementAttr(0x0501, 0x00C08040, "Obstructive apnea");
    window.SetElementAttr(0x0301, 0x004080FF, "Arousal");
    window.SetElementAttr(0x0101, 0x000000C0, "Bad data");
    window.SetElementAttr(0x0901, 0x00008000, "Lights off");
    window.SetElementAttr(0x0202, 0x00F0B0B0, "N1");
    window.AddOrUpdateStage(0, spanMs / 2, 0x0202);

    // One generator with a fixed seed runs through the curves in order. Equal options therefore
    // give equal samples, and raising the number of curves leaves the earlier ones unchanged.
    std::mt19937 random(12345);
    // COLORREF is laid out as 0x00BBGGRR, so 0x00A00000 is a dark blue and 0x000000A0 a dark red.
    // The sixth curve starts again with black.
    const COLORREF colours[] = {0x00000000, 0x00A00000, 0x00006000, 0x000000A0, 0x00606000};
    for (int i = 0; i < o.curves; ++i) {
        // The index doubles as the curve's ID, which the GetCurveByID calls below rely on.
        CKXCurve* curve = window.AddCurve(static_cast<unsigned>(i), CKXCurve::TypeWaveform, 1);
        curve->SetMainTitleText("Ch " + std::to_string(i + 1));
        curve->SetSubTitleText("uV");
        curve->SetVAxisTitleRange(-150, 150);
        curve->SetCurveColorAndWidth(colours[i % 5], 1);
        curve->SetSmoothingMode(o.smooth ? 1 : 0);
        curve->SetDefaultEvent(CKXCurve::EventGroup0, 0x0301);
        FillCurve(curve, i, o, seconds, random);
    }
    window.HypodispersionCurves();
    window.AdjustSize();
    if (o.curves > 0) {
        // Marks are placed as fractions of the page so that they show at any span: for 30 s, these
        // two events cover 3000 to 8000 ms and 21000 to 24000 ms.
        window.GetCurveByID(0)->AddEvent(CKXCurve::EventGroup0, 0x0501, 1, spanMs / 10,
                                         spanMs / 10 + spanMs / 6);
        window.GetCurveByID(0)->AddEvent(CKXCurve::EventGroup1, 0x0101, 2, spanMs * 7 / 10, spanMs * 8 / 10);
    }
    if (o.curves > 1)
        window.GetCurveByID(1)->AddEvent(CKXCurve::EventGroup0, 0x0301, 3, spanMs / 2,
                                         spanMs / 2 + spanMs / 10);
    window.AddLabel(spanMs / 3, 0x0901, 1);
    window.SetRefreshLine(spanMs * 9 / 10);
}

int RunInteractive(int argc, char** argv, const Options& o) {
    QApplication app(argc, argv);
    CKXCurveControl window;
    // The night is never shorter than a page: --span 900 with the default night of 600 gives 900
    // s. The handler and Populate get the same length, so paging ends where the samples do.
    const int nightSeconds = std::max(o.nightSeconds, o.spanSeconds);
    CInteractiveHandler handler(&window, nightSeconds * 1000);
    window.SetHandler(&handler);
    // The size is set before Populate, which calls AdjustSize once the curves are in. The PNG path
    // likewise sets its draw rectangle first.
    window.resize(o.width, o.height);
    Populate(window, o, nightSeconds);
    window.setWindowTitle(QStringLiteral("curve-render: 1 magnifier, 2 straightedge, 3 callipers, 0 none; "
                                         "F/B auto-scroll, S stop; wheel pages or zooms"));
    const auto key = [&window](const char* sequence, auto action) {
        // The window is the shortcut's parent and deletes it, so the pointer need not be kept.
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(sequence)), &window);
        QObject::connect(shortcut, &QShortcut::activated, &window, action);
    };
    key("1", [&window] { window.SetTool(CKXContainer::Magnifier); });
    key("2", [&window] { window.SetTool(CKXContainer::Straightedge); });
    key("3", [&window] { window.SetTool(CKXContainer::Callipers); });
    key("0", [&window] { window.SetTool(CKXContainer::None); });
    key("F", [&window] { window.StartAutoScroll(1); });
    key("B", [&window] { window.StartAutoScroll(-1); });
    key("S", [&window] { window.StopAutoScroll(); });
    window.show();
    return app.exec();
}

} // namespace

// Returns 2 for a bad command line and 1 when an output cannot be written. In interactive mode the
// result is that of the event loop.
int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(
            stderr,
            "usage: curve-render [--curves 1-64] [--rate HZ] [--span SECONDS] [--width PX] [--height PX] "
            "[--smooth] [--out FILE.png] [--pdf FILE.pdf] [--interactive [--night SECONDS]]\n");
        return 2;
    }
    // This comes before the platform default below, so the interactive window opens on the real
    // display.
    if (o.interactive)
        return RunInteractive(argc, argv, o);
    // QApplication reads this variable when it is constructed, so it must be set before that. A
    // platform chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Printing needs the widgets' application object.
    QApplication app(argc, argv);

    CKXContainer window;
    const CKXRect rect(0, 0, o.width, o.height);
    window.SetDrawRect(&rect);
    // Only one page of data is generated here; --night has no effect on the picture.
    Populate(window, o, o.spanSeconds);

    QImage image(o.width, o.height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before anything is drawn.
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&image);
        window.Draw(&painter);
    }
    // Qt picks the image format from the file's suffix, so a name without a known one fails here.
    if (!image.save(QString::fromStdString(o.out))) {
        std::fprintf(stderr, "curve-render: cannot write %s\n", o.out.c_str());
        return 1;
    }
    std::printf("%s: %d curves, %d Hz, %d s, %dx%d\n", o.out.c_str(), o.curves, o.rateHz, o.spanSeconds,
                o.width, o.height);
    // Printing follows the PNG, which therefore remains even when the PDF fails.
    if (!o.pdf.empty()) {
        QPrinter printer(QPrinter::HighResolution);
        if (!window.GetPrinterDevice(o.pdf, &printer) || !window.PrintPage(printer)) {
            std::fprintf(stderr, "curve-render: cannot print to %s\n", o.pdf.c_str());
            return 1;
        }
        std::printf("%s: one page\n", o.pdf.c_str());
    }
    return 0;
}
