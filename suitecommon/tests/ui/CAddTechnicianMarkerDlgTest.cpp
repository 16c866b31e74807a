/*
 * Checks the small dialog that asks for the text of a user-defined marker. The trimming rule is
 * tested first on its own, then through the dialog, where the keys typed into the edit pass
 * through OK before GetText returns them. A blank entry brings a warning, which the fixture
 * records in m_messages, and leaves the dialog open.
 */
#include "SuiteCommonFixture.h"

#include "suitecommon/dialogs/CAddTechnicianMarkerDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace QEL::VY7::Common;

namespace {

class CAddTechnicianMarkerDlgTest : public Test::SuiteCommonFixture {};

} // namespace

TEST(CMarkerTextRuleTest, EntriesAreTrimmedAndBlanksRefused) {
    struct Case {
        const char* entry;
        const char* stored; // empty: refused
    } cases[] = {{"", ""}, {"   ", ""}, {"\t \t", ""}, {"  Snore test ", "Snore test"}, {"Cough", "Cough"}};
    for (const Case& c : cases)
        EXPECT_EQ(CMarkerTextRule::Accept(c.entry), c.stored) << '"' << c.entry << '"';
}

TEST_F(CAddTechnicianMarkerDlgTest, OkStoresTheTrimmedEntryAndRefusesBlanks) {
    CAddTechnicianMarkerDlg dialog;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "User-Defined Marker");
    EXPECT_EQ(dialog.GetOkButton()->text().toStdString(), "OK");
    dialog.show();
    // Typed blanks fill the edit, so this shows that OK judges the trimmed text and not merely
    // whether the edit is empty.
    QTest::keyClicks(dialog.GetEdit(), QStringLiteral("   "));
    dialog.GetOkButton()->click();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, QEL::LANGPACK::Tr("ANALYSIS_TECHNICIAN_MARKER_CAN_NOT_BE_EMPTY"));
    EXPECT_EQ(m_messages[0].icon, QEL::UI::MessageIcon::Warning);
    EXPECT_TRUE(dialog.isVisible());
    // The refused entry must not be stored, or a caller could pick up blanks after the dialog is
    // closed.
    EXPECT_TRUE(dialog.GetText().empty());

    dialog.GetEdit()->clear();
    QTest::keyClicks(dialog.GetEdit(), QStringLiteral("  Leg cramp "));
    dialog.GetOkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetText(), "Leg cramp");
}

TEST_F(CAddTechnicianMarkerDlgTest, PastedTextIsCutToFortyCharacters) {
    CAddTechnicianMarkerDlg dialog;
    dialog.show();
    // What a paste does: one insertion of the whole clipboard text.
    dialog.GetEdit()->insert(QString(50, QLatin1Char('x')) + QStringLiteral("yz"));
    // The 52 characters are cut at 40, so the closing "yz" is lost with ten of the x, and further
    // typing adds nothing.
    EXPECT_EQ(dialog.GetEdit()->text(), QString(40, QLatin1Char('x')));
    QTest::keyClicks(dialog.GetEdit(), QStringLiteral("more"));
    EXPECT_EQ(dialog.GetEdit()->text().size(), 40);
    dialog.GetOkButton()->click();
    EXPECT_EQ(dialog.GetText(), std::string(40, 'x'));
}

TEST_F(CAddTechnicianMarkerDlgTest, CancelKeepsNoText) {
    CAddTechnicianMarkerDlg dialog;
    dialog.show();
    QTest::keyClicks(dialog.GetEdit(), QStringLiteral("Snore"));
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Text that was typed but not confirmed stays in the edit; GetText gives what OK stored, which
    // is nothing here.
    EXPECT_TRUE(dialog.GetText().empty());
}
