/*
 * Checks the base curve through a minimal subclass: axis mapping, defaults, saved geometry,
 * distances, handles, listener messages, picture saving and line drawing. MakeAxis prepares the
 * geometry, and Recorder stands in as the listener. The asynchronous case is delivered by
 * processEvents, so it needs a running QCoreApplication.
 */
#include "curve/CBaseCurve.h"
#include "curve/CKXNotifyEvent.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QObject>

#include <cmath>
#include <filesystem>
#include <memory>

using namespace QEL::VY7::Curve;

namespace {

// An empty Draw makes the base class instantiable, so the tests see its own behaviour only.
class PlainCurve : public CBaseCurve {
public:
    void Draw(QPainter*) override {}
};

// The plot runs from titleWidth to right. With 160 and 1160 it is 1000 pixels wide, so 10000 ms
// give 10 ms a pixel.
PlainCurve MakeAxis(int titleWidth, int right, int min, int max) {
    PlainCurve c;
    const CKXRect rect(0, 0, right, 100);
    c.SetDrawRect(&rect);
    c.SetTitleWidth(titleWidth);
    c.SetHAxisRange(min, max);
    return c;
}

class Recorder : public QObject {
public:
    // Keeps only the latest message and counts them all. Other events go on to QObject, which
    // still needs them.
    bool event(QEvent* e) override {
        if (e->type() == CKXNotifyEvent::EventType()) {
            auto* n = static_cast<CKXNotifyEvent*>(e);
            last = n->Message();
            wParam = n->WParam();
            ++count;
            return true;
        }
        return QObject::event(e);
    }
    unsigned last = 0;
    std::uintptr_t wParam = 0;
    int count = 0;
};

} // namespace

struct MapCase {
    int ms;
    int x;
};

class HorizontalMapping : public testing::TestWithParam<MapCase> {};

// At 10 ms a pixel, 1 ms is 0.1 pixel and stays at 160, 5 ms is exactly half and goes up to 161,
// and 15 ms is 1.5 and becomes 162.
TEST_P(HorizontalMapping, MapsMillisecondsToPixelsRoundingHalvesUp) {
    const auto c = MakeAxis(160, 1160, 0, 10000);
    EXPECT_EQ(c.HAxisValueToPoint(GetParam().ms), GetParam().x);
}

INSTANTIATE_TEST_SUITE_P(Title160Right1160Range10s, HorizontalMapping,
                         testing::Values(MapCase{5000, 660}, MapCase{1, 160}, MapCase{5, 161},
                                         MapCase{0, 160}, MapCase{10000, 1160}, MapCase{15, 162}));

TEST(BaseCurve, PixelMapsBackToTheSameMillisecondAndHandlesTheFullIntRange) {
    const auto c = MakeAxis(160, 1160, 0, 10000);
    EXPECT_EQ(c.HAxisPointToValue(660), 5000);
    EXPECT_EQ(c.HAxisPointToValue(160), 0);
    // A fresh object starts at INT_MIN; the 64-bit products must not overflow.
    const auto wide = MakeAxis(160, 1160, INT_MIN, INT_MAX);
    // The span is 4294967295 ms, too large for a 32-bit int even before it is multiplied by
    // pixels, yet both ends must land exactly on the plot's edges.
    EXPECT_EQ(wide.HAxisValueToPoint(INT_MIN), 160);
    EXPECT_EQ(wide.HAxisValueToPoint(INT_MAX), 1160);
}

TEST(BaseCurve, InitialStateMatchesTheDocumentedDefaults) {
    PlainCurve c;
    EXPECT_EQ(c.GetTitleWidth(), 160);
    EXPECT_EQ(c.GetTitleColor(), 0x00F0E2D3u);
    EXPECT_EQ(c.GetDrawMode(), CBaseCurve::History);
    EXPECT_EQ(c.GetHAxisMin(), INT_MIN);
    EXPECT_EQ(c.GetHAxisSpan(), 30000);
    EXPECT_EQ(c.GetPointSize(), 8);
    // Inverting every bit of 0x00FF0000 gives 0xFF00FFFF, the top byte included.
    EXPECT_EQ(c.GetReverseColor(0x00FF0000), 0xFF00FFFFu);
}

TEST(BaseCurve, DateTimeAddsMillisecondsAsFractionsOfADay) {
    PlainCurve c;
    c.SetHAxisBase(45000.25);
    // 86400000 ms are one whole day, so only the integer part of the base grows.
    EXPECT_DOUBLE_EQ(c.GetDateTime(86400000), 45001.25);
}

TEST(BaseCurve, MarkAndResetRestoreTheGeometry) {
    auto c = MakeAxis(100, 800, 0, 30000);
    c.SetRefreshLine(1234);
    c.Mark();
    // Everything saved by Mark is overwritten with other values first; otherwise a Reset that did
    // nothing would pass too.
    const CKXRect other(0, 0, 10, 10);
    c.SetDrawRect(&other);
    c.SetTitleWidth(5);
    c.SetHAxisRange(1, 2);
    c.SetRefreshLine(7);
    c.Reset();
    EXPECT_EQ(*c.GetDrawRect(), CKXRect(0, 0, 800, 100));
    EXPECT_EQ(c.GetTitleWidth(), 100);
    EXPECT_EQ(c.GetHAxisMax(), 30000);
    EXPECT_EQ(c.GetRefreshLine(), 1234);
}

