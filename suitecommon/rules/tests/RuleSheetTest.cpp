// The sheet and its pages as windows, off screen: the tree per model, Apply,
// refusals that keep the sheet open, and the bad-data buttons.

#include "suitecommon/rules/CAnalysisRuleSheet.h"
#include "suitecommon/rules/CBadDataRulePage.h"
#include "suitecommon/rules/CSleepStageRulePage.h"
#include "suitecommon/rules/CSnoreEventRulePage.h"
#include "suitecommon/rules/tests/RuleTestSupport.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "platform/ui/CGrid.h"
#include "platform/ui/CMessageBox.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

using namespace QEL::VY7::Common::Rules;
using QEL::UI::CGrid;
using QEL::UI::SheetButton;
using RuleTest::HandlerCall;
using RuleTest::RuleStudy;

namespace {

// An edit as the user makes it (the grid announces it).
void EditCell(CGrid* grid, int row, int column, const QString& text) {
    grid->GetTable()->item(row, column)->setData(Qt::EditRole, text);
}

int IndexOf(const CAnalysisRuleSheet& sheet, RulePage page) {
    const auto& pages = sheet.TreePages();
    return static_cast<int>(std::find(pages.begin(), pages.end(), page) - pages.begin());
}

} // namespace

TEST(AnalysisRuleSheet, TheTreeHoldsThePagesOfTheModel) {
    const struct {
        unsigned model;
        int pages;
    } cases[] = {{kDeviceJ8, 6}, {kDeviceJ8Plus, 7}, {kDeviceJ8Elite, 10}, {kDeviceJ8Pro, 10}};
    for (const auto& c : cases) {
        RuleStudy study(c.model);
        CAnalysisRuleSheet sheet(c.model, study.Db(), &study.rules, &study.handler);
        EXPECT_EQ(sheet.GetPageCount(), c.pages) << std::hex << c.model;
        EXPECT_EQ(sheet.PageOf(RulePage::Character), nullptr);
        EXPECT_EQ(sheet.PageOf(RulePage::EcgST), nullptr);
        // Pages are built on first show only.
        EXPECT_FALSE(sheet.PageOf(RulePage::BadData)->IsInitialized());
    }
}

TEST(AnalysisRuleSheet, OneColourChangeAppliedTwiceWritesAndNotifiesOnce) {
    RuleStudy study(kDeviceJ8Pro);
    study.CountWritesTo("SleepStageTypeTable");
    CAnalysisRuleSheet sheet(kDeviceJ8Pro, study.Db(), &study.rules, &study.handler);
    ASSERT_TRUE(sheet.SetActivePage(0));
    auto* page = dynamic_cast<CSleepStageRulePage*>(sheet.GetPage(0));
    ASSERT_NE(page, nullptr);
    CGrid* grid = page->GridById(CSleepStageRuleLogic::kGridId);
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->GetRowCount(), 2);
    EditCell(grid, 2, CSleepStageRuleLogic::kColourColumn, QStringLiteral("#0000ff"));
    EXPECT_TRUE(sheet.IsApplyEnabled());
    EXPECT_TRUE(sheet.Press(SheetButton::Apply));
    EXPECT_GT(study.WritesTo("SleepStageTypeTable"), 0);
    // The second press finds Apply disabled and nothing to write.
    EXPECT_FALSE(sheet.IsApplyEnabled());
    sheet.Press(SheetButton::Apply);
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(study.WritesTo("SleepStageTypeTable"), 0);
    EXPECT_EQ(study.handler.calls, (std::vector<HandlerCall>{{'D', 0x200}}));
    const int stage = page->PageLogic().Rows()[2].stage;
    for (const auto& info : study.rules.m_stageInfos) {
        if (info.SleepType_SubtypeNumber == stage) {
            EXPECT_EQ(info.SleepType_SubtypeColor, 0xFF0000); // blue as a COLORREF
        }
    }
}

