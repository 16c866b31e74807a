// Ribbon images: the freedesktop theme's icon by name, the drawn letter where
// no installed theme has the name, the program's provider consulted for
// buttons made without an image; and a caption's key tip kept off the button.

#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CThemeIcon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QToolButton>

using namespace QEL::UI;

namespace {

// The letter tile is a single blue; a theme icon of the same name is not.
bool IsLetterTile(const QIcon& icon) {
    // The samples lie at half height, 3 pixels in from either side of a 32 pixel image, where the
    // tile's colour shows beside the letter. Both must match exactly, which a theme icon is not
    // expected to do.
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    return image.pixelColor(3, 16) == QColor(0x2f, 0x6f, 0xb5) &&
           image.pixelColor(28, 16) == QColor(0x2f, 0x6f, 0xb5);
}

class ThemeIconTest : public ::testing::Test {
protected:
    // The provider is set globally, not on a bar. The one below captures a local vector by
    // reference, so leaving it installed would let a later test call into a variable that is gone.
    void TearDown() override { SetRibbonImageProvider({}); }
};

} // namespace

TEST_F(ThemeIconTest, ANameTheThemeHasGivesItsIconAnUnknownNameTheLetter) {
    // A precondition: without an installed theme the known name would give the letter as well, and
    // the checks below would fail for the wrong reason.
    ASSERT_TRUE(HasThemeIcon("document-open")) << "the build installs the Adwaita icon theme";
    const QIcon known = ThemeIcon("document-open", QStringLiteral("Open"));
    ASSERT_FALSE(known.isNull());
    EXPECT_FALSE(IsLetterTile(known));
    EXPECT_FALSE(HasThemeIcon("no-such-icon-name-anywhere"));
    const QIcon unknown = ThemeIcon("no-such-icon-name-anywhere", QStringLiteral("open"));
    EXPECT_TRUE(IsLetterTile(unknown));
    EXPECT_TRUE(IsLetterTile(ThemeIcon("", QStringLiteral("x"))));
}

TEST_F(ThemeIconTest, ButtonsWithoutAnImageAskTheProviderButtonsWithOneKeepIt) {
    // Records each request as key and caption, so the test can tell how often the provider was
    // consulted.
    std::vector<std::string> asked;
    SetRibbonImageProvider([&asked](const std::string& key, const std::string& caption) {
        asked.push_back(key + "|" + caption);
        if (key == "ui_gallery_tool_b")
            return LetterIcon(QStringLiteral("B"));
        // An empty icon means that the provider has no image for this key, and the button then
        // stays without one.
        return key == "ui_gallery_open" ? ThemeIcon("document-open", QString()) : QIcon();
    });
    // Built after the provider is installed, because buttons ask for their image as they are
    // added.
    CRibbonBar bar;
    CRibbonPanel* panel =
        bar.AddCategory("ui_gallery_category_home", 2)->AddPanel("ui_gallery_panel_file", 7);
    CRibbonElement* open = panel->AddButton(1, "ui_gallery_open", RibbonElementSize::Large);
    CRibbonElement* bare = panel->AddButton(2, "ui_gallery_check", RibbonElementSize::Large);
    const QIcon own = LetterIcon(QStringLiteral("S"));
    CRibbonElement* stage = panel->AddButton(3, "", RibbonElementSize::Small, own);
    panel->Add(RibbonElementKind::CheckBox, 4, "ui_gallery_tool_a");
    EXPECT_FALSE(qobject_cast<QToolButton*>(open->GetWidget())->icon().isNull());
    EXPECT_TRUE(qobject_cast<QToolButton*>(bare->GetWidget())->icon().isNull());
    // Copies of an icon share its cache key, so equal keys prove it is the very icon passed in and
    // not just one that looks the same.
    EXPECT_EQ(qobject_cast<QToolButton*>(stage->GetWidget())->icon().cacheKey(), own.cacheKey());
    // Counted before the caption keys change below, since a new key can bring another request.
    EXPECT_EQ(asked.size(), 3U) << "buttons only, not the check box";
    // A provided image follows a new caption key; a button's own image stays.
    const qint64 before = qobject_cast<QToolButton*>(open->GetWidget())->icon().cacheKey();
    // The provider answers this key with the letter B, so the button's icon must change from the
    // theme's.
    open->SetCaptionKey("ui_gallery_tool_b");
    EXPECT_NE(qobject_cast<QToolButton*>(open->GetWidget())->icon().cacheKey(), before);
    // The provider has an image for this key too, so an unchanged cache key shows that the
    // button's own image wins.
    stage->SetCaptionKey("ui_gallery_open");
    EXPECT_EQ(qobject_cast<QToolButton*>(stage->GetWidget())->icon().cacheKey(), own.cacheKey());
}

TEST(RibbonKeyTip, ALineFeedInTheCaptionSeparatesTheKeyTip) {
    CRibbonBar bar;
    CRibbonPanel* panel =
        bar.AddCategory("ui_gallery_category_home", 2)->AddPanel("ui_gallery_panel_file", 7);
    // The caption as set, the part expected on the button, and the part expected as its key tip.
    struct Case {
        const char* caption;
        const char* shown;
        const char* keyTip;
    };
    QEL::Win32::UINT id = 10;
    // "Auto\nr" is split at the line feed into "Auto" and "r"; a caption without a line feed is
    // shown whole and has an empty key tip.
    for (const Case& c :
         {Case{"Auto\nr", "Auto", "r"}, Case{"S/T\ne", "S/T", "e"}, Case{"Plain", "Plain", ""}}) {
        CRibbonElement* button =
            panel->Add(RibbonElementKind::RadioButton, id++, "", RibbonElementSize::Small);
        // The state is built by hand and applied directly, so no update handler or refresh of the
        // bar takes part.
        CRibbonCommandState state(button->GetID());
        state.SetText(c.caption);
        button->ApplyState(state);
        EXPECT_EQ(button->GetCaption(), c.shown);
        EXPECT_EQ(button->GetKeyTip(), c.keyTip);
        // The widget's own text is checked as well, since a line feed left in it would break the
        // label in two.
        EXPECT_EQ(qobject_cast<QToolButton*>(button->GetWidget())->text().toStdString(), c.shown);
    }
}
