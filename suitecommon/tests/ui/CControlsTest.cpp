// The small shared controls: PNG button, drawing helpers, battery gauge.

#include "SuiteCommonFixture.h"

#include "platform/ui/CRibbonStatusBar.h"
#include "suitecommon/controls/CBatteryGauge.h"
#include "suitecommon/controls/CGdiPlusHelper.h"
#include "suitecommon/controls/CMyPngButton.h"
#include "suitecommon/controls/CRibbonStatusBarBattery.h"
#include "suitecommon/controls/SuiteCommonResources.h"
#include "suitecommon/CVY7Battery.h"

#include <QBrush>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

using namespace QEL::VY7::Common;
using QEL::VY7::Control::CBatteryGauge;
using QEL::VY7::Control::CRibbonStatusBarBattery;

namespace {

// A 400 x 50 picture whose four quarters are plain colours.
QImage FourStates() {
    // Each state is a quarter of the width: 400 / 4 = 100 columns of one colour, so a single pixel
    // tells which state was drawn.
    QImage image(400, 50, QImage::Format_ARGB32);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::gray};
    QPainter painter(&image);
    for (int i = 0; i < 4; ++i)
        painter.fillRect(i * 100, 0, 100, 50, colours[i]);
    return image;
}

// Renders the widget into a picture instead of reading the screen, and takes the middle pixel, far
// from any edge.
QColor CentreOf(QWidget& widget) {
    return widget.grab().toImage().pixelColor(widget.width() / 2, widget.height() / 2);
}

TEST(CMyPngButtonTest, FourHundredByFiftyPictureMakesAHundredByFiftyButtonShowingOneStateEach) {
    QWidget parent;
    CMyPngButton button(&parent);
    // Moved off the origin first, so a button that lost its place when resized would be noticed.
    button.move(7, 9);
    ASSERT_EQ(button.SetButtonImage(FourStates()), 1);
    EXPECT_EQ(button.geometry(), QRect(7, 9, 100, 50)) << "keeps its corner, takes one state's size";
    parent.show();
    EXPECT_EQ(CentreOf(button), QColor(Qt::red));
    // The event is sent by hand, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(CentreOf(button), QColor(Qt::green)) << "hover shows columns 100-199";
    // The pointer still counts as inside here, so this also shows that pressed wins over hover.
    button.setDown(true);
    EXPECT_EQ(CentreOf(button), QColor(Qt::blue)) << "pressed shows columns 200-299";
    button.setDown(false);
    button.SetDisabled(true);
    EXPECT_EQ(CentreOf(button), QColor(Qt::gray)) << "disabled shows columns 300-399";

    // Pressed is the third quarter: it starts at 2 * 100 and is one state wide.
    EXPECT_EQ(CMyPngButton::StateSource(CMyPngButton::kPressed, QSize(400, 50)), QRect(200, 0, 100, 50));
    // The order of precedence, asked without a widget: with all three set disabled wins, and with
    // the first one off pressed comes before hover.
    EXPECT_EQ(CMyPngButton::StateOf(true, true, true), CMyPngButton::kDisabled);
    EXPECT_EQ(CMyPngButton::StateOf(false, true, true), CMyPngButton::kPressed);
}

TEST(CMyPngButtonTest, DisabledButtonIgnoresClicksAndADoubleClickIsASecondPress) {
    CMyPngButton button;
    ASSERT_EQ(button.SetButtonImage(FourStates()), 1);
    button.show();
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    button.SetDisabled(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    // A press without its release is tried too, because a button could ignore the whole click and
    // still look pressed in between.
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_FALSE(button.isDown());
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    button.SetDisabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    // The second click of a double-click arrives as a double-click event.
    const QPointF centre(50, 25);
    // Built by hand because it stands for the second press of the pair. It lies inside the button,
    // so the release that follows completes a second click.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, centre, button.mapToGlobal(centre), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &doubleClick);
    EXPECT_TRUE(button.isDown());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(50, 25));
    EXPECT_EQ(clicks.count(), 2);
}

TEST(CMyPngButtonTest, ShippedButtonFaceLoadsFromTheResources) {
    CMyPngButton button;
    ASSERT_EQ(button.SetButtonImage(kIdbButtonFace), 1);
    EXPECT_EQ(button.size(), QSize(100, 50));
    // A failed load must leave the button as it was; the size below is still that of the earlier
    // picture.
    EXPECT_EQ(button.SetButtonImage(1), 0) << "no such picture";
    EXPECT_EQ(button.size(), QSize(100, 50));
    // Starts as null and has to stay null when nothing was loaded, so a caller can test the
    // pointer.
    QImage* image = nullptr;
    EXPECT_EQ(CGdiPlusHelper::LoadImageFromResource(image, 1, "PNG", nullptr), 0);
    EXPECT_EQ(image, nullptr);
    // The other way to call it: the caller owns the picture and the function fills it, here with
    // all four states side by side.
    QImage existing;
    EXPECT_EQ(CGdiPlusHelper::LoadImageFromResource(&existing, kIdbButtonFace, "PNG"), 1);
    EXPECT_EQ(existing.size(), QSize(400, 50));
}

