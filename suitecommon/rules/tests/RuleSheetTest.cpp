// The sheet and its pages as windows, off screen: the tree per model, Apply,
// refusals that keep the sheet open, and the bad-data buttons.

#include "suitecommon/rules/CAnalysisRuleSheet.h"
#include "suitecommon/rules/CBadDataRulePage.h"
#include "suitecommon/rules/CECGEventRulePage.h"
#include "suitecommon/rules/CECGSTRulePage.h"
#include "suitecommon/rules/CPLMEventRulePage.h"
#include "suitecommon/rules/CRespiratoryRulePage.h"
#include "suitecommon/rules/CSpO2DesatRulePage.h"
#include "suitecommon/rules/CSleepStageRulePage.h"
#include "suitecommon/rules/CSnoreEventRulePage.h"
#include "suitecommon/rules/tests/RuleTestSupport.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "platform/ui/CGrid.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXCurveControl.h"
#include "platform/ui/CMessageBox.h"

#include <gtest/gtest.h>

#include <QCheckBox>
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
    // Setting the data on the table's item makes Qt emit its change signal, which a direct call to
    // the logic would bypass. item() returns null for a cell without an item, so the row must
    // exist; callers check the row count where it matters.
    grid->GetTable()->item(row, column)->setData(Qt::EditRole, text);
}

