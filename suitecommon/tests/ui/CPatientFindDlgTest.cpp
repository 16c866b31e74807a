/*
 * Drives the patient search dialog with simulated mouse clicks and checks which stored patient it
 * hands back. Tests that need rows store them through the fixture before constructing the dialog,
 * then reach the cells through the grid's table widget. They judge the outcome by the dialog's
 * result, its selected patient, the messages the fixture collected or the stored window rectangle.
 * The last test opens no window and checks the layout arithmetic alone.
 */
#include "SuiteCommonFixture.h"

#include "suitecommon/CAppConfig.h"
#include "suitecommon/dialogs/CPatientFindDlg.h"
#include "suitecommon/dialogs/CPatientFindGridCtrl.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace QEL::VY7::Common;
using QEL::VY7::Entity::Patient;

namespace {

class CPatientFindDlgTest : public Test::SuiteCommonFixture {
protected:
    void AddThree() {
        // The insertion order Zoe, Adam, Mia is not alphabetical, so sorting really moves rows.
        // Mia's age of 0 supplies the dash that the filter test expects.
        Patient zoe = SamplePatient("Zoe", "{A0000000-0000-0000-0000-000000000001}");
        Patient adam = SamplePatient("Adam", "{A0000000-0000-0000-0000-000000000002}");
        Patient mia = SamplePatient("Mia", "{A0000000-0000-0000-0000-000000000003}");
        adam.Gender = 1;
        mia.Age = 0;
        AddPatients({zoe, adam, mia});
    }
    static QTableWidget* Table(CPatientFindDlg& dialog) { return dialog.GetGrid().GetTable(); }
    static void Click(CPatientFindDlg& dialog, int row) {
        QTableWidget* table = Table(dialog);
        // visualItemRect() answers in viewport coordinates, so the click has to go to the viewport
        // and not to the table itself. The row counts as currently sorted.
        const QRect cell = table->visualItemRect(table->item(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Hidden rows are searched too, which is how the filter test can look up Zoe after she is
    // filtered out. Returns -1 when no row has the name.
    static int RowNamed(CPatientFindDlg& dialog, const std::string& name) {
        for (int row = 0; row < dialog.GetGrid().GetRowCount(); ++row) {
            if (dialog.GetGrid().GetText(row, 0) == name)
                return row;
        }
        return -1;
    }
};

TEST_F(CPatientFindDlgTest, OkReturnsThePatientOfTheClickedRowAfterSorting) {
    AddThree();
    CPatientFindDlg dialog;
    dialog.show();
    ASSERT_EQ(dialog.GetGrid().GetRowCount(), 3);
    EXPECT_EQ(Table(dialog)->columnCount(), 23);
    dialog.GetGrid().Sort(0, Qt::AscendingOrder); // Adam, Mia, Zoe
    // After the sort row 2 is Zoe, who was added first. A dialog that used the row number as an
    // index into the insertion order would return Mia.
    Click(dialog, 2);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetSelectedPatient().Name, "Zoe");
    EXPECT_EQ(dialog.GetSelectedPatient().GUID, "{A0000000-0000-0000-0000-000000000001}");
}

TEST_F(CPatientFindDlgTest, DoubleClickAfterFilteringReturnsThatRowsPatient) {
    AddThree();
    CPatientFindDlg dialog;
    dialog.show();
    dialog.GetGrid().SetFilter(0, "i"); // Mia only (case-insensitive)
    EXPECT_TRUE(dialog.GetGrid().IsRowHidden(RowNamed(dialog, "Zoe")));
    const int mia = RowNamed(dialog, "Mia");
    const QRect cell = Table(dialog)->visualItemRect(Table(dialog)->item(mia, 3));
    QTest::mouseClick(Table(dialog)->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(Table(dialog)->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetSelectedPatient().Name, "Mia");
    EXPECT_EQ(dialog.GetGrid().GetText(mia, 4), "-") << "an age not given shows as a dash";
    auto* filter = dialog.GetGrid().findChild<QLineEdit*>(QStringLiteral("filter1"));
    EXPECT_EQ(filter->placeholderText(), QStringLiteral("<all>"));
}

TEST_F(CPatientFindDlgTest, OkWithoutAChosenRowAsksForOneAndStaysOpen) {
    CPatientFindDlg dialog; // empty patient table
    dialog.show();
    EXPECT_EQ(dialog.GetGrid().GetRowCount(), 0);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "Select a patient in the list first.");
    EXPECT_EQ(m_messages[0].icon, QEL::UI::MessageIcon::Warning);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(CPatientFindDlgTest, WindowReopensAtItsStoredRectangleAfterCancel) {
    {
        // The inner scope destroys the first dialog, so the second one can only get the rectangle
        // from storage.
        CPatientFindDlg dialog;
        dialog.show();
        dialog.setGeometry(120, 90, 640, 420);
        dialog.reject();
    }
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(CAppConfig().LoadPatientFindDlgPos(left, top, width, height), 1);
    EXPECT_EQ(QRect(left, top, width, height), QRect(120, 90, 640, 420));
    CPatientFindDlg again;
    EXPECT_EQ(again.geometry(), QRect(120, 90, 640, 420));
}

TEST(CPatientFindLayoutTest, ButtonsSitUnderTheGridAroundTheMiddle) {
    // Both halves round down: 375 / 2 gives 187 and 637 / 2 gives 318. The buttons end at 469 + 23
    // = 492, 8 above the bottom edge, and the grid ends 8 above the buttons, at 461.
    const CPatientFindDlg::Layout layout = CPatientFindDlg::ComputeLayout(QSize(600, 500), QSize(75, 23));
    EXPECT_EQ(layout.ok, QRect(187, 469, 75, 23));     // (600 - 225) >> 1
    EXPECT_EQ(layout.cancel, QRect(318, 469, 75, 23)); // (600 + 37) / 2
    EXPECT_EQ(layout.grid, QRect(0, 0, 600, 461));
}

} // namespace