TEST(CGdiPlusHelperTest, StretchTilesTheMiddleAndSqueezesTheLastTile) {
    // The picture is 30 wide with caps of 10, which leaves a middle of 10. For a width of 95, 95 -
    // 20 = 75 gives seven whole tiles and one of 5, and the right cap starts at 85. A width of 20
    // has room for the caps alone.
    const struct {
        int width;
        std::vector<int> tiles;
        int rightCapAt;
    } cases[] = {
        {100, {10, 10, 10, 10, 10, 10, 10, 10}, 90},
        {95, {10, 10, 10, 10, 10, 10, 10, 5}, 85},
        {25, {5}, 15},
        {20, {}, 10},
    };
    for (const auto& c : cases) {
        const auto pieces = CGdiPlusHelper::PlanStretchWidth(QSize(30, 12), QRect(0, 0, c.width, 40), 10.0f);
        // The two extra pieces are the left cap in front and the right cap at the end.
        ASSERT_EQ(pieces.size(), c.tiles.size() + 2) << c.width;
        // Only the width is stretched: the height stays the picture's 12 although the target is 40
        // high.
        EXPECT_EQ(pieces.front().target, QRect(0, 0, 10, 12));
        for (std::size_t i = 0; i < c.tiles.size(); ++i) {
            EXPECT_EQ(pieces[i + 1].target.width(), c.tiles[i]) << c.width << " tile " << i;
            EXPECT_EQ(pieces[i + 1].source, QRect(10, 0, 10, 12)) << "every tile holds the whole middle";
        }
        EXPECT_EQ(pieces.back().target, QRect(c.rightCapAt, 0, 10, 12)) << c.width;
        EXPECT_EQ(pieces.back().source, QRect(20, 0, 10, 12));
    }
    // Without caps there is nothing to plan, and the answer is an empty list.
    EXPECT_TRUE(CGdiPlusHelper::PlanStretchWidth(QSize(30, 12), QRect(0, 0, 100, 40), 0.0f).empty());
    // Two caps of 10 already cover more than the 15 columns, so nothing remains to repeat.
    EXPECT_EQ(CGdiPlusHelper::PlanStretchWidth(QSize(15, 12), QRect(0, 0, 100, 40), 10.0f).size(), 2u)
        << "a picture without a middle gets no tiles";
}

TEST(CGdiPlusHelperTest, StretchDrawsTheCapsAndTheMiddleInTheirColours) {
    QImage source(30, 4, QImage::Format_RGB32);
    // Each painter is a temporary that ends with its statement, which matters because a picture
    // takes one active painter at a time.
    QPainter(&source).fillRect(0, 0, 10, 4, Qt::red);
    QPainter(&source).fillRect(10, 0, 10, 4, Qt::green);
    QPainter(&source).fillRect(20, 0, 10, 4, Qt::blue);
    QImage target(95, 4, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    CGdiPlusHelper::StretchWidthImage(painter, &source, QRect(0, 0, 95, 4), 10.0f);
    // Painting has to be finished before the pixels are read.
    painter.end();
    EXPECT_EQ(target.pixelColor(5, 2), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(50, 2), QColor(Qt::green));
    // Column 82 lies in the last tile, columns 80 to 84, and the right cap follows from 85 on.
    EXPECT_EQ(target.pixelColor(82, 2), QColor(Qt::green)) << "the squeezed last tile";
    EXPECT_EQ(target.pixelColor(90, 2), QColor(Qt::blue));
}

TEST(CGdiPlusHelperTest, RoundRectHasRoundCornersAndStraightEdges) {
    QPainterPath path;
    CGdiPlusHelper::CreateRoundRect(path, QRect(10, 10, 100, 50), 10);
    EXPECT_TRUE(path.contains(QPointF(60, 35)));
    // Half a unit below the top edge and midway along it: inside, so the edge is straight there
    // and the rounding stays at the corners.
    EXPECT_TRUE(path.contains(QPointF(60, 10.5)));
    EXPECT_FALSE(path.contains(QPointF(11, 11))) << "the corner is cut";
    EXPECT_TRUE(path.contains(QPointF(14, 14)));
    EXPECT_EQ(path.boundingRect(), QRectF(10, 10, 100, 50));
}

TEST(CGdiPlusHelperTest, BackgroundBrushHoldsTheParentsPaintingUnderTheChild) {
    QWidget parent;
    parent.resize(120, 80);
    // Parent and child both paint their own background in different colours, so the pixel checked
    // below shows whose painting was caught.
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 40));
    parent.setPalette(palette);
    QWidget child(&parent);
    child.setGeometry(30, 20, 40, 30);
    child.setAutoFillBackground(true);
    QPalette childPalette = child.palette();
    childPalette.setColor(QPalette::Window, Qt::blue);
    child.setPalette(childPalette);
    parent.show();
    // Both pointers are filled by the call, and the caller has to delete what they point to, hence
    // the owners made right after it.
    QBrush* brush = nullptr;
    QImage* bitmap = nullptr;
    ASSERT_EQ(CGdiPlusHelper::GetBackGroundBrush(&child, &parent, brush, bitmap), 1);
    const std::unique_ptr<QBrush> ownedBrush(brush);
    const std::unique_ptr<QImage> ownedBitmap(bitmap);
    // The picture has the child's size, 40 x 30, and not the parent's 120 x 80.
    EXPECT_EQ(bitmap->size(), QSize(40, 30));
    EXPECT_EQ(bitmap->pixelColor(20, 15), QColor(200, 30, 40)) << "the parent's colour, not the child's";
    EXPECT_EQ(brush->textureImage().size(), QSize(40, 30));
}

