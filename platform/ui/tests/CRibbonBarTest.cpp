/*
 * Exercises the ribbon bar and its relatives, the spin edit and the status bar, with real widgets
 * and simulated input. The fixture acts as the owner: command handlers change its fields, and
 * update handlers copy those fields back into the state of the elements, so a test can follow a
 * click into the owner and out to the widget again. A field changed by hand reaches the widgets at
 * the next refresh, which most tests ask for through UpdateCommands. The spin edit and status bar
 * tests build their own objects and do not use the fixture.
 */
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CRibbonSpinEdit.h"
#include "platform/ui/CRibbonStatusBar.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <set>

using namespace QEL::UI;
using QEL::Win32::UINT;

namespace {

constexpr UINT kOpen = 32865;
constexpr UINT kCheck = 32884;
// The two tool ids are adjacent because one pair of handlers is registered for the range from
// kToolA to kToolB; an id placed between them would fall to those handlers too.
constexpr UINT kToolA = 32898;
constexpr UINT kToolB = 32899;
constexpr UINT kEdit = 32877;

// A small owner in the shape of a frame with a command-state table.
class CRibbonBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests refresh the state themselves by calling UpdateCommands, so each one controls
        // when a changed flag shows. The idle refresh test sets a period of its own.
        m_bar.SetIdleUpdatePeriod(std::chrono::milliseconds(0));
        // The number 2 is the category's tag, by which later tests find it again.
        CRibbonCategory* category = m_bar.AddCategory("ui_gallery_category_home", 2);
        CRibbonPanel* panel = category->AddPanel("ui_gallery_panel_file", 7);
        panel->AddButton(kOpen, "ui_gallery_open", RibbonElementSize::Large);
        panel->Add(RibbonElementKind::CheckBox, kCheck, "ui_gallery_check");
        panel->Add(RibbonElementKind::RadioButton, kToolA, "ui_gallery_tool_a");
        panel->Add(RibbonElementKind::RadioButton, kToolB, "ui_gallery_tool_b");
        panel->Add(RibbonElementKind::Edit, kEdit, "ui_gallery_epoch");
        // Handlers are registered for a first and a last id, so a single command passes its id
        // twice.
        m_bar.OnCommand(kOpen, kOpen, [this](UINT) { ++m_opened; });
        m_bar.OnUpdateCommand(kOpen, kOpen,
                              [this](CRibbonCommandState& state) { state.Enable(m_openEnabled); });
        m_bar.OnCommand(kCheck, kCheck, [this](UINT) { m_ticked = !m_ticked; });
        m_bar.OnUpdateCommand(kCheck, kCheck,
                              [this](CRibbonCommandState& state) { state.SetCheck(m_ticked); });
        // Clicking the tool already chosen sets the field back to 0, which matches neither id, so
        // no tool is chosen.
        m_bar.OnCommand(kToolA, kToolB, [this](UINT id) { m_tool = m_tool == id ? 0 : id; });
        // Called for each of the two ids in turn; GetID tells which element is being asked about.
        m_bar.OnUpdateCommand(
            kToolA, kToolB, [this](CRibbonCommandState& state) { state.SetRadio(m_tool == state.GetID()); });
        // Brings the elements in line with the fields before the test body starts: open enabled,
        // the box unticked, no tool chosen.
        m_bar.UpdateCommands();
    }

    // Works only for an id that is present, since FindByID gives null for one that is not.
    QWidget* WidgetOf(UINT id) { return m_bar.FindByID(id)->GetWidget(); }

    CRibbonBar m_bar;
    int m_opened = 0;
    bool m_openEnabled = true;
    bool m_ticked = false;
    UINT m_tool = 0;
};

TEST_F(CRibbonBarTest, ClickRunsTheCommandAndUpdateHandlersSetEnabledState) {
    QTest::mouseClick(WidgetOf(kOpen), Qt::LeftButton);
    EXPECT_EQ(m_opened, 1);
    m_openEnabled = false;
    m_bar.UpdateCommands();
    EXPECT_FALSE(m_bar.FindByID(kOpen)->IsEnabled());
    QTest::mouseClick(WidgetOf(kOpen), Qt::LeftButton);
    EXPECT_EQ(m_opened, 1); // a disabled element does nothing
}

