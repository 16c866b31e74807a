#include "curve/CKXContainer.h"
#include "curve/CKXColor.h"
#include "curve/CKXCurve.h"
#include "curve/internal/CTimeAxisTicks.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

using namespace QEL::VY7::Curve;
using QEL::VY7::Curve::Element::CKXPoint;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

// A 260 x 50 window: plot from x 160, 0 to 1000 ms (10 ms per px), values 0 to
// 100 over the 50-px row (2 values per px).
class DrawingFixture : public testing::Test {
protected:
    void SetUp() override {
        const CKXRect rect(0, 0, 260, 50);
        m_window.SetDrawRect(&rect);
        m_window.SetTitleWidth(160);
        m_window.SetHAxisRange(0, 1000);
        m_window.SetBackgroundColor(0xFFFFFF);
        m_curve = m_window.AddCurve(0, CKXCurve::TypeWaveform, 1);
        m_window.HypodispersionCurves();
        m_curve->SetVAxisTitleRange(0, 100);
    }
    QImage DrawCurveOnly() {
        QImage image(260, 50, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        m_curve->DrawCurve(&p);
        return image;
    }
    static std::vector<QPoint> Inked(const QImage& image, int fromX = 160) {
        std::vector<QPoint> inked;
        for (int y = 0; y < image.height(); ++y)
            for (int x = fromX; x < image.width(); ++x)
                if (image.pixel(x, y) != kWhite)
                    inked.emplace_back(x, y);
        return inked;
    }
    static bool ColumnInked(const QImage& image, int x) {
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != kWhite)
                return true;
        return false;
    }
    CKXContainer m_window;
    CKXCurve* m_curve = nullptr;
};

} // namespace

TEST_F(DrawingFixture, OnePointDrawsOnePixel) {
    m_curve->AddPoint(500, 50, 0);
    const auto inked = Inked(DrawCurveOnly());
    ASSERT_EQ(inked.size(), 1u);
    EXPECT_EQ(inked[0], QPoint(210, 25));
}

TEST_F(DrawingFixture, PointsJoinedByFlagsDrawSeparateSegments) {
    const int flags[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i)
        m_curve->AddPoint(100 + 100 * i, i % 2 ? 40 : 20, flags[i]);
    const QImage image = DrawCurveOnly();
    EXPECT_TRUE(ColumnInked(image, 175));
    EXPECT_FALSE(ColumnInked(image, 185));
    EXPECT_TRUE(ColumnInked(image, 195));
    EXPECT_FALSE(ColumnInked(image, 205));
}

TEST_F(DrawingFixture, APointBetweenTwoUnjoinedPointsIsASinglePixel) {
    for (int t : {100, 200, 300})
        m_curve->AddPoint(t, 50, 0);
    const auto inked = Inked(DrawCurveOnly());
    EXPECT_EQ(inked, (std::vector<QPoint>{{170, 25}, {180, 25}, {190, 25}}));
}

TEST_F(DrawingFixture, DenseDataCollapsesToOneVerticalLinePerColumn) {
    // 10 points per pixel column swinging over the full range.
    for (int t = 0; t <= 1000; ++t)
        m_curve->AddPoint(t, (t % 2) ? 100 : 0, t == 0 ? 0 : 1);
    const QImage image = DrawCurveOnly();
    for (int x : {170, 200, 250}) {
        EXPECT_NE(image.pixel(x, 1), kWhite) << x;
        EXPECT_NE(image.pixel(x, 48), kWhite) << x;
    }
}

TEST_F(DrawingFixture, SmoothModeDrawsThroughThePoints) {
    m_curve->SetSmoothingMode(1);
    m_curve->AddPoint(100, 20, 0);
    m_curve->AddPoint(500, 80, 1);
    m_curve->AddPoint(900, 20, 1);
    const QImage image = DrawCurveOnly();
    EXPECT_TRUE(ColumnInked(image, 210));
    EXPECT_FALSE(ColumnInked(image, 165));
    EXPECT_FALSE(ColumnInked(image, 255));
}

