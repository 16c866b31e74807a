// The curve window's tooltips and painting.

#include "CurveWindowFixture.h"

#include <QPainter>

namespace QEL::VY7::Curve::Test {
namespace {

TEST(TooltipHtmlTest, ShowsMarkupCharactersAsText) {
    const QString html = CKXCurveControl::TooltipHtml("a<b>&c");
    EXPECT_TRUE(html.contains(QStringLiteral("a&lt;b&gt;&amp;c")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
}

class TooltipTest : public testing::Test, public CurveWindowFixture {
protected:
    void SetUp() override {
        Build();
        m_first->AddEvent(CKXCurve::EventGroup0, 0x301, 7, 9000, 12000);
    }
    // Sends the cursor event before the query, so the window has handled the position it is asked
    // about. "(none)" stands for a refused query and cannot be confused with an empty text.
    std::string Tip(QPoint p) {
        std::string text;
        QPoint at;
        m_window.OnSetCursorEvent(p);
        return m_window.QueryToolTip(p, m_window.mapToGlobal(p), text, at) ? text : std::string("(none)");
    }
};

TEST_F(TooltipTest, EventTipOnlyWhenTheCurveIsNotSelected) {
    // 10500 lies inside the event from 9000 to 12000. Selecting the curve makes its own tip win at
    // the same spot.
    EXPECT_EQ(Tip(QPoint(X(10500), 60)), "event <7>");
    m_window.SelectCurve(m_first);
    EXPECT_EQ(Tip(QPoint(X(10500), 60)), "curve & <tip>");
}

TEST_F(TooltipTest, NoTipOnEdgesTitleBorderOrWithTooltipsOff) {
    // 9000 is the event's start edge, and x 161 lies beside the title border.
    EXPECT_EQ(Tip(QPoint(X(9000), 60)), "(none)");
    EXPECT_EQ(Tip(QPoint(161, 60)), "(none)");
    EXPECT_EQ(Tip(QPoint(X(20000), 60)), "curve & <tip>");
    m_window.EnableTooltip(0);
    EXPECT_EQ(Tip(QPoint(X(20000), 60)), "(none)");
}

TEST_F(TooltipTest, NoTipDuringAGesture) {
    Press(QPoint(X(20000), 60));
    std::string text;
    QPoint at;
    // Queries directly instead of through Tip, which would send a cursor event in the middle of
    // the gesture.
    EXPECT_EQ(m_window.QueryToolTip(QPoint(X(20000), 60), QPoint(), text, at), 0);
    Release(QPoint(X(20000), 60));
}

TEST_F(TooltipTest, PaintShowsTheSameAsDraw) {
    QImage painted(1160, 400, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is compared. QImage starts
        // uninitialised, so equality needs both paths to fill the whole area.
        QPainter painter(&painted);
        m_window.PaintWindow(&painter, QRect(0, 0, 1160, 400));
    }
    QImage drawn(1160, 400, QImage::Format_RGB32);
    {
        QPainter painter(&drawn);
        m_window.Draw(&painter);
    }
    EXPECT_EQ(painted, drawn);
}

} // namespace
} // namespace QEL::VY7::Curve::Test
