/*
 * Runs the patient entry dialog as a user would: tests fill its boxes, press its buttons and look
 * at the resulting record, balloon or stored settings. Boxes are addressed by PatientField through
 * GetFieldControl(), buttons by object name. Accepting the dialog depends on its check: a failing
 * field shows an error balloon and leaves the window open, while a passing form fills the patient,
 * the GUID and the data folder. Several tests replace the free-space reader so that the figures do
 * not depend on the machine's disk.
 */
#include "SuiteCommonFixture.h"

#include "platform/ui/CBalloonTip.h"
#include "studystore/CConfigDao.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/CAppConfig.h"
#include "suitecommon/dialogs/CPatientFindDlg.h"
#include "suitecommon/dialogs/CPatientFindGridCtrl.h"
#include "suitecommon/dialogs/CPatientInfoDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QApplication>

using namespace QEL::VY7::Common;
using QEL::VY7::Entity::Patient;
namespace fs = std::filesystem;

namespace {

class CPatientInfoDlgTest : public Test::SuiteCommonFixture {
protected:
    // setText() does not emit editingFinished, so anything the dialog does when a box is left must
    // be triggered separately. The assertion leaves only this helper; the calling test carries on.
    static void SetText(CPatientInfoDlg& dialog, PatientField field, const std::string& text) {
        auto* edit = qobject_cast<QLineEdit*>(dialog.GetFieldControl(field));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromStdString(text));
    }
    // An empty result means either an empty box or a control that is not a line edit. The tests
    // therefore read the remark through ReadForm() and the protocol through its combo box.
    static std::string Text(CPatientInfoDlg& dialog, PatientField field) {
        auto* edit = qobject_cast<QLineEdit*>(dialog.GetFieldControl(field));
        return edit ? edit->text().toStdString() : std::string();
    }
    static void PressOk(CPatientInfoDlg& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    }
    // Builds a reader that reports the given megabytes as bytes and returns 1 for success.
    // Shifting by 20 multiplies by 1048576, so 4096 becomes 4294967296, which no longer fits in 32
    // bits.
    static CPatientInfoChecker::FreeSpaceReader Space(std::uint64_t mb) {
        return [mb](const fs::path&, std::uint64_t& bytes) {
            bytes = mb << 20;
            return 1;
        };
    }
};

TEST_F(CPatientInfoDlgTest, NewDialogAcceptsAtOnceWithANameAndGivesAgeSixty) {
    CPatientInfoDlg dialog(0);
    dialog.SetDataDir(DataDir().string());
    dialog.SetMinDiskFreeSpace(1024);
    dialog.SetFreeSpaceReader(Space(4096));
    dialog.show();
    // A new dialog starts with age 60 and a birth date exactly 60 years before today, so the name
    // is the only thing this test has to type.
    EXPECT_EQ(Text(dialog, PatientField::Age), "60");
    EXPECT_EQ(dialog.findChild<QDateEdit*>(QStringLiteral("birthDate"))->date(),
              QDate::currentDate().addYears(-60));
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("freeSpace"))->text(), QStringLiteral("4096"));
    SetText(dialog, PatientField::Name, "Ada Lovelace");
    PressOk(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPatient().Age, 60);
    EXPECT_EQ(dialog.GetDataDir(), DataDir().string());
    // 38 characters are 32 hex digits, 4 hyphens and the 2 braces.
    EXPECT_EQ(dialog.GetGUID().size(), 38u);
    std::vector<std::string> folders;
    ASSERT_EQ(CAppConfig().LoadPatientDataDir(folders), 1);
    EXPECT_EQ(folders.front(), DataDir().string()) << "OK remembers the data folder";
}

TEST_F(CPatientInfoDlgTest, FailingFieldGetsItsBalloonAtTheBoxAndTheDialogStaysOpen) {
    CPatientInfoDlg dialog(0);
    dialog.SetDataDir(DataDir().string());
    dialog.show();
    SetText(dialog, PatientField::Name, "Ada");
    // 29.9 is well formed but just under the lower limit of 30, so the range refuses it and not
    // the pattern.
    SetText(dialog, PatientField::Height, "29.9");
    PressOk(dialog);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible());
    const QEL::UI::CBalloonTip& tip = dialog.GetErrorTip();
    ASSERT_TRUE(tip.IsShown());
    EXPECT_EQ(tip.GetShownText(),
              "<h3>Height</h3><br><hr color=blue><br>Height in cm, 30 to 300, such as 170 or 170.5.");
    QWidget* height = dialog.GetFieldControl(PatientField::Height);
    // The balloon is a window of its own, so the centre of the box is converted to screen
    // coordinates before the two are compared. The balloon may open above or below the box, hence
    // either its top or its bottom edge may touch the centre.
    const QPoint centre = height->mapToGlobal(height->rect().center());
    const QRect balloon = tip.GetWindow()->geometry();
    EXPECT_TRUE(balloon.top() == centre.y() || balloon.bottom() == centre.y())
        << "the stem points at the box";
    EXPECT_TRUE(balloon.left() <= centre.x() && centre.x() <= balloon.right());
}