TEST_F(DrawingFixture, CurveTextLabelsFollowThePrecision) {
    // Labels need room: a 1000-px plot over 10 s, a point every 2.5 s.
    const CKXRect wide(0, 0, 1160, 50);
    m_window.SetDrawRect(&wide);
    m_window.SetHAxisRange(0, 10000);
    for (int t = 0; t <= 10000; t += 2500)
        m_curve->AddPoint(t, 100, t == 0 ? 0 : 1);
    auto ink = [this] {
        QImage image(1160, 50, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        m_curve->DrawCurve(&p);
        p.end();
        return Inked(image).size();
    };
    m_curve->SetCurveTextPrecision(-1);
    const auto plain = ink();
    m_curve->SetCurveTextPrecision(0);
    const auto whole = ink();
    m_curve->SetCurveTextPrecision(2);
    const auto decimals = ink();
    EXPECT_GT(whole, plain);
    EXPECT_GT(decimals, whole);
}

TEST_F(DrawingFixture, ScaleTextsNeedRoomForBoth) {
    auto titleInk = [this](int height) {
        const CKXRect row(0, 0, 160, height);
        m_curve->SetTitleRect(&row);
        QImage image(260, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        m_curve->DrawScale(&p);
        p.end();
        return Inked(image, 0).size();
    };
    EXPECT_EQ(titleInk(20), 0u);
    EXPECT_GT(titleInk(120), 0u);
    m_curve->SetTitlePrecision(-1);
    EXPECT_EQ(titleInk(120), 0u);
}

TEST(DrawingGrid, AThirtySecondPageHasAGridLineAtEverySecond) {
    CKXContainer window;
    const CKXRect rect(0, 0, 1160, 40);
    window.SetDrawRect(&rect);
    window.SetTitleWidth(160);
    window.SetHAxisRange(0, 30000);
    window.SetBackgroundColor(0xFFFFFF);
    QImage image(1160, 40, QImage::Format_RGB32);
    {
        QPainter p(&image);
        window.Draw(&p);
    }
    auto greyColumn = [&image](int x) {
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) == qRgb(0x80, 0x80, 0x80))
                return true;
        return false;
    };
    int lines = 0;
    for (int x = 161; x < 1160; ++x)
        lines += greyColumn(x) ? 1 : 0;
    EXPECT_EQ(lines, 29);
    for (int d = 1; d < 30; ++d)
        EXPECT_TRUE(greyColumn(window.HAxisValueToPoint(d * 1000))) << "second " << d;
    EXPECT_EQ(image.pixel(10, 10), qRgb(211, 226, 240)); // title column colour

    window.EnableDrawBackground(0);
    {
        QPainter p(&image);
        window.Draw(&p);
    }
    EXPECT_FALSE(greyColumn(window.HAxisValueToPoint(5000)));
}

TEST(DrawingTimeAxis, StepsFollowTheSpanAndPlotWidth) {
    const CTimeAxisTicks page(30000, 1000);
    EXPECT_EQ(page.MinorStepSeconds(), 1);
    EXPECT_EQ(page.TicksPerMajor(), 5);
    const CTimeAxisTicks hour(3600000, 1000);
    EXPECT_EQ(hour.MinorStepSeconds(), 60);
    EXPECT_EQ(hour.TicksPerMajor() * hour.MinorStepSeconds(), 300);
    // Midnight plus 30 s: ticks at 1 to 30 s, major every fifth second.
    const auto ticks = page.Ticks(45000.0, 45000.0 + 30000 / 86400000.0);
    ASSERT_EQ(ticks.size(), 30u);
    EXPECT_FALSE(ticks[0].major);
    EXPECT_TRUE(ticks[4].major);
    int hourOfDay = 0;
    int minute = 0;
    CTimeAxisTicks::HourMinute(CTimeAxisTicks::OleDateToClockMs(45000.0 + 13.5 / 24), hourOfDay, minute);
    EXPECT_EQ(hourOfDay, 13);
    EXPECT_EQ(minute, 30);
}

