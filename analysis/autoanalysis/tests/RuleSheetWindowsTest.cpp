// The rule sheets as windows, off screen: the pages a sheet shows, the
// display-page hook, the pages' own save buttons, message boxes through the
// answer hook, and the ST page's draggable points.

#include "ViewFixture.h"

#include "analysis/autoanalysis/RuleSheets.h"
#include "analysis/autoanalysis/sheets/CSTAnalysisKXHandler.h"
#include "analysis/autoanalysis/sheets/RulePageWindows.h"
#include "analysis/shell/AnalysisContext.h"
#include "curve/CKXCurveControl.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/win32/WindowFunctions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Auto;
using namespace QEL::VY7::Analysis::Auto::Sheets;
using QEL::UI::CMessageBox;
using QEL::UI::MessageAnswer;
using QEL::UI::MessageBoxRequest;

namespace {

// Drives the rule sheets as Qt windows against a study database and checks what each action leaves
// in the tables. A test creates a sheet by command number with CreateRuleSheet, reaches a page
// through PageOf, works its controls and reads the rows back with m_study.Rows. The fixture
// answers message boxes with Ok through a hook and keeps their text in m_messages, so a refused
// value shows as one more message and an unchanged row. The answer hook and the display page
// factory are not tied to a fixture object, so the destructor clears both.
class SheetWindowTest : public testing::Test {
protected:
    SheetWindowTest() {
        // 28799 s holds 959 whole epochs of 30 s (959 * 30 = 28770), which agrees with the 959 in
        // the row below and in the range message one test expects.
        Context().m_nDurationSeconds = 28799;
        m_study.Exec("DELETE FROM IniParametersTable");
        m_study.Exec("INSERT INTO IniParametersTable VALUES (0, 1, 959, 959)");
        // The lambda captures this, so the hook must not outlive the fixture.
        CMessageBox::SetAnswerHook([this](const MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return MessageAnswer::Ok;
        });
    }
    ~SheetWindowTest() override {
        CMessageBox::SetAnswerHook({});
        // One test installs a factory that writes to a local vector of its own; left in place, it
        // would reach a dead vector from the next sheet created.
        SetDisplayPageFactory({});
    }
    AnalysisContext& Context() { return m_study.Context(); }
    // Activates the page before handing it out. The result is null when the page has another type,
    // so callers check it. EXPECT is used because ASSERT cannot return from a function that yields
    // a value.
    template <typename Page>
    Page* PageOf(QEL::UI::CPropertySheet& sheet, int index) {
        EXPECT_TRUE(sheet.SetActivePage(index));
        return dynamic_cast<Page*>(sheet.GetPage(index));
    }

    ViewTest::ViewStudy m_study;
    std::vector<std::string> m_messages;
};

TEST_F(SheetWindowTest, SheetsShowTheirPagesAndNoButtonsOfTheirOwn) {
    // A command number that belongs to no sheet gives an empty pointer.
    EXPECT_FALSE(CreateRuleSheet(12345, Context(), nullptr));
    EXPECT_FALSE(IsRuleSheetCommand(12345));
    auto ecg = CreateRuleSheet(32914, Context(), nullptr);
    ASSERT_TRUE(ecg);
    // Without the display-page hook the display page is left out.
    EXPECT_EQ(ecg->GetPageCount(), 3);
    // isHidden is asked, not isVisible: the sheet was never shown, so isVisible would be false for
    // buttons nobody had hidden as well.
    for (const auto button :
         {QEL::UI::SheetButton::Ok, QEL::UI::SheetButton::Cancel, QEL::UI::SheetButton::Apply})
        EXPECT_TRUE(ecg->GetButton(button)->isHidden());
    EXPECT_EQ(ecg->objectName().toStdString(), "CECGPropertySheet");

    std::vector<DisplayPageRequest> asked;
    SetDisplayPageFactory([&asked](const DisplayPageRequest& request) -> QEL::UI::CPropertyPage* {
        asked.push_back(request);
        return new QEL::UI::CPropertyPage("DisplaySetting");
    });
    // The factory is consulted while a sheet is being created, so the sheet built earlier keeps
    // its 3 pages and this one gets 3 + 1.
    auto withDisplay = CreateRuleSheet(32914, Context(), nullptr);
    EXPECT_EQ(withDisplay->GetPageCount(), 4);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].eventType, 7);
    EXPECT_EQ(asked[0].subTypeKeyPrefix, "ECG_EVENT_SUBTYPE_");
    EXPECT_EQ(asked[0].context, &Context());
    auto sleep = CreateRuleSheet(32864, Context(), nullptr);
    EXPECT_EQ(sleep->GetPageCount(), 3);
    EXPECT_EQ(asked.back().kind, PageKind::SleepStageDisplay);
    // The device model counts too: with the factory still set, the same command now gives 2 pages
    // instead of 3.
    Context().m_strDeviceModel = "J8 Plus";
    EXPECT_EQ(CreateRuleSheet(32864, Context(), nullptr)->GetPageCount(), 2);
}

