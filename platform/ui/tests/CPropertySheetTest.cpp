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
        sheet = std::make_unique<CPropertySheet>("ui_gallery_sheet", GetParam());
        const int rules = GetParam() == SheetLook::Tree ? sheet->AddCategory("ui_gallery_category_home") : -1;
        for (int i = 0; i < 3; ++i) {
            pages[i] = new CCountingPage("ui_gallery_page");
            sheet->AddPage(pages[i], rules);
        }
        sheet->show();
    }

    std::unique_ptr<CPropertySheet> sheet;
    CCountingPage* pages[3] = {};
};

TEST_P(CPropertySheetTest, PagesAreBuiltOnFirstShowOnly) {
    EXPECT_EQ(pages[0]->inits, 1);
    EXPECT_EQ(pages[1]->inits, 0);
    EXPECT_TRUE(sheet->SetActivePage(1));
    EXPECT_TRUE(sheet->SetActivePage(0));
    EXPECT_TRUE(sheet->SetActivePage(1));
    EXPECT_EQ(pages[1]->inits, 1);
    EXPECT_EQ(pages[2]->inits, 0);
}

TEST_P(CPropertySheetTest, ApplyRunsOnceOnEveryShownPageAndOnlyWhenModified) {
    EXPECT_FALSE(sheet->IsApplyEnabled());
    sheet->SetActivePage(1);
    pages[1]->SetModified();
    EXPECT_TRUE(sheet->IsApplyEnabled());
    QTest::mouseClick(sheet->GetButton(SheetButton::Apply), Qt::LeftButton);
    EXPECT_EQ(pages[0]->applies, 1);
    EXPECT_EQ(pages[1]->applies, 1);
    EXPECT_EQ(pages[2]->applies, 0); // never shown
    EXPECT_FALSE(sheet->IsApplyEnabled());
    QTest::mouseClick(sheet->GetButton(SheetButton::Apply), Qt::LeftButton);
    EXPECT_EQ(pages[1]->applies, 1);
}

TEST_P(CPropertySheetTest, OkAppliesAndClosesUnlessAPageRefuses) {
    sheet->SetActivePage(2);
    sheet->SetActivePage(0);
    pages[2]->refuseApply = true;
    QTest::mouseClick(sheet->GetButton(SheetButton::Ok), Qt::LeftButton);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->GetActiveIndex(), 2); // the refusing page is shown
    pages[2]->refuseApply = false;
    QTest::mouseClick(sheet->GetButton(SheetButton::Ok), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(pages[1]->applies, 0);
}

TEST_P(CPropertySheetTest, APageCanVetoLeavingIt) {
    pages[0]->vetoLeave = true;
    EXPECT_FALSE(sheet->SetActivePage(1));
    // A click in the list is refused as well, and the selection goes back.
    auto* navigation = sheet->findChild<QTreeWidget*>(QStringLiteral("sheetNavigation"));
    ASSERT_NE(navigation, nullptr);
    QTreeWidgetItem* second =
        GetParam() == SheetLook::Tree ? navigation->topLevelItem(0)->child(1) : navigation->topLevelItem(1);
    navigation->setCurrentItem(second);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_NE(navigation->currentItem(), second);
    QTest::mouseClick(sheet->GetButton(SheetButton::Ok), Qt::LeftButton);
    EXPECT_TRUE(sheet->isVisible());
    pages[0]->vetoLeave = false;
    navigation->setCurrentItem(second);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
}

TEST_P(CPropertySheetTest, CancelTellsTheShownPages) {
    QTest::mouseClick(sheet->GetButton(SheetButton::Cancel), Qt::LeftButton);
    EXPECT_EQ(pages[0]->cancels, 1);
    EXPECT_EQ(pages[1]->cancels, 0);
    EXPECT_EQ(pages[0]->applies, 0);
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
}

INSTANTIATE_TEST_SUITE_P(Looks, CPropertySheetTest, ::testing::Values(SheetLook::List, SheetLook::Tree),
                         [](const ::testing::TestParamInfo<SheetLook>& info) {
                             return info.param == SheetLook::List ? std::string("List") : std::string("Tree");
                         });

} // namespace