TEST_F(DrawingFixture, EventsDrawTranslucentBoxesOrHatching) {
    m_window.SetElementAttr(0x0501, 0x0000FF, "Apnea");
    m_window.SetElementAttr(0x0101, 0x0000FF, "Bad");
    m_curve->AddEvent(CKXCurve::EventGroup0, 0x0501, 1, 100, 400);
    m_curve->AddEvent(CKXCurve::EventGroup1, 0x0101, 2, 600, 900);
    QImage image(260, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        m_curve->DrawEvent(&p);
    }
    const QRgb inside = image.pixel(185, 45);
    EXPECT_GT(qRed(inside), 200);
    EXPECT_LT(qGreen(inside), 200);                   // half red over white
    EXPECT_EQ(image.pixel(220, 25), qRgb(255, 0, 0)); // outline of the hatched box
}

TEST_F(DrawingFixture, LabelsAtTheRangeEdgeAreNotDrawn) {
    m_window.SetElementAttr(0x0901, 0xFF0000, "Lights off");
    m_window.AddLabel(0, 0x0901, 1);
    m_window.AddLabel(500, 0x0901, 2);
    m_window.EnableDrawBackground(0);
    QImage image(260, 50, QImage::Format_RGB32);
    {
        QPainter p(&image);
        m_window.Draw(&p);
    }
    EXPECT_EQ(image.pixel(210, 2), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(161, 2), qRgb(255, 255, 255));
}

TEST_F(DrawingFixture, RefreshLineIsDrawnOnlyInsideTheRange) {
    m_window.EnableDrawBackground(0);
    QImage image(260, 50, QImage::Format_RGB32);
    m_window.SetRefreshLine(1000);
    {
        QPainter p(&image);
        m_window.Draw(&p);
    }
    EXPECT_EQ(image.pixel(259, 10), qRgb(255, 255, 255));
    m_window.SetRefreshLine(500);
    {
        QPainter p(&image);
        m_window.Draw(&p);
    }
    EXPECT_EQ(image.pixel(210, 10), qRgb(160, 30, 43));
}

TEST_F(DrawingFixture, SavingACurvePictureRestoresTheGeometryAndReportsFailure) {
    m_curve->AddPoint(100, 10, 0);
    m_curve->AddPoint(900, 90, 1);
    const CKXRect title = *m_curve->GetTitleRect();
    const CKXRect draw = *m_curve->GetDrawRect();
    const auto dir = std::filesystem::temp_directory_path() / "curve-drawing-test";
    std::filesystem::create_directories(dir);
    EXPECT_EQ(m_curve->SaveImage(dir / "curve.png", 400, 80), 1);
    EXPECT_EQ(*m_curve->GetTitleRect(), title);
    EXPECT_EQ(*m_curve->GetDrawRect(), draw);
    QImage saved(QString::fromStdString((dir / "curve.png").string()));
    EXPECT_EQ(saved.width(), 400);
    EXPECT_EQ(saved.height(), 80);
    EXPECT_EQ(m_curve->SaveImage(dir / "no-such-folder" / "curve.png"), 0);
    EXPECT_EQ(m_window.SaveImage(dir / "window.bmp"), 1);
    std::filesystem::remove_all(dir);
}

namespace {

// A dense, uneven waveform: 2 to 12 points per pixel column.
std::vector<CKXPoint> DenseWaveform() {
    std::vector<CKXPoint> points;
    unsigned seed = 12345;
    int value = 50;
    for (int t = 0, step = 1; t <= 1000; t += step) {
        seed = seed * 1103515245u + 12345u;
        value = std::clamp(value + static_cast<int>((seed >> 16) % 31) - 15, 0, 100);
        points.emplace_back(t, value, t == 0 ? 0 : 1);
        step = 1 + static_cast<int>((seed >> 8) % 5);
    }
    return points;
}

} // namespace

void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}

namespace {

// The pixels where two pictures of one size differ.
std::vector<QPoint> Differing(const QImage& a, const QImage& b) {
    std::vector<QPoint> differing;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                differing.emplace_back(x, y);
    return differing;
}

} // namespace