TEST_F(CRibbonBarTest, CheckBoxTickFollowsTheOwnersFlag) {
    auto* box = qobject_cast<QCheckBox*>(WidgetOf(kCheck));
    ASSERT_NE(box, nullptr);
    // Clicks near the left edge, on the tick box itself. The default position is the centre of the
    // widget, which can lie beyond the box and its label when the layout makes the widget wide.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    EXPECT_TRUE(m_ticked);
    // There is no UpdateCommands call since the click, so running the command has to bring the
    // tick in line with the owner's flag by itself.
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    EXPECT_FALSE(box->isChecked());
    // The owner changes its flag by itself: the refresh shows it.
    m_ticked = true;
    m_bar.UpdateCommands();
    EXPECT_TRUE(box->isChecked());
}

TEST_F(CRibbonBarTest, RadioToolsExcludeEachOther) {
    QTest::mouseClick(WidgetOf(kToolA), Qt::LeftButton);
    EXPECT_TRUE(m_bar.FindByID(kToolA)->IsRadio());
    QTest::mouseClick(WidgetOf(kToolB), Qt::LeftButton);
    EXPECT_FALSE(m_bar.FindByID(kToolA)->IsChecked());
    EXPECT_TRUE(m_bar.FindByID(kToolB)->IsChecked());
    // B is already chosen, so this click clears it and leaves both tools unchecked. An exclusive
    // button group in Qt would not allow that, so the state has to come from the owner.
    QTest::mouseClick(WidgetOf(kToolB), Qt::LeftButton);
    EXPECT_FALSE(m_bar.FindByID(kToolB)->IsChecked());
}

TEST_F(CRibbonBarTest, IdleRefreshAppliesStateWithoutACall) {
    m_bar.SetIdleUpdatePeriod(std::chrono::milliseconds(10));
    m_openEnabled = false;
    // Returns as soon as the element is disabled; the 60 seconds only bound a failing run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_bar.FindByID(kOpen)->IsEnabled(); }, 60000));
}

TEST_F(CRibbonBarTest, UpdateHandlerCanReplaceTheCaption) {
    // SetUp already registered an update handler for this id, and the one added here must still
    // take effect.
    m_bar.OnUpdateCommand(kOpen, kOpen, [](CRibbonCommandState& state) { state.SetText("Stop"); });
    m_bar.UpdateCommands();
    EXPECT_EQ(m_bar.FindByID(kOpen)->GetCaption(), "Stop");
    EXPECT_EQ(qobject_cast<QToolButton*>(WidgetOf(kOpen))->text(), QStringLiteral("Stop"));
}

TEST_F(CRibbonBarTest, EditFinishedRunsItsCommand) {
    UINT seen = 0;
    std::string text;
    // The command carries only the id, so the handler fetches the text from the element. At that
    // point the typed text must already be readable there.
    m_bar.OnCommand(kEdit, kEdit, [&](UINT id) {
        seen = id;
        text = m_bar.FindByID(kEdit)->GetEditText();
    });
    // The line edit sits inside the element's widget, so it is searched for among the children.
    auto* edit = WidgetOf(kEdit)->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("12"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(seen, kEdit);
    EXPECT_EQ(text, "12");
}

TEST_F(CRibbonBarTest, CategoriesAndPanelsAreRebuiltAtRunTime) {
    // A study on another recorder model: the start category goes, others come.
    CRibbonCategory* rules = m_bar.AddCategory("ui_gallery_category_view", 3);
    CRibbonPanel* panel = rules->AddPanel("ui_gallery_panel_view", 12);
    panel->AddButton(32908, "ui_gallery_tool_a", RibbonElementSize::Small);
    ASSERT_EQ(m_bar.GetCategoryCount(), 2);
    // RemoveCategory takes an index, and the tag is what stays the same when positions shift, so
    // the tag is turned into a category and that into its index.
    ASSERT_TRUE(m_bar.RemoveCategory(m_bar.GetCategoryIndex(m_bar.FindCategoryByTag(2))));
    EXPECT_EQ(m_bar.GetCategoryCount(), 1);
    EXPECT_EQ(m_bar.FindByID(kOpen), nullptr);
    EXPECT_NE(m_bar.FindByID(32908), nullptr);
    // Handlers of removed elements stay registered but find nothing to update.
    m_bar.UpdateCommands();
    // Panels are removed by position. After this call the category is empty, so the same call
    // below finds no panel 0 and returns false.
    EXPECT_TRUE(rules->RemovePanel(0));
    EXPECT_EQ(m_bar.FindByID(32908), nullptr);
    EXPECT_FALSE(rules->RemovePanel(0));
    EXPECT_EQ(rules->FindPanelByTag(12), nullptr);
}

TEST_F(CRibbonBarTest, ACategoryInsertedAtAPositionKeepsTabsAndPagesTogether) {
    auto* tabs = m_bar.findChild<QTabBar*>();
    auto* pages = m_bar.findChild<QStackedWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(pages, nullptr);
    m_bar.AddCategory("ui_gallery_category_view", 3);
    CRibbonCategory* last = m_bar.AddCategory("ui_gallery_category_view", 4, 99); // past the end: last
    ASSERT_TRUE(m_bar.SetActiveCategory(last));
    CRibbonCategory* inserted = m_bar.AddCategory("ui_gallery_category_home", 5, 1);
    // The tags stand as 2, 3 and 4 before the last insertion; putting tag 5 at position 1 gives 2,
    // 5, 3, 4.
    const std::vector<int> tags = {2, 5, 3, 4};
    ASSERT_EQ(m_bar.GetCategoryCount(), 4);
    // The category list, the stacked pages and the tabs are three parallel sequences, and each
    // index must mean the same category in all of them.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_bar.GetCategory(i)->GetTag(), tags[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(pages->widget(i), m_bar.GetCategory(i)) << i;
        EXPECT_EQ(tabs->tabText(i).toStdString(), m_bar.GetCategory(i)->GetName()) << i;
    }
    // The insertion moved this category from index 2 to index 3, so an active index left
    // unadjusted would now point at tag 3.
    EXPECT_EQ(m_bar.GetActiveCategory(), last) << "the tab shown stays shown";
    EXPECT_EQ(pages->currentWidget(), last);
    // Switches through the tab bar itself, as a user's click would, and the page and the active
    // category must follow.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(m_bar.GetActiveCategory(), inserted);
    EXPECT_EQ(pages->currentWidget(), inserted);
}

