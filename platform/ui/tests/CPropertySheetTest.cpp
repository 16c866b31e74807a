/*
 * Runs the same property sheet checks against a list-style and a tree-style sheet. The fixture
 * builds and shows a sheet with three counting pages. Each test then drives it through
 * SetActivePage, the navigation widget or clicks on the sheet's buttons, and reads the counters
 * that the pages kept. Flags on a page make its hooks refuse, which shows how the sheet reacts
 * when a page will not be left or applied.
 */
#include "platform/ui/CPropertySheet.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace QEL::UI;

namespace {

class CCountingPage : public CPropertyPage {
public:
    using CPropertyPage::CPropertyPage;
    void OnInitPage() override { ++inits; }
    bool OnKillActive() override { return !vetoLeave; }
    bool OnApply() override {
        // Counted before the answer is given, so a refused apply raises the counter too.
        ++applies;
        return !refuseApply;
    }
    void OnCancel() override { ++cancels; }

    int inits = 0;
    int applies = 0;
    int cancels = 0;
    bool vetoLeave = false;
    bool refuseApply = false;
};

class CPropertySheetTest : public ::testing::TestWithParam<SheetLook> {
protected:
    void SetUp() override {
        m_sheet = std::make_unique<CPropertySheet>("ui_gallery_sheet", GetParam());
        // Only the tree look gets a category to hang the pages under; the list look passes -1 as
        // the category.
        const int rules =
            GetParam() == SheetLook::Tree ? m_sheet->AddCategory("ui_gallery_category_home") : -1;
        for (int i = 0; i < 3; ++i) {
            m_pages[i] = new CCountingPage("ui_gallery_page");
            m_sheet->AddPage(m_pages[i], rules);
        }
        // Showing the sheet builds the first page: the tests find its init count at 1 before any
        // call to SetActivePage.
        m_sheet->show();
    }

    std::unique_ptr<CPropertySheet> m_sheet;
    CCountingPage* m_pages[3] = {};
};

TEST_P(CPropertySheetTest, PagesAreBuiltOnFirstShowOnly) {
    EXPECT_EQ(m_pages[0]->inits, 1);
    EXPECT_EQ(m_pages[1]->inits, 0);
    EXPECT_TRUE(m_sheet->SetActivePage(1));
    EXPECT_TRUE(m_sheet->SetActivePage(0));
    EXPECT_TRUE(m_sheet->SetActivePage(1));
    EXPECT_EQ(m_pages[1]->inits, 1);
    EXPECT_EQ(m_pages[2]->inits, 0);
}

TEST_P(CPropertySheetTest, ApplyRunsOnceOnEveryShownPageAndOnlyWhenModified) {
    EXPECT_FALSE(m_sheet->IsApplyEnabled());
    m_sheet->SetActivePage(1);
    m_pages[1]->SetModified();
    EXPECT_TRUE(m_sheet->IsApplyEnabled());
    QTest::mouseClick(m_sheet->GetButton(SheetButton::Apply), Qt::LeftButton);
    EXPECT_EQ(m_pages[0]->applies, 1);
    EXPECT_EQ(m_pages[1]->applies, 1);
    EXPECT_EQ(m_pages[2]->applies, 0); // never shown
    EXPECT_FALSE(m_sheet->IsApplyEnabled());
    // Nothing was modified since the first Apply, so this click must leave the counter at 1.
    QTest::mouseClick(m_sheet->GetButton(SheetButton::Apply), Qt::LeftButton);
    EXPECT_EQ(m_pages[1]->applies, 1);
}

TEST_P(CPropertySheetTest, OkAppliesAndClosesUnlessAPageRefuses) {
    // Visiting page 2 and coming back leaves pages 0 and 2 shown and page 1 never shown, which is
    // why page 1 ends with no applies.
    m_sheet->SetActivePage(2);
    m_sheet->SetActivePage(0);
    m_pages[2]->refuseApply = true;
    QTest::mouseClick(m_sheet->GetButton(SheetButton::Ok), Qt::LeftButton);
    EXPECT_TRUE(m_sheet->isVisible());
    EXPECT_EQ(m_sheet->GetActiveIndex(), 2); // the refusing page is shown
    m_pages[2]->refuseApply = false;
    QTest::mouseClick(m_sheet->GetButton(SheetButton::Ok), Qt::LeftButton);
    EXPECT_FALSE(m_sheet->isVisible());
    EXPECT_EQ(m_sheet->result(), QDialog::Accepted);
    EXPECT_EQ(m_pages[1]->applies, 0);
}

TEST_P(CPropertySheetTest, APageCanVetoLeavingIt) {
    m_pages[0]->vetoLeave = true;
    EXPECT_FALSE(m_sheet->SetActivePage(1));
    // A click in the list is refused as well, and the selection goes back.
    auto* navigation = m_sheet->findChild<QTreeWidget*>(QStringLiteral("sheetNavigation"));
    ASSERT_NE(navigation, nullptr);
    // In the tree the pages are children of the one category item, so the second page is child 1
    // of top-level item 0; in the list it is top-level item 1 itself.
    QTreeWidgetItem* second =
        GetParam() == SheetLook::Tree ? navigation->topLevelItem(0)->child(1) : navigation->topLevelItem(1);
    navigation->setCurrentItem(second);
    // Lets a selection that is put back through a queued call settle before it is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_sheet->GetActiveIndex(), 0);
    EXPECT_NE(navigation->currentItem(), second);
    // OK has to leave the active page as well, so the veto keeps the sheet open.
    QTest::mouseClick(m_sheet->GetButton(SheetButton::Ok), Qt::LeftButton);
    EXPECT_TRUE(m_sheet->isVisible());
    m_pages[0]->vetoLeave = false;
    navigation->setCurrentItem(second);
    EXPECT_EQ(m_sheet->GetActiveIndex(), 1);
}

TEST_P(CPropertySheetTest, CancelTellsTheShownPages) {
    QTest::mouseClick(m_sheet->GetButton(SheetButton::Cancel), Qt::LeftButton);
    EXPECT_EQ(m_pages[0]->cancels, 1);
    EXPECT_EQ(m_pages[1]->cancels, 0);
    EXPECT_EQ(m_pages[0]->applies, 0);
    EXPECT_EQ(m_sheet->result(), QDialog::Rejected);
}

INSTANTIATE_TEST_SUITE_P(Looks, CPropertySheetTest, ::testing::Values(SheetLook::List, SheetLook::Tree),
                         [](const ::testing::TestParamInfo<SheetLook>& info) {
                             return info.param == SheetLook::List ? std::string("List") : std::string("Tree");
                         });

} // namespace