TEST_F(CPatientInfoDlgTest, FreeSpaceBelowTheMinimumIsRefusedAtThePathBox) {
    CPatientInfoDlg dialog(0);
    dialog.SetDataDir(DataDir().string());
    dialog.SetMinDiskFreeSpace(1024);
    // One megabyte short of the minimum. Check() is called directly, so the dialog need not be
    // shown, and it returns 0 for a refused form.
    dialog.SetFreeSpaceReader(Space(1023));
    SetText(dialog, PatientField::Name, "Ada");
    EXPECT_EQ(dialog.Check(), 0);
    EXPECT_NE(dialog.GetErrorTip().GetShownText().find("Free Space"), std::string::npos);
}

TEST_F(CPatientInfoDlgTest, BmiIsShownWhenHeightOrWeightIsLeft) {
    CPatientInfoDlg dialog(0);
    SetText(dialog, PatientField::Height, "170");
    SetText(dialog, PatientField::Weight, "70");
    // Emitted by hand because setText() does not signal that the box was left. The result is 70 *
    // 10000 / (170 * 170) = 24.2214..., shown with three decimals.
    Q_EMIT qobject_cast<QLineEdit*>(dialog.GetFieldControl(PatientField::Weight))->editingFinished();
    EXPECT_EQ(Text(dialog, PatientField::BMI), "24.221");
    EXPECT_FALSE(dialog.GetFieldControl(PatientField::BMI)->isEnabled());
}

TEST_F(CPatientInfoDlgTest, EditModeHidesProtocolAndWatchKeeperAndKeepsThemThroughOk) {
    const Patient stored = SamplePatient("Grace Hopper", "{11111111-2222-3333-4444-555555555555}");
    AddPatients({stored});
    CPatientInfoDlg dialog(CPatientInfoDlg::kModeEdit, &stored);
    dialog.SetDataDir(DataDir().string());
    // isVisible() is false for every child of a window that is not shown, so without this call the
    // two hidden-box expectations would prove nothing. The visible remark box confirms that the
    // window is up.
    dialog.show();
    EXPECT_FALSE(dialog.GetFieldControl(PatientField::Protocol)->isVisible());
    EXPECT_FALSE(dialog.GetFieldControl(PatientField::WatchKeeper)->isVisible());
    EXPECT_TRUE(dialog.GetFieldControl(PatientField::Remark)->isVisible());
    EXPECT_EQ(Text(dialog, PatientField::Height), "170");
    EXPECT_EQ(Text(dialog, PatientField::WaistLine), "88.5");
    PressOk(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);

    // The program copies the fields back and updates the system database.
    Patient edited = stored;
    // The protocol and watch keeper have no visible box in this mode, yet the result must still
    // carry them. If it returned them empty, the update below would overwrite the stored values
    // with blanks.
    const Patient& result = dialog.GetPatient();
    edited.Name = result.Name;
    edited.Age = result.Age;
    edited.Height = result.Height;
    edited.Remark = result.Remark;
    edited.ProtocolName = result.ProtocolName;
    edited.WatchKeeper = result.WatchKeeper;
    QEL::VY7::DAL::CPatientDao dao(SysDB());
    ASSERT_EQ(dao.UpdatePatient(edited), 1);
    std::vector<Patient> rows;
    ASSERT_EQ(dao.GetAllPatient(rows), 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ProtocolName, "PSG full night");
    EXPECT_EQ(rows[0].WatchKeeper, "R. Ito");
    EXPECT_EQ(rows[0].Age, 63);
}

TEST_F(CPatientInfoDlgTest, FoundPatientIsShownWholeAndTheRulesStillApply) {
    // 49 characters is one more than the name rule allows. Loading must not shorten it silently;
    // the refusal comes later, from Check().
    Patient found = SamplePatient(std::string(49, 'N'), "{G}");
    found.Age = -1; // stored as "not given"
    found.ProtocolName = "Zeta";
    CPatientInfoDlg dialog(0);
    dialog.SetProtocols({"Beta", "Alpha"});
    dialog.SetDataDir(DataDir().string());
    dialog.FillControl(&found);
    EXPECT_EQ(Text(dialog, PatientField::Name).size(), 49u) << "not cut by the box's limit";
    EXPECT_EQ(Text(dialog, PatientField::Age), "") << "'not given' shows as an empty box";
    // "Zeta" is not among the protocols offered, but a found patient's protocol must still be
    // shown and handed back.
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.GetFieldControl(PatientField::Protocol))->currentText(),
              QStringLiteral("Zeta"));
    EXPECT_EQ(dialog.Check(), 0);
    EXPECT_NE(dialog.GetErrorTip().GetShownText().find("1 to 48"), std::string::npos);
    // With the name shortened the same form passes. The empty age box is read back as -1, so "not
    // given" survives the round trip.
    SetText(dialog, PatientField::Name, "Short");
    EXPECT_EQ(dialog.Check(), 1);
    EXPECT_EQ(dialog.GetPatient().Age, -1);
    EXPECT_EQ(dialog.GetPatient().ProtocolName, "Zeta");
}