TEST_F(DrawingFixture, DecimatedDenseCurveDiffersFromEverySegmentOnlyAtItsPoints) {
    const std::vector<CKXPoint> points = DenseWaveform();
    for (const CKXPoint& p : points)
        m_curve->AddPoint(p.GetHAxisValue(), p.GetVAxisValue(), p.IsJoined());
    const QImage decimated = DrawCurveOnly();

    // Every segment of the raw data drawn on its own, in the curve's pen.
    std::vector<QPoint> mapped;
    for (const CKXPoint& p : points) {
        QPoint at;
        m_curve->ValueToPoint(p, at);
        mapped.push_back(at);
    }
    QImage plain(260, 50, QImage::Format_RGB32);
    plain.fill(Qt::white);
    {
        QPainter painter(&plain);
        painter.setPen(QPen(CKXColor::ToQColor(m_curve->GetCurveColor()), 1, Qt::SolidLine, Qt::FlatCap));
        for (std::size_t i = 1; i < mapped.size(); ++i)
            painter.drawLine(mapped[i - 1], mapped[i]);
    }
    // The painter leaves out the lower end pixel of a lone line and draws a
    // repeated point as a dot, while lines drawn in one batch, as the curve
    // draws them, may close such a gap where they meet. So the pictures may
    // differ at data points, and nowhere else.
    const std::vector<QPoint> differing = Differing(decimated, plain);
    std::vector<QPoint> strayDifferences;
    for (const QPoint& at : differing)
        if (std::find(mapped.begin(), mapped.end(), at) == mapped.end())
            strayDifferences.push_back(at);
    EXPECT_GT(Inked(decimated).size(), 200u);
    EXPECT_LT(differing.size(), Inked(decimated).size() / 10);
    EXPECT_EQ(strayDifferences, std::vector<QPoint>{});
}

namespace {

// A white realtime window of `rows` waveform rows, their plots right of
// `titleWidth`, showing 0 to `spanMs` with the refresh line at its end.
std::vector<CKXCurve*> RealtimeRows(CKXContainer& window, int width, int height, int titleWidth, int spanMs,
                                    int rows) {
    const CKXRect rect(0, 0, width, height);
    window.SetDrawRect(&rect);
    window.SetTitleWidth(titleWidth);
    window.SetHAxisRange(0, spanMs);
    window.SetBackgroundColor(0xFFFFFF);
    window.SetDrawMode(CBaseCurve::Realtime);
    std::vector<CKXCurve*> curves;
    for (int i = 0; i < rows; ++i)
        curves.push_back(window.AddCurve(static_cast<unsigned>(i), CKXCurve::TypeWaveform, 1));
    window.HypodispersionCurves();
    window.SetRefreshLine(spanMs);
    return curves;
}

} // namespace

// A live signal far beyond its scale stays inside its own row, whichever path
// draws it (the whole page or one sweep strip).
struct RowClipCase {
    const char* name;
    bool strip;
};

class RealtimeRowClip : public testing::TestWithParam<RowClipCase> {};

TEST_P(RealtimeRowClip, ASignalBeyondItsScaleStaysInItsRow) {
    CKXContainer window;
    const std::vector<CKXCurve*> rows = RealtimeRows(window, 260, 150, 160, 1000, 3);
    CKXCurve* middle = rows[1];
    for (CKXCurve* c : rows)
        c->SetVAxisTitleRange(-100, 100);
    // Swings of twenty times the scale, every 50 ms.
    for (int t = 0; t <= 1000; t += 50)
        middle->AddPoint(t, (t / 50) % 2 ? 2000 : -2000, t == 0 ? 0 : 1);
    const CKXRect row = *middle->GetTitleRect();
    ASSERT_GT(row.top, 0);
    ASSERT_LT(row.bottom, 150);

    QImage image(260, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        if (GetParam().strip) {
            p.setClipRect(QRect(160, 0, 100, 150));
            middle->DrawCurve(&p, 0, 1000);
        } else {
            middle->DrawCurve(&p);
        }
    }
    int inRow = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 160; x < image.width(); ++x)
            if (image.pixel(x, y) != kWhite)
                ++(y >= row.top && y < row.bottom ? inRow : outside);
    EXPECT_EQ(outside, 0) << "pixels drawn over the rows above and below";
    EXPECT_GT(inRow, 100) << "the signal is still drawn in its row";
}