// The position in the tree's list also serves as the index for GetPage and SetActivePage. A page
// the model lacks gives the list's size, not -1, so callers assert that SetActivePage succeeds
// before they use the page.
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
        // PageOf returns null for a page that is not in the sheet, and these two are in it for
        // none of the four models.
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
    // The page must be shown before its grid is asked for, since its controls don't exist until
    // then.
    ASSERT_TRUE(sheet.SetActivePage(0));
    auto* page = dynamic_cast<CSleepStageRulePage*>(sheet.GetPage(0));
    ASSERT_NE(page, nullptr);
    CGrid* grid = page->GridById(CSleepStageRuleLogic::kGridId);
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->GetRowCount(), 2);
    // Row 2 must not be this blue already, or the edit would change nothing and Apply would stay
    // disabled.
    EditCell(grid, 2, CSleepStageRuleLogic::kColourColumn, QStringLiteral("#0000ff"));
    EXPECT_TRUE(sheet.IsApplyEnabled());
    EXPECT_TRUE(sheet.Press(SheetButton::Apply));
    // This read also resets the count, so the check for 0 below sees just the writes made after
    // the first Apply.
    EXPECT_GT(study.WritesTo("SleepStageTypeTable"), 0);
    // The second press finds Apply disabled and nothing to write.
    EXPECT_FALSE(sheet.IsApplyEnabled());
    sheet.Press(SheetButton::Apply);
    // The page is called directly as well, past the disabled button, to show that the page itself
    // finds nothing to write.
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(study.WritesTo("SleepStageTypeTable"), 0);
    EXPECT_EQ(study.handler.calls, (std::vector<HandlerCall>{{'D', 0x200}}));
    // Grid rows and the logic's rows share their index, which leads from the edited row to the
    // stage number used in the rules.
    const int stage = page->PageLogic().Rows()[2].stage;
    for (const auto& info : study.rules.m_stageInfos) {
        if (info.SleepType_SubtypeNumber == stage) {
            // A COLORREF holds blue in its highest colour byte and red in its lowest, so the text
            // "#0000ff" becomes 0xFF0000.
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
    // Two spaces count as an empty label, so the check can't be met by blanks.
    EditCell(grid, 0, 1, QStringLiteral("  "));
    EXPECT_FALSE(sheet.Press(SheetButton::Ok));
    // Changing to another page runs the same check as OK. The invalid text therefore can't be left
    // behind on a hidden page.
    EXPECT_FALSE(sheet.SetActivePage(0));
    EXPECT_EQ(sheet.GetActiveIndex(), snore);
    EXPECT_EQ(page->LastBalloonTarget(), page->PageLogic().GridId());
    EXPECT_EQ(page->LastBalloon(), "ANALYSIS_Dlg_IDC_STATIC_LABEL_EMPTY");
    // The balloon's target is the grid as a whole, so the row at fault is shown by making it the
    // current one.
    EXPECT_EQ(grid->GetCurrentRow(), 0);
    EXPECT_TRUE(study.handler.calls.empty());
}

TEST(AnalysisRuleSheet, AFailedWriteKeepsApplyEnabledAndTheRulesUnchanged) {
    RuleStudy study(kDeviceJ8Pro);
    std::vector<std::string> messages;
    // The hook answers the message box, which would otherwise wait for a user. It holds a
    // reference to the local messages list, so it has to be removed before the test ends.
    QEL::UI::CMessageBox::SetAnswerHook([&](const QEL::UI::MessageBoxRequest&) {
        messages.push_back("shown");
        return QEL::UI::MessageAnswer::Ok;
    });
    CAnalysisRuleSheet sheet(kDeviceJ8Pro, study.Db(), &study.rules, &study.handler);
    ASSERT_TRUE(sheet.SetActivePage(0));
    auto* page = dynamic_cast<CSleepStageRulePage*>(sheet.GetPage(0));
    // A copy, not a reference: the labels in memory are compared with it after the failed Apply.
    const auto before = study.rules.m_stageInfos;
    EditCell(page->GridById(CSleepStageRuleLogic::kGridId), 0, 1, QStringLiteral("Awake"));
    // Comes after loading and editing, so that nothing but the write itself can fail.
    study.MakeReadOnly();
    EXPECT_FALSE(sheet.Press(SheetButton::Apply));
    QEL::UI::CMessageBox::SetAnswerHook({});
    EXPECT_EQ(messages.size(), 1u);
    // The edit is still pending, so Apply stays available for another try.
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
    // More than one channel is needed, so that the combo still has an entry after the first one
    // has moved to the grid.
    ASSERT_GT(combo->count(), 1);
    const QString name = combo->itemText(0);
    const int rows = limits->GetRowCount();
    // The upper limit must be greater than the lower one, so 50 and 50 are refused at the upper
    // edit and no row is added. With 49 and 50, the closest whole pair, the next OnAdd goes
    // through.
    lower->setText(QStringLiteral("50"));
    upper->setText(QStringLiteral("50"));
    page->OnAdd();
    EXPECT_EQ(limits->GetRowCount(), rows);
    EXPECT_EQ(page->LastBalloonTarget(), CBadDataRuleLogic::kUpperEdit);
    lower->setText(QStringLiteral("49"));
    page->OnAdd();
    ASSERT_EQ(limits->GetRowCount(), rows + 1);
    EXPECT_EQ(combo->findText(name), -1);
    // A successful add puts the edits back to 50 and 100, ready for the next channel; the values
    // typed above were 49 and 50.
    EXPECT_EQ(lower->text(), QStringLiteral("50"));
    EXPECT_EQ(upper->text(), QStringLiteral("100"));
    // The new row is the last one. Rows count from 0, so its index equals the old row count.
    limits->SetCurrentRow(rows);
    page->OnDelete();
    EXPECT_EQ(limits->GetRowCount(), rows);
    // A deleted channel returns to the end of the combo, not to the first place it came from.
    EXPECT_EQ(combo->itemText(combo->count() - 1), name);
}

TEST(AnalysisRuleSheet, TheNumericPagesAreTheirOwnClasses) {
    RuleStudy study(kDeviceJ8Pro);
    CAnalysisRuleSheet sheet(kDeviceJ8Pro, study.Db(), &study.rules, &study.handler);
    // The cast yields null for a wrong class and also when PageOf returns null, so each line
    // checks both that the page is present and which class it is.
    EXPECT_NE(dynamic_cast<CRespiratoryRulePage*>(sheet.PageOf(RulePage::Respiration)), nullptr);
    EXPECT_NE(dynamic_cast<CSpO2DesatRulePage*>(sheet.PageOf(RulePage::SpO2)), nullptr);
    EXPECT_NE(dynamic_cast<CPLMEventRulePage*>(sheet.PageOf(RulePage::LegMovement)), nullptr);
    EXPECT_NE(dynamic_cast<CECGEventRulePage*>(sheet.PageOf(RulePage::Ecg)), nullptr);
}

TEST(AnalysisRuleSheet, RespirationEditsAndBoxesDriveApplyAndARefusalKeepsThePage) {
    RuleStudy study(kDeviceJ8Pro);
    CAnalysisRuleSheet sheet(kDeviceJ8Pro, study.Db(), &study.rules, &study.handler);
    const int index = IndexOf(sheet, RulePage::Respiration);
    ASSERT_TRUE(sheet.SetActivePage(index));
    auto* page = dynamic_cast<CRespiratoryRulePage*>(sheet.GetPage(index));
    ASSERT_NE(page, nullptr);
    // The boxes stand where the logic places them.
    const auto& boxes = page->PageLogic().Channels().Boxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // The check boxes have consecutive ids from kFirstChannelBox on, in the order of the
        // logic's boxes; the index is all that ties a control to its channel.
        auto* check = page->ControlById(CRespiratoryRuleLogic::kFirstChannelBox + static_cast<int>(i));
        ASSERT_NE(check, nullptr);
        // The logic supplies only the corner; the size of 100 by 15 is the same for each box.
        EXPECT_EQ(check->geometry(), QRect(boxes[i].x, boxes[i].y, 100, 15));
    }
    auto* box = qobject_cast<QCheckBox*>(page->ControlById(CRespiratoryRuleLogic::kFirstChannelBox));
    ASSERT_NE(box, nullptr);
    // click() sends the signals of a real click. The second one restores the loaded state and
    // Apply turns itself off, so the button follows the comparison with the loaded values, not the
    // mere fact of an edit.
    box->click();
    EXPECT_TRUE(sheet.IsApplyEnabled());
    box->click();
    EXPECT_FALSE(sheet.IsApplyEnabled());

    auto* apnea = qobject_cast<QLineEdit*>(page->ControlById(CRespiratoryRuleLogic::kApneaEdit));
    auto* hypopnea = qobject_cast<QLineEdit*>(page->ControlById(CRespiratoryRuleLogic::kHypopneaEdit));
    ASSERT_TRUE(apnea && hypopnea);
    // Both thresholds are in range here, so the refusal that follows is about 11 being more than
    // 10. Lowering apnea to 10 makes them equal, which is allowed.
    hypopnea->setText(QStringLiteral("10"));
    apnea->setText(QStringLiteral("11"));
    EXPECT_TRUE(sheet.IsApplyEnabled());
    EXPECT_FALSE(sheet.Press(SheetButton::Ok));
    EXPECT_EQ(page->LastBalloonTarget(), CRespiratoryRuleLogic::kApneaEdit);
    apnea->setText(QStringLiteral("10"));
    EXPECT_TRUE(sheet.Press(SheetButton::Apply));
    EXPECT_EQ(study.rules.m_ruleRes.APNDropThresh, 10);
    EXPECT_EQ(study.rules.m_ruleRes.HYPDropThresh, 10);
    EXPECT_FALSE(sheet.IsApplyEnabled());
}