class CBatteryPaneTest : public Test::SuiteCommonFixture {
protected:
    // The gauge's fill colour: the middle row's first pixel.
    static QColor FillColour(CRibbonStatusBarBattery& pane) {
        const QImage picture = pane.grab().toImage();
        const QRect gauge = pane.GetGaugeRect();
        // Taken near the left end because the fill grows from there; further right the pixel could
        // lie beyond the fill.
        return picture.pixelColor(gauge.left() + 2, gauge.top() + gauge.height() / 2);
    }
};

TEST_F(CBatteryPaneTest, SixHoursLeftIsYellowAndJustAboveIsGreen) {
    CRibbonStatusBarBattery pane;
    pane.resize(pane.sizeHint());
    pane.SetBatteryType(QEL::VY7::Common::kBatteryNiMH, true);
    // Six hours is the border and still belongs to yellow; 6.01 is already green.
    pane.SetBatteryTime(10.0, 6.0, true);
    const QColor yellow = FillColour(pane);
    EXPECT_GT(yellow.red(), 100);
    EXPECT_GT(yellow.green(), 100);
    EXPECT_LT(yellow.blue(), 40);
    pane.SetBatteryTime(10.0, 6.01, true);
    const QColor green = FillColour(pane);
    EXPECT_LT(green.red(), 40);
    EXPECT_GT(green.green(), 100);
    const int textWidth = QFontMetrics(pane.font()).horizontalAdvance(QStringLiteral("NiMH"));
    // The text is followed by a gap of 10, the gauge of 50 and 12 more, which makes 72. The width
    // is measured with the pane's own font, so the check holds for any font.
    EXPECT_EQ(pane.sizeHint().width(), textWidth + 72);
    EXPECT_EQ(pane.GetGaugeRect().left(), textWidth + 10);
}

TEST_F(CBatteryPaneTest, StatusBarHostsThePaneByItsId) {
    QEL::UI::CRibbonStatusBar bar;
    auto* pane = new CRibbonStatusBarBattery;
    ASSERT_TRUE(bar.AddCustomPane(pane->GetID(), pane, QEL::UI::StatusPaneKind::Extended));
    // The written number pins the id that GetID returned above, so a changed id is noticed here.
    EXPECT_EQ(bar.GetPaneWidget(32855), pane);
}

TEST(CBatteryGaugeTest, GaugeBeforeAnyTimeAndItsFillArithmetic) {
    CBatteryGauge gauge;
    EXPECT_EQ(gauge.GetMaxTime(), 10.0);
    EXPECT_EQ(gauge.GetRemainingTime(), 0.0);
    EXPECT_EQ(gauge.GetRemainingText(), "0.0h");
    EXPECT_EQ(gauge.GetFillWidth(), 0);
    // The gauge is 50 wide and the fill is cut to whole pixels: 9.99 / 10 * 50 = 49.95 gives 49.
    // More than the maximum fills it, less than zero empties it, and a maximum of zero or below
    // gives 0 instead of a division.
    const struct {
        double maxHours, remaining;
        int fill;
    } cases[] = {{10, 5, 25}, {10, 9.99, 49}, {10, 12, 50}, {10, -1, 0}, {0, 3, 0}, {-2, 3, 0}};
    for (const auto& c : cases) {
        gauge.SetTimes(c.maxHours, c.remaining);
        EXPECT_EQ(gauge.GetFillWidth(), c.fill) << c.maxHours << " / " << c.remaining;
    }
    // Depends on the last row of the table above, which has just set the same two values.
    EXPECT_FALSE(gauge.SetTimes(-2, 3)) << "no change, no redraw";
    const struct {
        int kind;
        const char* key;
    } kinds[] = {{0, "common_battery_type_alkaline"},
                 {1, "common_battery_type_nimh"},
                 {2, "common_battery_type_unknown"}};
    for (const auto& k : kinds) {
        gauge.SetKind(k.kind);
        EXPECT_STREQ(gauge.GetKindTextKey(), k.key);
    }
    // The text takes 40 and the gap 10, so the gauge starts at 50.
    EXPECT_EQ(CBatteryGauge::GaugeRect(QRect(0, 0, 200, 24), 40), QRect(50, 4, 50, 17));
}

} // namespace