INSTANTIATE_TEST_SUITE_P(Paths, RealtimeRowClip,
                         testing::Values(RowClipCase{"WholePage", false}, RowClipCase{"SweepStrip", true}),
                         [](const testing::TestParamInfo<RowClipCase>& info) { return info.param.name; });

// A sweep strip skips the lines and value labels that cannot reach it: what
// it shows must be what drawing the same range unclipped shows there.
struct StripCase {
    const char* name;
    int width;     // curve pen width
    int stepMs;    // between points
    int gapEvery;  // every n-th point starts a new run (0: one run)
    int amplitude; // of the swing, against a scale of -100 to 100
};

class SweepStripPixels : public testing::TestWithParam<StripCase> {};

TEST_P(SweepStripPixels, MatchTheUnclippedDrawingInsideTheStrip) {
    const StripCase& param = GetParam();
    constexpr int kWidth = 460;
    constexpr int kHeight = 120;
    CKXContainer window;
    CKXCurve* curve = RealtimeRows(window, kWidth, kHeight, 60, 10000, 1).front();
    curve->SetVAxisTitleRange(-100, 100);
    curve->SetCurveColorAndWidth(0x0000FF, param.width);
    curve->SetCurveTextPrecision(1);
    int n = 0;
    for (int t = 0; t <= 10000; t += param.stepMs, ++n) {
        const int value = static_cast<int>(param.amplitude * std::sin(t / 97.0) + (n % 7) * 3);
        curve->AddPoint(t, value, param.gapEvery > 0 && n % param.gapEvery == 0 ? 0 : 1);
    }
    const auto draw = [&](const QRect* clip, int x1, int x2) {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        if (clip)
            p.setClipRect(*clip);
        // The range the sweep asks for: from 1.5 s before the strip.
        curve->DrawCurve(&p, curve->HAxisPointToValue(x1) - 1500, curve->HAxisPointToValue(x2));
        return image;
    };
    int compared = 0;
    for (int x1 = 62; x1 + 5 <= kWidth; x1 += 13) {
        const int x2 = x1 + 5;
        const QRect strip(x1, 0, x2 - x1, kHeight);
        const QImage whole = draw(nullptr, x1, x2);
        const QImage clipped = draw(&strip, x1, x2);
        for (int y = 0; y < kHeight; ++y)
            for (int x = x1; x < x2; ++x) {
                ASSERT_EQ(clipped.pixel(x, y), whole.pixel(x, y))
                    << "strip " << x1 << " at " << x << "," << y;
                compared += whole.pixel(x, y) != kWhite;
            }
    }
    EXPECT_GT(compared, 100) << "the strips show the curve and its labels";
}

INSTANTIATE_TEST_SUITE_P(Curves, SweepStripPixels,
                         testing::Values(StripCase{"DenseThinLine", 1, 4, 0, 80},
                                         StripCase{"DenseWideLine", 2, 4, 0, 80},
                                         StripCase{"BeyondTheScale", 1, 4, 0, 400},
                                         StripCase{"SparseRuns", 1, 90, 5, 80},
                                         StripCase{"SparserThanTheStripLead", 1, 1700, 0, 80}),
                         [](const testing::TestParamInfo<StripCase>& info) { return info.param.name; });

// A value label stays in its curve's row: it hangs below its point, stands
// above it where the row ends first, and never reaches the rows above and
// below, where it would read as their value.
struct LabelRowCase {
    const char* name;
    int value; // against a scale of 0 to 100
    CBaseCurve::Modes mode;
};

class ValueLabelRow : public testing::TestWithParam<LabelRowCase> {};