TEST_F(SheetWindowTest, OnlyThePageButtonWritesAndARefusalWritesNothing) {
    auto spo2 = CreateRuleSheet(32912, Context(), nullptr);
    ASSERT_EQ(spo2->GetPageCount(), 1);
    auto* page = PageOf<CFieldPage>(*spo2, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Edit(0)->text().toStdString(), "180");
    // Typed, then the sheet closed: nothing is written.
    page->Edit(0)->setText(QStringLiteral("200"));
    spo2->reject();
    // The row is read after the reject, so a write made on closing would show here as 200.
    EXPECT_EQ(m_study.Rows("SELECT * FROM RuleSpo2Table"), std::vector<std::string>{"180|5|4"});

    auto again = CreateRuleSheet(32912, Context(), nullptr);
    page = PageOf<CFieldPage>(*again, 0);
    // Text that merely starts with a number is refused whole: it is not stored as 12, and the edit
    // goes back to the stored 4.
    page->Edit(2)->setText(QStringLiteral("12abc"));
    page->SaveButton()->click();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(page->Edit(2)->text().toStdString(), "4");
    EXPECT_EQ(m_study.Rows("SELECT * FROM RuleSpo2Table"), std::vector<std::string>{"180|5|4"});
    // Two edits are changed and one click writes both; the middle value stays 5. The message count
    // still being 1 shows that nothing was refused this time.
    page->Edit(0)->setText(QStringLiteral("200"));
    page->Edit(2)->setText(QStringLiteral("1"));
    page->SaveButton()->click();
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_study.Rows("SELECT * FROM RuleSpo2Table"), std::vector<std::string>{"200|5|1"});
}

