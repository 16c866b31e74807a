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