TEST(AnalysisRuleSheet, AnEmptiedLabelKeepsTheSheetOnThePageWithTheBalloonAtThatCell) {
    RuleStudy study(kDeviceJ8Pro);
    CAnalysisRuleSheet sheet(kDeviceJ8Pro, study.Db(), &study.rules, &study.handler);
    const int snore = IndexOf(sheet, RulePage::Snore);
    ASSERT_TRUE(sheet.SetActivePage(snore));
    auto* page = dynamic_cast<CSnoreEventRulePage*>(sheet.GetPage(snore));
    ASSERT_NE(page, nullptr);
    CGrid* grid = page->GridById(page->PageLogic().GridId());
    ASSERT_GT(grid->GetRowCount(), 0);
    EditCell(grid, 0, 1, QStringLiteral("  "));
    EXPECT_FALSE(sheet.Press(SheetButton::Ok));
    EXPECT_FALSE(sheet.SetActivePage(0));
    EXPECT_EQ(sheet.GetActiveIndex(), snore);
    EXPECT_EQ(page->LastBalloonTarget(), page->PageLogic().GridId());
    EXPECT_EQ(page->LastBalloon(), "ANALYSIS_Dlg_IDC_STATIC_LABEL_EMPTY");
    EXPECT_EQ(grid->GetCurrentRow(), 0);
    EXPECT_TRUE(study.handler.calls.empty());
}

TEST(AnalysisRuleSheet, AFailedWriteKeepsApplyEnabledAndTheRulesUnchanged) {
    RuleStudy study(kDeviceJ8Pro);
    std::vector<std::string> messages;
    QEL::UI::CMessageBox::SetAnswerHook([&](const QEL::UI::MessageBoxRequest&) {
        messages.push_back("shown");
        return QEL::UI::MessageAnswer::Ok;
    });
    CAnalysisRuleSheet sheet(kDeviceJ8Pro, study.Db(), &study.rules, &study.handler);
    ASSERT_TRUE(sheet.SetActivePage(0));
    auto* page = dynamic_cast<CSleepStageRulePage*>(sheet.GetPage(0));
    const auto before = study.rules.m_stageInfos;
    EditCell(page->GridById(CSleepStageRuleLogic::kGridId), 0, 1, QStringLiteral("Awake"));
    study.MakeReadOnly();
    EXPECT_FALSE(sheet.Press(SheetButton::Apply));
    QEL::UI::CMessageBox::SetAnswerHook({});
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(sheet.IsApplyEnabled());
    EXPECT_TRUE(study.handler.calls.empty());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(study.rules.m_stageInfos[i].SleepType_SubtypeLabel, before[i].SleepType_SubtypeLabel);
}

TEST(AnalysisRuleSheet, BadDataAddAndDeleteMoveTheChannelBetweenComboAndGrid) {
    RuleStudy study(kDeviceJ8Pro);
    CAnalysisRuleSheet sheet(kDeviceJ8Pro, study.Db(), &study.rules, &study.handler);
    const int index = IndexOf(sheet, RulePage::BadData);
    ASSERT_TRUE(sheet.SetActivePage(index));
    auto* page = dynamic_cast<CBadDataRulePage*>(sheet.GetPage(index));
    ASSERT_NE(page, nullptr);
    auto* combo = qobject_cast<QComboBox*>(page->ControlById(CBadDataRuleLogic::kChannelCombo));
    auto* lower = qobject_cast<QLineEdit*>(page->ControlById(CBadDataRuleLogic::kLowerEdit));
    auto* upper = qobject_cast<QLineEdit*>(page->ControlById(CBadDataRuleLogic::kUpperEdit));
    CGrid* limits = page->GridById(CBadDataRuleLogic::kLimitGrid);
    ASSERT_TRUE(combo && lower && upper && limits);
    ASSERT_GT(combo->count(), 1);
    const QString name = combo->itemText(0);
    const int rows = limits->GetRowCount();
    lower->setText(QStringLiteral("50"));
    upper->setText(QStringLiteral("50"));
    page->OnAdd();
    EXPECT_EQ(limits->GetRowCount(), rows);
    EXPECT_EQ(page->LastBalloonTarget(), CBadDataRuleLogic::kUpperEdit);
    lower->setText(QStringLiteral("49"));
    page->OnAdd();
    ASSERT_EQ(limits->GetRowCount(), rows + 1);
    EXPECT_EQ(combo->findText(name), -1);
    EXPECT_EQ(lower->text(), QStringLiteral("50"));
    EXPECT_EQ(upper->text(), QStringLiteral("100"));
    limits->SetCurrentRow(rows);
    page->OnDelete();
    EXPECT_EQ(limits->GetRowCount(), rows);
    EXPECT_EQ(combo->itemText(combo->count() - 1), name);
}