TEST_P(ValueLabelRow, LabelsAreDrawnInsideTheirCurvesRow) {
    constexpr int kWidth = 1060;
    constexpr int kHeight = 240;
    CKXContainer window;
    std::vector<CKXCurve*> rows = RealtimeRows(window, kWidth, kHeight, 60, 10000, 3);
    window.SetDrawMode(GetParam().mode);
    CKXCurve* middle = rows[1];
    middle->SetVAxisTitleRange(0, 100);
    // A point every 2.5 s: each one after the first gets a label.
    for (int t = 0; t <= 10000; t += 2500)
        middle->AddPoint(t, GetParam().value, t == 0 ? 0 : 1);
    const CKXRect row = *middle->GetTitleRect();
    ASSERT_GT(row.top, 0);
    ASSERT_LT(row.bottom, kHeight);
    const auto draw = [&](int precision) {
        middle->SetCurveTextPrecision(precision);
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        middle->DrawCurve(&p);
        return image;
    };
    const QImage plain = draw(-1);
    const QImage labelled = draw(1);
    int inRow = 0;
    int outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (plain.pixel(x, y) != labelled.pixel(x, y))
                ++(y >= row.top && y < row.bottom ? inRow : outside);
    EXPECT_EQ(outside, 0) << "label pixels over the rows above and below";
    EXPECT_GT(inRow, 100) << "the labels are drawn";
}

INSTANTIATE_TEST_SUITE_P(Rows, ValueLabelRow,
                         testing::Values(LabelRowCase{"AtTheRowsBottom", 0, CBaseCurve::History},
                                         LabelRowCase{"AtTheRowsTop", 100, CBaseCurve::History},
                                         LabelRowCase{"BeyondTheScale", 260, CBaseCurve::History},
                                         LabelRowCase{"LiveAtTheRowsBottom", 0, CBaseCurve::Realtime}),
                         [](const testing::TestParamInfo<LabelRowCase>& info) { return info.param.name; });

// Samples that came in ahead of the sweep belong right of the refresh line
// only once the sweep reaches them: a curve with none left of the line draws
// nothing there, and nothing over the previous page right of it.
struct AheadCase {
    const char* name;
    std::vector<std::pair<int, int>> runs; // [first, last] ms, a point every 10 ms, joined within a run
    int inkedColumn;                       // a column left of the line that shows the curve (-1: none)
};

class SweepAhead : public testing::TestWithParam<AheadCase> {};

TEST_P(SweepAhead, NothingIsDrawnRightOfTheRefreshLine) {
    CKXContainer window;
    CKXCurve* curve = RealtimeRows(window, 260, 50, 160, 1000, 1).front();
    curve->SetVAxisTitleRange(0, 100);
    window.SetRefreshLine(400);
    for (const auto& [first, last] : GetParam().runs)
        for (int t = first; t <= last; t += 10)
            curve->AddPoint(t, 30 + (t / 10) % 3 * 20, t == first ? 0 : 1);
    QImage image(260, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        curve->DrawCurve(&p);
    }
    // 10 ms per column from x 160: the line at 400 ms is column 200.
    std::vector<int> beyond;
    for (int x = 201; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != kWhite) {
                beyond.push_back(x);
                break;
            }
    EXPECT_EQ(beyond, std::vector<int>{}) << "columns inked right of the refresh line";
    const int column = GetParam().inkedColumn;
    if (column >= 0) {
        bool inked = false;
        for (int y = 0; y < image.height(); ++y)
            inked = inked || image.pixel(column, y) != kWhite;
        EXPECT_TRUE(inked) << "the curve left of the line, at column " << column;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, SweepAhead,
                         testing::Values(AheadCase{"RunAfterTheLine", {{600, 1000}}, -1},
                                         AheadCase{"LonePointAfterTheLine", {{700, 700}}, -1},
                                         AheadCase{"NewRunAfterTheLine", {{100, 300}, {600, 1000}}, 180},
                                         AheadCase{"RunAcrossTheLine", {{300, 1000}}, 199}),
                         [](const testing::TestParamInfo<AheadCase>& info) { return info.param.name; });
