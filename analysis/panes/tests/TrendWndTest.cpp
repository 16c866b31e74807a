#include "TrendFixture.h"

#include "analysis/panes/CTrendWnd.h"
#include "analysis/shell/AnalysisMessages.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <cstdlib>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Panes;

// The window hosts the pane's two curve windows and draws the trends.
TEST(TrendWnd, DrawsTheStripsAndForwardsMessages) {
    PanesTest::TrendStudy t;
    std::vector<std::uint16_t> spo2(120, 96);
    for (int s = 40; s < 60; ++s)
        spo2[static_cast<std::size_t>(s)] = static_cast<std::uint16_t>(80 + (s % 10));
    t.Record({ViewTest::SecondValues(19, {2}), ViewTest::SecondValues(21, spo2)});
    t.KeepRows({0, 1, 2, 5});
    CTrendWnd wnd(t.Context(), t.Tmp(), {});
    wnd.resize(1000, 400);
    wnd.show();
    const QImage picture = wnd.grab().toImage();
    ASSERT_EQ(picture.width(), 1000);
    // The SpO2 line (colour 128 = dark red) is drawn somewhere in the trend area.
    int red = 0;
    for (int y = 30; y < picture.height(); ++y)
        for (int x = 170; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            red += c.red() > 100 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_GT(red, 20);
    if (const char* out = std::getenv("TREND_WND_PICTURE"))
        picture.save(QString::fromUtf8(out));

    wnd.WndProc(nullptr, UWM_TREND_BKCOLOR, 0, 0x00E0E0E0);
    EXPECT_EQ(wnd.Pane().TrendArea().GetBackgroundColor(), 0x00E0E0E0u);
}

// A screenshot of the window: each value trend's labels lie inside its own
// row. The PTT trend, whose lowest values lie on its row's bottom edge,
// must not show its values in the blood-pressure row below it.
TEST(TrendWnd, ValueLabelsLieInsideTheirOwnRows) {
    PanesTest::TrendStudy t;
    t.Record({ViewTest::SecondValues(19, {2}), ViewTest::SecondValues(21, {95}),
              ViewTest::SecondValues(12, {100}), ViewTest::SecondValues(4370, {100})});
    t.Study().Exec("CREATE TABLE IF NOT EXISTS 'PTTInfoTable' ('Index' INTERGER NOT NULL,'AvgPTT' INTERGER,"
                   "'SBP' INTERGER,'DBP' INTERGER,'MBP' INTERGER)");
    // Every ten seconds the lowest and the highest value take turns.
    for (int k = 0; k < 24; ++k) {
        const int ptt = k % 2 != 0 ? 235 : k % 4 == 0 ? 271 : 200;
        const int mbp = k % 2 != 0 ? 90 : k % 4 == 0 ? 110 : 70;
        t.Study().Exec("INSERT INTO PTTInfoTable VALUES (" + std::to_string(k) + "," + std::to_string(ptt) +
                       ",120,80," + std::to_string(mbp) + ")");
    }
    t.KeepRows({2, 14, 15});
    CTrendWnd wnd(t.Context(), t.Tmp(), {});
    wnd.resize(1000, 300);
    wnd.show();
    auto& area = wnd.Pane().TrendArea();
    const auto grab = [&] {
        area.InvalRect();
        return wnd.grab().toImage();
    };
    for (const unsigned id : {14u, 15u}) {
        SCOPED_TRACE("trend " + std::to_string(id));
        QEL::VY7::Curve::CKXCurve* curve = area.GetCurveByID(id);
        ASSERT_NE(curve, nullptr);
        const int precision = curve->GetCurveTextPrecision();
        ASSERT_GE(precision, 0);
        curve->SetCurveTextPrecision(-1);
        const QImage plain = grab();
        curve->SetCurveTextPrecision(precision);
        const QImage labelled = grab();
        // The row in the window's pixels: the trend area lies below the navigator strip.
        const int top = CTrendPane::kNavigatorHeight + curve->GetTitleRect()->top;
        const int bottom = CTrendPane::kNavigatorHeight + curve->GetTitleRect()->bottom;
        int inRow = 0;
        int outside = 0;
        for (int y = 0; y < labelled.height(); ++y)
            for (int x = 0; x < labelled.width(); ++x)
                if (plain.pixel(x, y) != labelled.pixel(x, y))
                    ++(y >= top && y < bottom ? inRow : outside);
        EXPECT_GT(inRow, 50) << "its values are shown";
        EXPECT_EQ(outside, 0) << "value pixels outside the row " << top << "-" << bottom;
    }
}
