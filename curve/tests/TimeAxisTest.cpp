// The time axis in its own band above the first curve: labels that tell the
// ticks apart and never overprint each other, a caption or the signal.

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/internal/CCurveRowPainter.h"
#include "curve/internal/CTimeAxisBand.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <set>
#include <string>

namespace QEL::VY7::Curve::Test {
namespace {

constexpr double kNightStart = 45000.0 + 22.5 / 24.0; // 22:30 on a night of 2023

class TimeAxisFixture : public testing::Test {
protected:
    // Lays out a page of `spanMs` from 22:30 with the time axis on. The plot gets `width` - 160
    // px, so span and width together set how many pixels a second has, which decides the labels'
    // step and format.
    void Build(int spanMs, int width, int curves = 4) {
        const CKXRect rect(0, 0, width, 600);
        m_window.SetDrawRect(&rect);
        m_window.SetTitleWidth(160);
        m_window.SetBackgroundColor(0xFFFFFF);
        m_window.SetHAxisBase(kNightStart);
        m_window.SetHAxisRange(0, spanMs);
        m_window.EnableDrawTime(1);
        for (int i = 0; i < curves; ++i)
            m_window.AddCurve(static_cast<unsigned>(i), CKXCurve::TypeWaveform, 1)
                ->SetVAxisTitleRange(-100, 100);
        // Rows are laid out once the curves exist and the time is switched on, so that the band's
        // height is already taken off the top.
        m_window.HypodispersionCurves();
        m_window.AdjustSize();
        m_first = m_window.GetCurveByID(0);
    }
    CCurveRowPainter::TimeAxisLayout Layout() { return CCurveRowPainter(*m_first).LayOutTimeAxis(); }

    CKXContainer m_window;
    CKXCurve* m_first = nullptr;
};

struct PageCase {
    const char* name;
    int spanMs;
    int width;
    // True when labels read hours, minutes and seconds, false when they stop at minutes.
    bool withSeconds;
};

class TimeAxisPages : public TimeAxisFixture, public testing::WithParamInterface<PageCase> {};

TEST_P(TimeAxisPages, LabelsAreDistinctApartAndInsideTheirBand) {
    Build(GetParam().spanMs, GetParam().width);
    const auto layout = Layout();
    ASSERT_FALSE(layout.labels.empty());
    std::set<QString> texts;
    // Lower than any box, so the first label passes the overlap check.
    int previousRight = INT_MIN;
    for (const auto& label : layout.labels) {
        // insert reports false for a text already in the set, which would mean two ticks that read
        // the same.
        EXPECT_TRUE(texts.insert(label.text).second) << label.text.toStdString() << " twice";
        // Two colons stand for hh:mm:ss, one for hh:mm.
        EXPECT_EQ(label.text.count(QLatin1Char(':')), GetParam().withSeconds ? 2 : 1)
            << label.text.toStdString();
        // QRect::right() is the last column inside the box, so boxes may touch but not share a
        // column.
        EXPECT_GT(label.box.left(), previousRight)
            << label.text.toStdString() << " overprints the one before";
        EXPECT_GE(label.box.left(), m_window.GetTitleWidth());
        EXPECT_LT(label.box.right(), GetParam().width);
        EXPECT_TRUE(layout.band.contains(label.box)) << label.text.toStdString();
        previousRight = label.box.right();
    }
    // The band lies above the first row: no caption or signal of a row shares it.
    EXPECT_EQ(layout.band.bottom() + 1, m_first->GetTitleRect()->top);
    EXPECT_EQ(m_first->GetTitleRect()->top, m_window.PlotTop());
}

// Two minutes come in both formats: 1920 px leave 1760 / 120, about 14.7 px a second, and labels
// need seconds; 1200 px leave about 8.7 and whole minutes do. Eight hours stay below a day, so no
// clock time comes round twice.
INSTANTIATE_TEST_SUITE_P(Pages, TimeAxisPages,
                         testing::Values(PageCase{"ThirtySecondsWide", 30000, 1920, true},
                                         PageCase{"ThirtySecondsNarrow", 30000, 700, true},
                                         PageCase{"TwoMinutesWide", 120000, 1920, true},
                                         PageCase{"TwoMinutesNarrow", 120000, 1200, false},
                                         PageCase{"TenMinutes", 600000, 1200, false},
                                         PageCase{"TwoHoursWide", 7200000, 1920, false},
                                         PageCase{"TwoHoursNarrow", 7200000, 800, false},
                                         PageCase{"WholeNight", 8 * 3600000, 1920, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeAxisFixture, AThirtySecondPageReadsSecondsAndTheDateOfThePage) {
    Build(30000, 1920);
    const auto layout = Layout();
    ASSERT_FALSE(layout.labels.empty());
    // The first label stands 5 s into the page, not at its start of 22:30:00.
    EXPECT_EQ(layout.labels.front().text, QStringLiteral("22:30:05"));
    EXPECT_EQ(layout.date, QStringLiteral("2023-03-15"));
}

TEST_F(TimeAxisFixture, TheSignalNeverDrawsIntoTheBand) {
    Build(30000, 1160, 1);
    m_first->SetCurveColorAndWidth(0x0000FF, 1);
    // Far above its range: the line leaves its row upwards.
    for (int t = 0; t <= 30000; t += 50)
        m_first->AddPoint(t, (t / 50) % 2 ? 100000 : -100, t == 0 ? 0 : 1);
    QImage image(1160, 600, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        m_window.Draw(&painter);
    }
    const QRect band = Layout().band;
    int red = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            red += image.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
    EXPECT_EQ(red, 0);
    // Without this second count the test would also pass if the signal were not drawn at all.
    int redInRow = 0;
    for (int x = band.left(); x <= band.right(); ++x)
        redInRow += image.pixel(x, m_first->GetTitleRect()->top) == qRgb(255, 0, 0) ? 1 : 0;
    EXPECT_GT(redInRow, 100); // the line does reach the top of its row
}

TEST_F(TimeAxisFixture, SwitchingTheTimeOffGivesTheBandBackToTheRows) {
    Build(30000, 1160);
    EXPECT_GT(m_window.PlotTop(), 0);
    // The rows move at once: no further layout call is needed before reading them.
    m_window.EnableDrawTime(0);
    EXPECT_EQ(m_window.PlotTop(), 0);
    EXPECT_EQ(m_first->GetTitleRect()->top, 0);
    // The last of the four rows still ends at the full height of 600, so the rows share out what
    // the band gave back.
    EXPECT_EQ(m_window.GetCurveByID(3)->GetTitleRect()->bottom, 600);
}

TEST(TimeAxisText, ShowsHoursMinutesAndSecondsOfTheClock) {
    // Milliseconds on the same day count as kNightStart, where day 45000 is 2023-03-15. The
    // product is about 3.9e12 and needs the 64-bit literal.
    const std::int64_t midnight = 45000LL * 86400000;
    EXPECT_EQ(CTimeAxisBand::Text(midnight + 3599000, true), QStringLiteral("00:59:59"));
    // Seconds are cut off, not rounded: 59 min 59 s reads 00:59 and not 01:00.
    EXPECT_EQ(CTimeAxisBand::Text(midnight + 3599000, false), QStringLiteral("00:59"));
    // One second before midnight belongs to the day before and reads 23:59:59.
    EXPECT_EQ(CTimeAxisBand::Text(midnight - 1000, true), QStringLiteral("23:59:59"));
    EXPECT_EQ(CTimeAxisBand::DateText(midnight), QStringLiteral("2023-03-15"));
}

} // namespace
} // namespace QEL::VY7::Curve::Test
