/*
 * Drives the patient information dialog through its real controls and checks three results: the
 * start time and duration worked out from the recording times, the byte limit on the name, and how
 * a given patient is shown. The helpers find a line edit by its PatientField and convert between
 * UTF-8 and Qt strings. The name limit depends on the ANSI code page set in CEncoding, so the
 * fixture saves it before each test and puts it back afterwards.
 */
#include "SuiteCommonFixture.h"

#include "foundation/uitoolkit/CEncoding.h"
#include "platform/ui/CBalloonTip.h"
#include "suitecommon/dialogs/CRQPatientInfoDlg.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

using namespace QEL::VY7::Common;
using QEL::VY7::Entity::Patient;

namespace {

class CRQPatientInfoDlgTest : public Test::SuiteCommonFixture {
protected:
    void SetUp() override {
        SuiteCommonFixture::SetUp();
        m_codePage = QEL::Util::CEncoding::GetAnsiCodePage();
    }
    void TearDown() override {
        QEL::Util::CEncoding::SetAnsiCodePage(m_codePage);
        SuiteCommonFixture::TearDown();
    }
    // The cast gives null for a field whose control is not a QLineEdit, so only line edit fields
    // may be passed here and to Text().
    static void SetText(CRQPatientInfoDlg& dialog, PatientField field, const std::string& text) {
        qobject_cast<QLineEdit*>(dialog.GetFieldControl(field))->setText(QString::fromStdString(text));
    }
    static std::string Text(CRQPatientInfoDlg& dialog, PatientField field) {
        return qobject_cast<QLineEdit*>(dialog.GetFieldControl(field))->text().toStdString();
    }

    std::string m_codePage;
};

TEST_F(CRQPatientInfoDlgTest, OkGivesTheStartTimeAndDurationOfTheRecordingTimes) {
    CRQPatientInfoDlg dialog;
    dialog.show();
    SetText(dialog, PatientField::SD, "7");
    SetText(dialog, PatientField::Name, "Ada");
    dialog.GetRecordDate()->setDate(QDate(2024, 3, 9));
    dialog.GetBeginTime()->setTime(QTime(23, 15));
    // The end is earlier on the clock than the start, so the recording runs past midnight: 45
    // minutes up to 24:00 plus 6 h 45 min make 7 h 30 min, which is 27000 seconds.
    dialog.GetEndTime()->setTime(QTime(6, 45));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPatient().Duration, 27000u);
    EXPECT_EQ(dialog.GetPatient().StartTime,
              QEL::VY7::Entity::StudyDateTime::FromParts(2024, 3, 9, 23, 15, 0));
}

TEST_F(CRQPatientInfoDlgTest, TenTwoByteCharactersFitTheNameElevenGetTheBalloon) {
    ASSERT_EQ(QEL::Util::CEncoding::SetAnsiCodePage("GBK"), 1);
    CRQPatientInfoDlg dialog;
    dialog.show();
    SetText(dialog, PatientField::SD, "7");
    // GBK stores this character in two bytes: ten of them are 20 bytes and just fit, eleven are 22
    // and do not.
    SetText(dialog, PatientField::Name, QString(10, QChar(0x5F20)).toStdString());
    EXPECT_EQ(dialog.Check(), 1);
    SetText(dialog, PatientField::Name, QString(11, QChar(0x5F20)).toStdString());
    // The box counts characters and takes all eleven, so only Check() can catch the excess bytes.
    EXPECT_EQ(QString::fromStdString(Text(dialog, PatientField::Name)).size(), 11)
        << "the box holds 20 characters";
    EXPECT_EQ(dialog.Check(), 0);
    EXPECT_NE(dialog.GetErrorTip().GetShownText().find("1 to 20 bytes"), std::string::npos);
}

TEST_F(CRQPatientInfoDlgTest, FilledPatientShowsMeasuresWithoutATrailingZero) {
    Patient p = SamplePatient("Ada", "{G}");
    p.Age = -1;
    p.Weight = -1.0f;
    p.Diagnosis = "4051";
    CRQPatientInfoDlg dialog(&p);
    EXPECT_EQ(Text(dialog, PatientField::Height), "170");
    EXPECT_EQ(Text(dialog, PatientField::Weight), "") << "a value not given leaves the box as it was";
    EXPECT_EQ(Text(dialog, PatientField::WakeupSBP), "121");
    EXPECT_EQ(Text(dialog, PatientField::Age), "");
    EXPECT_EQ(Text(dialog, PatientField::PostCode), "4051");
    EXPECT_EQ(Text(dialog, PatientField::SD), "SN-42");
}

} // namespace