TEST(AnalysisRuleSheet, AnotherEcgChannelIsAppliedWith0x700) {
    RuleStudy study(kDeviceJ8Plus);
    CAnalysisRuleSheet sheet(kDeviceJ8Plus, study.Db(), &study.rules, &study.handler);
    const int index = IndexOf(sheet, RulePage::Ecg);
    ASSERT_TRUE(sheet.SetActivePage(index));
    auto* page = dynamic_cast<CECGEventRulePage*>(sheet.GetPage(index));
    ASSERT_NE(page, nullptr);
    auto* combo = qobject_cast<QComboBox*>(page->ControlById(CECGEventRuleLogic::kChannelCombo));
    ASSERT_NE(combo, nullptr);
    ASSERT_GT(combo->count(), 1);
    const int loaded = combo->currentIndex();
    // Chooses whichever of the first two entries isn't loaded, so the change is real whatever the
    // database says.
    combo->setCurrentIndex(loaded == 0 ? 1 : 0);
    EXPECT_TRUE(sheet.IsApplyEnabled());
    EXPECT_TRUE(sheet.Press(SheetButton::Apply));
    // Only the channel changed, so 'W' comes without the 'D' that a colour edit would add.
    EXPECT_EQ(study.handler.calls, (std::vector<HandlerCall>{{'W', 0x700}}));
}