TEST_F(CRibbonBarTest, CommandHandlerMayRemoveTheCategoryOfItsOwnElement) {
    // The handler removes the clicked button while its click is still being handled, so the bar
    // must not use the element after the handler returns.
    m_bar.OnCommand(kOpen, kOpen, [this](UINT) { m_bar.RemoveAllCategories(); });
    QTest::mouseClick(WidgetOf(kOpen), Qt::LeftButton);
    EXPECT_EQ(m_bar.GetCategoryCount(), 0);
}

TEST_F(CRibbonBarTest, ContextCategoriesHideAndShowAsAGroup) {
    CRibbonCategory* context = m_bar.AddContextCategory("ui_gallery_category_view", 9, "ui_gallery_context",
                                                        QColor(Qt::darkMagenta));
    EXPECT_TRUE(context->IsContext());
    // The whole group is addressed by its context name, not by the category or its tag.
    m_bar.ShowContextCategories("ui_gallery_context", false);
    // A hidden category cannot be made active, and the call reports that with false.
    EXPECT_FALSE(m_bar.SetActiveCategory(context));
    m_bar.ShowContextCategories("ui_gallery_context", true);
    EXPECT_TRUE(m_bar.SetActiveCategory(context));
    EXPECT_EQ(m_bar.GetActiveCategory(), context);
}

TEST_F(CRibbonBarTest, MinimiseHidesThePanelsAndATabClickShowsThem) {
    // A child of a window that is not shown is never visible, so without this the visibility check
    // below would pass even if minimising did nothing.
    m_bar.show();
    auto* minimize = m_bar.findChild<QToolButton*>(QStringLiteral("ribbonMinimize"));
    ASSERT_NE(minimize, nullptr);
    QTest::mouseClick(minimize, Qt::LeftButton);
    EXPECT_TRUE(m_bar.IsMinimized());
    EXPECT_FALSE(m_bar.FindCategoryByTag(2)->isVisible());
    QTest::mouseClick(minimize, Qt::LeftButton);
    EXPECT_FALSE(m_bar.IsMinimized());
}

