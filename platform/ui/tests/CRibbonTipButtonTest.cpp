/*
 * Checks the red badge that a tip button paints over its image: first the computed geometry, then
 * the painted pixels, then the ribbon element that wraps the button. The pixel test asks
 * ComputeBadge for the expected shape and samples the grabbed picture at points where a circle and
 * a rectangle differ. The last test turns to the status bar and the widgets it hosts as custom
 * panes.
 */
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CRibbonStatusBar.h"
#include "platform/ui/CRibbonTipButton.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

using namespace QEL::UI;
using QEL::VY7::Control::CRibbonTipButton;

namespace {

// The bounds leave some room, so pixels slightly blended at an edge still count as red.
bool IsRed(const QColor& color) {
    return color.red() > 200 && color.green() < 60 && color.blue() < 60;
}

TEST(CRibbonTipButtonTest, BadgeGeometryFollowsTheImagesTopRightCorner) {
    const QRect image(10, 4, 32, 32); // right edge at 42
    const auto one = CRibbonTipButton::ComputeBadge(image, QSize(7, 14), 1);
    EXPECT_TRUE(one.circle);
    // The expected centre is (35, 8). A rectangle 14 pixels wide has no middle pixel: one from x =
    // 29 to 42 reports 35.
    EXPECT_EQ(one.shape.center(), QPoint(42 - 6 - 1, 4 + 5 - 1)); // QRect's centre rounds down
    EXPECT_EQ(one.shape.size(), QSize(14, 14));
    EXPECT_EQ(one.text.topLeft(), QPoint(42 - 8, 4 - 1));

    const auto two = CRibbonTipButton::ComputeBadge(image, QSize(14, 14), 2);
    EXPECT_FALSE(two.circle);
    EXPECT_EQ(two.text, QRect(42 - 7 - 7, 3, 14, 14));
    // The rectangle is the text's rectangle widened by 2 pixels on both sides: the text starts at
    // 28 and is 14 wide, so the shape starts at 26 and is 18 wide.
    EXPECT_EQ(two.shape, QRect(42 - 7 - 7 - 2, 3, 18, 14));
}

TEST(CRibbonTipButtonTest, OneCharacterIsACircleLongerTextsRoundedRectanglesAndEmptyNothing) {
    const struct {
        const char* text;
        bool badge;
        bool circle;
    } cases[] = {{"7", true, true}, {"12", true, false}, {"999+", true, false}, {"", false, false}};
    for (const auto& c : cases) {
        CRibbonTipButton button;
        button.setIconSize(QSize(32, 32));
        button.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button.resize(80, 60);
        button.SetTipText(c.text);
        // Grabbing renders the button into a pixmap without showing a window.
        const QImage picture = button.grab().toImage();
        const QString text = QString::fromStdString(c.text);
        // Uses the button's own image rectangle and badge font, because the size of the text
        // depends on the fonts of the machine.
        const auto badge = CRibbonTipButton::ComputeBadge(
            button.GetImageRect(), QFontMetrics(button.GetBadgeFont()).size(Qt::TextSingleLine, text),
            static_cast<int>(text.size()));
        int red = 0;
        // The button has no icon, so red pixels are taken to be the badge.
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                red += IsRed(picture.pixelColor(x, y));
        }
        EXPECT_EQ(red > 0, c.badge) << c.text;
        if (!c.badge)
            continue;
        // The shape's corner pixel lies outside a circle but inside a rectangle
        // with corners of radius 2.
        const QPoint corner = badge.shape.topLeft() + QPoint(1, 1);
        EXPECT_EQ(IsRed(picture.pixelColor(corner)), !c.circle) << c.text;
        // This point, just inside the left edge at half height, belongs to both shapes, so it
        // confirms that the badge sits where the geometry says.
        const QPoint edge(badge.shape.left() + 1, badge.shape.center().y());
        EXPECT_TRUE(IsRed(picture.pixelColor(edge))) << c.text;
    }
}

TEST(CRibbonTipButtonTest, RibbonElementOfTheTipKindCarriesTheBadgeText) {
    CRibbonBar bar;
    CRibbonPanel* panel =
        bar.AddCategory("ui_gallery_category_home", 1)->AddPanel("ui_gallery_panel_file", 1);
    CRibbonElement* element =
        panel->Add(RibbonElementKind::TipButton, 28677, "ui_gallery_open", RibbonElementSize::Large);
    // The element kind decides the class of the widget.
    ASSERT_NE(qobject_cast<CRibbonTipButton*>(element->GetWidget()), nullptr);
    element->SetTipText("999+");
    EXPECT_EQ(element->GetTipText(), "999+");
    EXPECT_EQ(qobject_cast<CRibbonTipButton*>(element->GetWidget())->GetTipText(), "999+");
    CRibbonElement* plain = panel->AddButton(28678, "ui_gallery_exit", RibbonElementSize::Large);
    // An ordinary button has no badge: the text is dropped and reads back empty.
    plain->SetTipText("3");
    EXPECT_EQ(plain->GetTipText(), "");
}

TEST(CRibbonStatusBarTest, CustomPaneIsHostedFoundByIdAndHasNoText) {
    CRibbonStatusBar bar;
    auto* gauge = new QWidget;
    EXPECT_TRUE(bar.AddCustomPane(32855, gauge, StatusPaneKind::Extended));
    EXPECT_EQ(bar.GetPaneWidget(32855), gauge);
    // The gauge was made without a parent; the bar becomes its parent and so deletes it.
    EXPECT_EQ(gauge->parent(), &bar);
    // The duplicate id is refused, so this widget gets the bar as its parent beforehand; otherwise
    // nobody would delete it.
    EXPECT_FALSE(bar.AddCustomPane(32855, new QWidget(&bar), StatusPaneKind::Extended));
    EXPECT_FALSE(bar.SetPaneText(32855, "text"));
    EXPECT_EQ(bar.GetPaneText(32855), "");
    EXPECT_TRUE(bar.AddPane(1, "ready", CaptionKind::PlainText, StatusPaneKind::Ordinary));
    EXPECT_EQ(bar.GetPaneWidget(1), nullptr);
    bar.UpdateUI();
    // Only the two accepted panes count, not the refused one.
    EXPECT_EQ(bar.GetPaneCount(), 2);
}

} // namespace