TEST_F(CPatientInfoDlgTest, FindCopiesTheChosenPatientButOkStillMakesANewGuid) {
    const Patient stored = SamplePatient("Grace Hopper", "{11111111-2222-3333-4444-555555555555}");
    AddPatients({stored});
    CPatientInfoDlg dialog(0);
    dialog.SetDataDir(DataDir().string());
    dialog.show();
    bool chosen = false;
    // Queued before the click because the search dialog runs its own event loop inside it. The
    // timer fires in that loop, picks row 0 and presses OK, which lets the click return. The flag
    // shows that the dialog was really found.
    QTimer::singleShot(0, &dialog, [&chosen] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* find = qobject_cast<CPatientFindDlg*>(window); find && find->isVisible()) {
                find->GetGrid().SetCurrentRow(0);
                find->OnBnClickedOk();
                chosen = true;
            }
        }
    });
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("findButton")), Qt::LeftButton);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(Text(dialog, PatientField::Name), "Grace Hopper");
    EXPECT_EQ(Text(dialog, PatientField::Height), "170");
    EXPECT_EQ(Text(dialog, PatientField::Phone), "555-0142");
    PressOk(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // The personal data is copied from the found patient, but the GUID is not.
    EXPECT_NE(dialog.GetGUID(), stored.GUID);
}

TEST_F(CPatientInfoDlgTest, TypingStopsAtTheLimitAndAtCharactersTheBoxRefuses) {
    CPatientInfoDlg dialog(0);
    dialog.show();
    auto* height = qobject_cast<QLineEdit*>(dialog.GetFieldControl(PatientField::Height));
    height->setFocus();
    // Traced key by key: 1 and 7 are taken, a is refused, 0 . 5 5 bring the text to six
    // characters, x is refused and the last 5 no longer fits.
    QTest::keyClicks(height, QStringLiteral("17a0.55x5"));
    EXPECT_EQ(height->text(), QStringLiteral("170.55")) << "six characters of digits and the point";
    auto* age = qobject_cast<QLineEdit*>(dialog.GetFieldControl(PatientField::Age));
    // The box already holds the default 60, which would leave room for only one more digit.
    age->clear();
    QTest::keyClicks(age, QStringLiteral("1234"));
    EXPECT_EQ(age->text(), QStringLiteral("123"));
    QWidget* remark = dialog.GetFieldControl(PatientField::Remark);
    remark->setFocus();
    QTest::keyClicks(remark, QString(260, QLatin1Char('r')));
    EXPECT_EQ(dialog.ReadForm().remark.size(), 256u) << "the remark box stops at 256 characters";
}

TEST_F(CPatientInfoDlgTest, ClearEmptiesTheTextsAndKeepsSexBirthAndPath) {
    const Patient stored = SamplePatient("Grace", "{G}");
    // Passing a patient in mode 0 fills the boxes, so that the clear button has something to
    // remove.
    CPatientInfoDlg dialog(0, &stored);
    dialog.SetDataDir(DataDir().string());
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("clearButton")), Qt::LeftButton);
    for (PatientField field : {PatientField::Name, PatientField::Age, PatientField::Height, PatientField::BMI,
                               PatientField::WatchKeeper})
        EXPECT_EQ(Text(dialog, field), "") << static_cast<int>(field);
    EXPECT_EQ(dialog.ReadForm().remark, "");
    EXPECT_FALSE(dialog.ReadForm().male);
    EXPECT_EQ(dialog.ReadForm().birth, stored.Birth);
    EXPECT_EQ(dialog.ReadForm().dataDir, DataDir().string());
}

TEST_F(CPatientInfoDlgTest, PromptBoxSwitchesTheFieldHelpAndIsRemembered) {
    {
        CPatientInfoDlg dialog(0);
        dialog.show();
        EXPECT_EQ(dialog.GetPromptTip().GetToolCount(), 17);
        auto* prompt = dialog.findChild<QCheckBox*>(QStringLiteral("promptBox"));
        EXPECT_TRUE(prompt->isChecked()) << "ticked while nothing is stored";
        // A check box reacts only on its indicator and label. The click aims 4 pixels from the
        // left edge because the centre of a stretched box can lie beyond the label.
        QTest::mouseClick(prompt, Qt::LeftButton, {}, QPoint(4, prompt->height() / 2));
        EXPECT_FALSE(dialog.GetPromptTip().AreToolsEnabled());
    }
    std::string stored;
    QEL::VY7::DAL::CConfigDao config(SysDB());
    ASSERT_EQ(config.GetConfig("PatientInfoDlgPrompt", stored), 1);
    EXPECT_EQ(stored, "0");
    // A new dialog must pick up the stored "0", whereas with nothing stored the box starts ticked.
    CPatientInfoDlg again(0);
    EXPECT_FALSE(again.findChild<QCheckBox*>(QStringLiteral("promptBox"))->isChecked());
}

} // namespace