TEST_F(CRibbonBarTest, MainButtonMenuItemsAreCommandsWithState) {
    m_bar.SetMainButton("ui_gallery_main");
    m_bar.GetMainButton()->AddSubItem(10001, "English", CaptionKind::PlainText);
    m_bar.GetMainButton()->AddSubItem(10004, "Deutsch", CaptionKind::PlainText);
    UINT language = 10001;
    // The range takes in both item ids, so one handler serves the whole menu and learns the chosen
    // language from the id.
    m_bar.OnCommand(10000, 10100, [&](UINT id) { language = id; });
    m_bar.OnUpdateCommand(10000, 10100,
                          [&](CRibbonCommandState& state) { state.SetCheck(state.GetID() == language); });
    // The check marks are read straight after this call, so executing the command must also
    // refresh the state of the menu items.
    EXPECT_TRUE(m_bar.ExecuteCommand(10004));
    EXPECT_TRUE(m_bar.GetMainButton()->IsSubItemChecked(10004));
    EXPECT_FALSE(m_bar.GetMainButton()->IsSubItemChecked(10001));
    // No handler is registered for this id, and the call reports that with false.
    EXPECT_FALSE(m_bar.ExecuteCommand(55555));
}

// One stepping case: the range and step to set, the text to start from, and the exact text
// expected afterwards. The name becomes the last part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct SpinCase {
    const char* name;
    SpinKind kind;
    double minimum, maximum, step;
    const char* start;
    int steps; // +1 up, -1 down
    const char* expected;
};

class RibbonSpinEditTest : public ::testing::TestWithParam<SpinCase> {};

TEST_P(RibbonSpinEditTest, StepsAsTheKindSays) {
    const SpinCase& c = GetParam();
    CRibbonSpinEdit spin;
    spin.SetRange(c.kind, c.minimum, c.maximum, c.step);
    spin.SetEditText(c.start);
    spin.stepBy(c.steps);
    EXPECT_EQ(spin.GetEditText(), c.expected);
}

// The upper limit is compared with the old value, not the new one: 19.8 is still below 20, so a
// step of 0.5 gives 20.3, and the next step from 20.3 falls back to 20.0. The expected texts also
// fix the format: a step of 0.5 writes one decimal, while a step of 5 turns 10 into 15 without
// any.
INSTANTIATE_TEST_SUITE_P(
    Cases, RibbonSpinEditTest,
    ::testing::Values(
        SpinCase{"DecimalUpPastMaxIsNotClamped", SpinKind::Decimal, 4, 20, 0.5, "19.8", 1, "20.3"},
        SpinCase{"DecimalUpAtMaxGivesMax", SpinKind::Decimal, 4, 20, 0.5, "20.3", 1, "20.0"},
        SpinCase{"DecimalDownAtMinGivesMin", SpinKind::Decimal, 4, 20, 0.5, "4", -1, "4.0"},
        SpinCase{"DecimalBigStepWritesWholeNumbers", SpinKind::Decimal, 0, 100, 5, "10", 1, "15"},
        SpinCase{"IntegerClampsAtMin", SpinKind::Integer, -1, 60, 1, "-1", -1, "-1"},
        SpinCase{"IntegerSteps", SpinKind::Integer, -1, 60, 1, "59", 1, "60"}),
    [](const ::testing::TestParamInfo<SpinCase>& info) { return info.param.name; });

TEST(RibbonSpinEdit, TypingChangesNothingButArrowsStep) {
    CRibbonSpinEdit spin;
    spin.SetRange(SpinKind::Decimal, 4, 20, 0.5);
    spin.SetEditText("10.0");
    int stepped = 0;
    QObject::connect(&spin, &CRibbonSpinEdit::valueStepped, &spin, [&] { ++stepped; });
    spin.show();
    // Typed digits are ignored and must not count as steps either, since the counter stands at 1
    // after the arrow key below.
    QTest::keyClicks(&spin, QStringLiteral("77"));
    EXPECT_EQ(spin.GetEditText(), "10.0");
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.GetEditText(), "10.5");
    EXPECT_EQ(stepped, 1);
}

TEST(RibbonStatusBar, PanesByIdKeepTheirTexts) {
    CRibbonStatusBar status;
    EXPECT_TRUE(status.AddPane(32854, "", CaptionKind::PlainText, StatusPaneKind::Ordinary));
    EXPECT_TRUE(status.AddPane(32855, "", CaptionKind::PlainText, StatusPaneKind::Extended));
    // The id is already taken, so the pane is refused.
    EXPECT_FALSE(status.AddPane(32855, "", CaptionKind::PlainText, StatusPaneKind::Extended));
    EXPECT_TRUE(status.SetPaneText(32855, "J8 Pro"));
    EXPECT_EQ(status.GetPaneText(32855), "J8 Pro");
    EXPECT_FALSE(status.SetPaneText(1, "x"));
}

} // namespace