struct SegCase {
    const char* name;
    double px, py, ax, ay, bx, by, expected;
};

class SegmentDistance : public testing::TestWithParam<SegCase> {};

// Past either end the nearest point is the end itself: (13, 4) is 3 and 4 away from (10, 0), hence
// 5. The degenerate case has a segment of zero length, where projecting onto it would divide by
// zero. The squared variant is held to the same cases.
TEST_P(SegmentDistance, MeasuresToTheNearestPointOfTheSegment) {
    PlainCurve c;
    const auto& s = GetParam();
    EXPECT_NEAR(c.PointToSegDist(s.px, s.py, s.ax, s.ay, s.bx, s.by), s.expected, 1e-9);
    EXPECT_NEAR(c.PointToSegDist2(s.px, s.py, s.ax, s.ay, s.bx, s.by), s.expected * s.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, SegmentDistance,
                         testing::Values(SegCase{"Perpendicular", 5, 3, 0, 0, 10, 0, 3},
                                         SegCase{"BeyondStart", -3, 4, 0, 0, 10, 0, 5},
                                         SegCase{"BeyondEnd", 13, 4, 0, 0, 10, 0, 5},
                                         SegCase{"Degenerate", 3, 4, 0, 0, 0, 0, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BaseCurve, HandlesRunClockwiseFromTopLeft) {
    PlainCurve c;
    const CKXRect r(10, 20, 31, 41);
    // Middles are halved in integers: 10 and 31 give 20, 20 and 41 give 30.
    const QPoint expected[] = {{10, 20}, {20, 20}, {31, 20}, {31, 30},
                               {31, 41}, {20, 41}, {10, 41}, {10, 30}};
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(c.GetHandle(&r, n), expected[n - 1]) << "handle " << n;
}

TEST(BaseCurve, NotifiesTheListenerOnlyWhileItExists) {
    PlainCurve c;
    c.SyncNotifyListener(1, 2, 3); // no listener: nothing happens
    auto listener = std::make_unique<Recorder>();
    c.SetListenerWnd(listener.get());
    // The synchronous message has to arrive before the call returns, so the count is checked
    // without running the event loop.
    c.SyncNotifyListener(6025, 9, 0);
    EXPECT_EQ(listener->count, 1);
    EXPECT_EQ(listener->last, 6025u);
    EXPECT_EQ(listener->wParam, 9u);
    c.AsyncNotifyListener(6026, 0, 0);
    // The posted message arrives only once the loop has run.
    QCoreApplication::processEvents();
    EXPECT_EQ(listener->count, 2);
    listener.reset();
    // Destroying the listener must clear the curve's reference by itself; the calls after it check
    // that no stale pointer is used.
    EXPECT_EQ(c.GetListenerWnd(), nullptr);
    c.SyncNotifyListener(1, 0, 0);
    c.AsyncNotifyListener(1, 0, 0);
    c.InvalRect();
    c.UpdateWnd();
}

TEST(BaseCurve, SmoothDrawingStartUpIsIdempotent) {
    // Shut down first, so the result does not depend on what ran before.
    CICurve::GdiplusShutdown();
    EXPECT_EQ(CICurve::IsGdiplusValid(), 0);
    EXPECT_EQ(CICurve::GdiplusStartup(), 1);
    EXPECT_EQ(CICurve::GdiplusStartup(), 1);
    EXPECT_EQ(CICurve::IsGdiplusValid(), 1);
    // One shutdown ends it after two start-ups, so the calls are not counted in pairs.
    CICurve::GdiplusShutdown();
    EXPECT_EQ(CICurve::IsGdiplusValid(), 0);
}

TEST(BaseCurve, SavingAPictureReportsTheRealResult) {
    PlainCurve c;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    const auto dir = std::filesystem::temp_directory_path() / "curve-basecurve-test";
    std::filesystem::create_directories(dir);
    EXPECT_EQ(c.BitMapToFile(image, dir / "ok.png"), 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "ok.png"));
    // Three separate causes of failure must each return 0: a folder that does not exist, an
    // unknown file extension and a null image.
    EXPECT_EQ(c.BitMapToFile(image, dir / "missing-folder" / "x.png"), 0);
    EXPECT_EQ(c.BitMapToFile(image, dir / "unknown.notaformat"), 0);
    EXPECT_EQ(c.BitMapToFile(QImage(), dir / "null.png"), 0);
    std::filesystem::remove_all(dir);
}

TEST(BaseCurve, AntiAliasedLineSetsEndsAndSplitsTheColourAcrossTwoPixels) {
    PlainCurve c;
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The line climbs half a pixel per column, so it passes exactly between two rows at every odd
    // x.
    c.DrawLine(image, 0, 0, 10, 5, 0x000000);
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(10, 5), qRgb(0, 0, 0));
    // At x 1 the exact y is 0.5: both neighbours get half the colour.
    EXPECT_NEAR(qRed(image.pixel(1, 0)), 127, 1);
    EXPECT_NEAR(qRed(image.pixel(1, 1)), 127, 1);
    // Off the image nothing is written and nothing crashes.
    c.DrawLine(image, -5, -5, 30, 40, 0x0000FF);
}