// Qt dialogs press their default button on Enter, which could save or close the sheet by accident.
// This test holds that off for a focused edit.
TEST_F(SheetWindowTest, EnterNeitherSavesNorClosesTheSheet) {
    auto snore = CreateRuleSheet(32911, Context(), nullptr);
    auto* page = PageOf<CFieldPage>(*snore, 0);
    ASSERT_NE(page, nullptr);
    // The window has to be shown here, because the test later reads isVisible to see whether Enter
    // closed it.
    snore->show();
    page->Edit(0)->setFocus();
    page->Edit(0)->setText(QStringLiteral("77"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(page->Edit(0), &press);
    // Runs whatever the key press may have queued, so a delayed close or save would have happened
    // before the checks.
    QApplication::processEvents();
    EXPECT_TRUE(snore->isVisible());
    EXPECT_EQ(m_study.Rows("SELECT Sensibility FROM RuleSnoreTable"), std::vector<std::string>{"50"});
    snore->reject();
    EXPECT_EQ(m_study.Rows("SELECT Sensibility FROM RuleSnoreTable"), std::vector<std::string>{"50"});
}

TEST_F(SheetWindowTest, RangeAndChannelPages) {
    auto sleep = CreateRuleSheet(32864, Context(), nullptr);
    ASSERT_EQ(sleep->GetPageCount(), 2);
    auto* range = PageOf<CAnalysisRangePage>(*sleep, 0);
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(range->WholeFile()->isChecked());
    EXPECT_FALSE(range->StartEdit()->isEnabled());
    range->EpochRange()->click();
    EXPECT_TRUE(range->StartEdit()->isEnabled());
    // Switching the radio alone stores nothing.
    EXPECT_EQ(m_study.Rows("SELECT AnalysisRangeMarker FROM IniParametersTable"),
              std::vector<std::string>{"0"});
    // 960 is one past the last epoch. Save returns false, names the allowed range in the message
    // and puts the edit back to 959.
    range->StartEdit()->setText(QStringLiteral("1"));
    range->EndEdit()->setText(QStringLiteral("960"));
    EXPECT_FALSE(range->Save());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("[ 1 , 959 ]"), std::string::npos) << m_messages[0];
    EXPECT_EQ(range->EndEdit()->text().toStdString(), "959");
    range->EndEdit()->setText(QStringLiteral("959"));
    EXPECT_TRUE(range->Save());
    // Against the fixture's row 0|1|959|959 only the first column changed, from whole file to
    // epoch range.
    EXPECT_EQ(m_study.Rows("SELECT * FROM IniParametersTable"), std::vector<std::string>{"1|1|959|959"});

    // The respiration channels as check boxes (the study's J8 Pro rows).
    auto resp = CreateRuleSheet(32910, Context(), nullptr);
    ASSERT_EQ(resp->GetPageCount(), 2);
    auto* boxes = PageOf<CRespirationChannelPage>(*resp, 1);
    ASSERT_NE(boxes, nullptr);
    ASSERT_EQ(boxes->Boxes().size(), 4u);
    // Sets each box one way or the other, so the outcome does not depend on which channels were
    // ticked before.
    for (QCheckBox* box : boxes->Boxes())
        box->setChecked(box->text() == QStringLiteral("Chest"));
    EXPECT_TRUE(boxes->Save());
    // Asks for flagged rows of event type 5 only; a single name in the answer proves that the
    // unticked channels lost their flag.
    EXPECT_EQ(
        m_study.Rows("SELECT WaveName FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = 5 AND "
                     "CurrentMainWaveFlag = '1'"),
        std::vector<std::string>{"Chest"});
}

TEST_F(SheetWindowTest, BadDataDialogsCloseOnlyAfterAWrite) {
    ViewTest::Row c3;
    // c3 keeps the default values of the row type; c4 needs its own name, number and index to be a
    // second entry in the dialog's list.
    ViewTest::Row c4;
    c4.name = "C4-M1";
    c4.number = 1025;
    c4.index = 1;
    m_study.SetChannels({c3, c4});
    auto sheet = CreateRuleSheet(32915, Context(), nullptr);
    auto* page = PageOf<CBadDataRulePage>(*sheet, 0);
    ASSERT_NE(page, nullptr);
    // Modify and delete without a row chosen say so and change nothing.
    page->OnModify();
    page->OnDelete();
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_NE(m_messages[0], m_messages[1]);

    // Empty strings open the dialog for a new rule: no channel is preselected, as the index -1
    // shows. Given a channel name, as further down, the list is locked to it.
    CBadDataChannelDlg add(page->Model(), {}, {}, {}, page);
    ASSERT_EQ(add.Channels()->count(), 2);
    EXPECT_EQ(add.Channels()->currentIndex(), -1);
    add.Channels()->setCurrentIndex(1);
    // The upper limit must lie above the lower one: 100 and 100 are refused, 100 and 99 are
    // stored.
    add.Upper()->setText(QStringLiteral("100"));
    add.Lower()->setText(QStringLiteral("100"));
    add.accept();
    EXPECT_EQ(m_messages.size(), 3u);
    // The refused accept leaves the dialog without a result, so the same object can be corrected
    // and accepted again.
    EXPECT_NE(add.result(), QDialog::Accepted);
    EXPECT_TRUE(m_study.Rows("SELECT * FROM RuleBadDataTable").empty());
    add.Lower()->setText(QStringLiteral("99"));
    add.accept();
    EXPECT_EQ(add.result(), QDialog::Accepted);
    EXPECT_EQ(m_study.Rows("SELECT * FROM RuleBadDataTable"), std::vector<std::string>{"C4-M1|100|99"});

    CBadDataChannelDlg modify(page->Model(), "C4-M1", "100", "99", page);
    EXPECT_FALSE(modify.Channels()->isEnabled());
    EXPECT_EQ(modify.Upper()->text().toStdString(), "100");
    modify.Upper()->setText(QStringLiteral("300"));
    modify.accept();
    EXPECT_EQ(modify.result(), QDialog::Accepted);
    // One row remains: the change replaces the rule of the channel and does not add a second.
    EXPECT_EQ(m_study.Rows("SELECT * FROM RuleBadDataTable"), std::vector<std::string>{"C4-M1|300|99"});
}

TEST_F(SheetWindowTest, STPageDrawsTheBeatAndTakesDraggedPoints) {
    ViewTest::Channel ecg{
        4882, 250, [](int second, int sample) { return static_cast<std::uint16_t>(second * 1000 + sample); }};
    m_study.Record(0, 30, {ecg});
    // Sixteen R waves at 500, 1500 and so on up to 15500. The test after this one shows that
    // fifteen are too few for a beat.
    for (int i = 0; i < 16; ++i)
        m_study.Exec("INSERT INTO RWaveTable VALUES (" + std::to_string(i + 1) + ", " +
                     std::to_string(500 + i * 1000) + ", 0, 0)");
    auto sheet = CreateRuleSheet(32914, Context(), nullptr);
    auto* page = PageOf<CRuleSTAnalysisPage>(*sheet, 2);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(page->HasBeat());
    EXPECT_EQ(page->Curve()->GetLabels().size(), 4u);
    EXPECT_EQ(page->PointEdit(CSTRuleModel::J)->text().toStdString(), "69");
    // What a dragged point sends to the page: the new position 100 goes into the J edit, replacing
    // 69.
    QEL::Win32::SendMessage(page->Handle(), UWM_ST_POINT_MOVED, 100, 2);
    EXPECT_EQ(page->PointEdit(CSTRuleModel::J)->text().toStdString(), "100");
    // The curve handler reports a dropped label (here K at -120 ms, beyond
    // no range check) to the page.
    const QEL::VY7::Curve::CKXContainer::CKXLabel dropped(-120, 3076, 4);
    // The handler is given no page; the curve passed to LabelChange is all it has to find the page
    // by.
    CSTAnalysisKXHandler handler;
    EXPECT_EQ(handler.LabelChange(static_cast<QEL::VY7::Curve::CKXContainer*>(page->Curve()),
                                  const_cast<QEL::VY7::Curve::CKXContainer::CKXLabel*>(&dropped), nullptr),
              1);
    EXPECT_EQ(page->PointEdit(CSTRuleModel::K)->text().toStdString(), "-120");
    // 501 is refused when the edit is left, and the last accepted value returns. setText moves no
    // focus, so the leave handler is called by hand.
    page->PointEdit(CSTRuleModel::K)->setText(QStringLiteral("501"));
    page->OnPointEditLeft(CSTRuleModel::K);
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(page->PointEdit(CSTRuleModel::K)->text().toStdString(), "-120");
    page->QrsList()->setCurrentIndex(3);
    EXPECT_TRUE(page->Save());
    // The stored row carries both moved points, 100 for J and -120 for K, and not the refused 501.
    EXPECT_EQ(m_study.Rows("SELECT * FROM RuleEcgSTTable"), std::vector<std::string>{"20|-75|100|132|-120"});
}

TEST_F(SheetWindowTest, STPageWarnsWithFifteenRWaves) {
    // One R wave fewer than in the test above. The warning comes while the sheet is opened, before
    // anything is pressed, and the page stays usable without beat or labels.
    for (int i = 0; i < 15; ++i)
        m_study.Exec("INSERT INTO RWaveTable VALUES (" + std::to_string(i + 1) + ", " +
                     std::to_string(500 + i * 1000) + ", 0, 0)");
    auto sheet = CreateRuleSheet(32914, Context(), nullptr);
    auto* page = PageOf<CRuleSTAnalysisPage>(*sheet, 2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_FALSE(page->HasBeat());
    EXPECT_TRUE(page->Curve()->GetLabels().empty());
}

} // namespace