TEST(ECGSTRulePageWindow, LabelsFollowTheEditsAndADraggedLabelReachesItsEdit) {
    RuleStudy study(kDeviceJ8Pro);
    // Stored as 10, while the combo below shows 8. Loading must not count that difference as an
    // edit; the 8 reaches the rules only with the next real Apply.
    study.rules.m_ruleEcgST.QRS_Num = 10;
    // Asks the logic beforehand which channel the preview will use and at what frequency, so that
    // the recording can be written to suit. Neither question needs a handler or a surface, hence
    // the two nulls.
    CECGSTRuleLogic probe(kDeviceJ8Pro, study.Db(), &study.rules, nullptr, nullptr);
    const int wave = probe.PreviewChannel();
    const int frequency = probe.ChannelFrequency(wave, nullptr);
    ASSERT_GT(frequency, 0);
    study.AddRWaves(20, 250, 1000);
    const auto folder = study.WriteRecording(wave, frequency, 14);
    QEL::VY7::Buffer::CKXBuffer recording(60, 0, 0);
    ASSERT_EQ(recording.Open(folder, QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0), 1);

    // The page runs here without a sheet, so the test itself makes the calls that build and apply
    // it.
    CECGSTRulePage page(kDeviceJ8Pro, study.Db(), &study.rules, &study.handler, &recording, nullptr);
    page.OnInitPage();
    auto* qrs = qobject_cast<QComboBox*>(page.ControlById(CECGSTRuleLogic::kQrsCombo));
    ASSERT_NE(qrs, nullptr);
    EXPECT_EQ(qrs->currentText(), QStringLiteral("8"));
    EXPECT_FALSE(page.IsModified());
    auto* view = page.Preview();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetCurveByID(0), nullptr);
    // Both ends of the curve are counted: a frequency of 200 would give 201 points.
    EXPECT_EQ(view->GetCurveByID(0)->GetPointCount(), frequency + 1);
    // Looks a label up by id on each call, so it sees moves made in between. A missing label gives
    // (0, 9999), which equals none of the expected pairs and fails the check plainly.
    const auto labelAt = [&](unsigned id) {
        for (const auto& label : view->GetLabels())
            if (label.GetID() == id)
                return std::make_pair(static_cast<int>(label.GetType()), label.GetTime());
        return std::make_pair(0, 9999);
    };
    EXPECT_EQ(labelAt(1), std::make_pair(0xC01, -75));
    EXPECT_EQ(labelAt(4), std::make_pair(0xC04, 171));

    auto* st = qobject_cast<QLineEdit*>(page.ControlById(CECGSTRuleLogic::kFirstPointEdit + 2));
    ASSERT_NE(st, nullptr);
    st->setText(QStringLiteral("600"));
    // setText alone checks nothing; this call plays the part of the focus leaving the edit, which
    // is when the value is checked and the label moved.
    page.OnPointEditLeft(CECGSTRuleLogic::ST);
    EXPECT_EQ(page.LastBalloonTarget(), CECGSTRuleLogic::kFirstPointEdit + 2);
    // The refused 600 doesn't reach the preview, so the label stays at 132.
    EXPECT_EQ(labelAt(3), std::make_pair(0xC03, 132));
    st->setText(QStringLiteral("-500"));
    page.OnPointEditLeft(CECGSTRuleLogic::ST);
    // -500 lies before the other labels, even the first at -75, and is still accepted: the points
    // need not keep their order. Only the label of the edited point moves; number 2 stays at 69.
    EXPECT_EQ(labelAt(3), std::make_pair(0xC03, -500));
    EXPECT_EQ(labelAt(2), std::make_pair(0xC02, 69));

    // A drag ends in the handler, which tells the page through its window handle.
    auto* k = qobject_cast<QLineEdit*>(page.ControlById(CECGSTRuleLogic::kFirstPointEdit + 3));
    // The arguments are time, type and id. Id 4 belongs to the edit at offset 3 from
    // kFirstPointEdit, since labels count from 1 and edits from 0.
    QEL::VY7::Curve::CKXContainer::CKXLabel moved(200, 0xC04, 4);
    QEL::VY7::Curve::CKXContainer::CKXLabel before(171, 0xC04, 4);
    QEL::VY7::Curve::CKXContainer* container = view;
    EXPECT_EQ(view->GetHandler()->LabelChange(container, &moved, &before), 1);
    EXPECT_EQ(k->text(), QStringLiteral("200"));
    EXPECT_TRUE(page.IsModified());
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(study.rules.m_ruleEcgST.ST_K, 200);
    EXPECT_EQ(study.rules.m_ruleEcgST.ST_ST, -500);
    // Written with the rest, the count is the one the combo shows.
    EXPECT_EQ(study.rules.m_ruleEcgST.QRS_Num, 8);
}

TEST(ECGSTRulePageWindow, TooFewRWavesWarnOnceAndLeaveThePreviewEmpty) {
    RuleStudy study(kDeviceJ8Pro);
    study.AddRWaves(12, 250, 1000);
    std::vector<std::string> texts;
    // Has to be in place before OnInitPage, because the warning is raised there. It refers to the
    // local texts list and is removed straight after.
    QEL::UI::CMessageBox::SetAnswerHook([&](const QEL::UI::MessageBoxRequest& request) {
        texts.push_back(request.text);
        return QEL::UI::MessageAnswer::Ok;
    });
    CECGSTRulePage page(kDeviceJ8Pro, study.Db(), &study.rules, &study.handler, nullptr, nullptr);
    page.OnInitPage();
    QEL::UI::CMessageBox::SetAnswerHook({});
    EXPECT_EQ(texts, std::vector<std::string>{"ANALYSIS_R_WAVE_NUMBER_IS_NOT_ENOUGH"});
    // Without enough R waves the preview exists but has no curve, so code that uses the curve must
    // expect null.
    EXPECT_EQ(page.Preview()->GetCurveByID(0), nullptr);
    auto* j = qobject_cast<QLineEdit*>(page.ControlById(CECGSTRuleLogic::kFirstPointEdit + 1));
    j->setText(QStringLiteral("80"));
    // A point can still be edited when there is nothing to preview, and the edit marks the page as
    // modified as usual.
    page.OnPointEditLeft(CECGSTRuleLogic::J);
    EXPECT_TRUE(page.IsModified());
}
