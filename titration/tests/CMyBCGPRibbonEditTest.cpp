/*
 * Checks the ribbon's spin edit: the pure step calculation first, then the widget driven through
 * its Qt spin box. The fixture collects the command ids the edit reports, so the tests can tell a
 * user's change from a text set by code.
 */
#include "titration/CMyBCGPRibbonEdit.h"

#include "platform/ui/CRibbonSpinEdit.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <vector>

namespace QEL::Titration::Test {
namespace {

TEST(RibbonEditSpin, ResultsStayWithinTheRange) {
    struct Case {
        float value;
        bool up;
        float expected;
    };
    // Covers a step that would pass a limit (19.8 + 0.5 is held to 20.0), a start outside the
    // range (3.0 down gives 4.0) and plain steps inside it.
    for (const Case& c : {Case{19.8F, true, 20.0F}, Case{20.0F, true, 20.0F}, Case{4.2F, false, 4.0F},
                          Case{3.0F, false, 4.0F}, Case{25.0F, true, 20.0F}, Case{10.0F, true, 10.5F},
                          Case{10.0F, false, 9.5F}})
        EXPECT_FLOAT_EQ(CMyBCGPRibbonEdit::SpinResult(c.value, c.up, 4.0F, 20.0F, 0.5F), c.expected)
            << c.value << (c.up ? " up" : " down");
}

class RibbonEdit : public ::testing::Test {
protected:
    QWidget m_parent;
    std::vector<unsigned> m_commands;
    // Declared after the parent and the command list, so it is destroyed before both; its callback
    // writes into that list.
    CMyBCGPRibbonEdit m_edit{4010, 70,        L"EPAP",
                             0,    &m_parent, [this](unsigned id) { m_commands.push_back(id); }};
};

TEST_F(RibbonEdit, SpinningIsHeldToTheRangeAndNotifiesTheCommand) {
    m_edit.EnableSpinButtons(4.0F, 20.0F, 0.5F);
    EXPECT_TRUE(m_edit.HasSpinButtons());
    m_edit.SetEditText(L"19.8");
    m_edit.GetSpinEdit()->stepBy(1);
    EXPECT_EQ(m_edit.GetEditText(), L"20.0");
    m_edit.GetSpinEdit()->stepBy(1);
    EXPECT_EQ(m_edit.GetEditText(), L"20.0");
    m_edit.SetEditText(L"4.2");
    m_edit.GetSpinEdit()->stepBy(-1);
    EXPECT_EQ(m_edit.GetEditText(), L"4.0");
    // Three steps give two commands: the step at 20.0 changes nothing, and SetEditText does not
    // notify.
    EXPECT_EQ(m_commands, (std::vector<unsigned>{4010, 4010}));
}

TEST_F(RibbonEdit, AStepAboveOneWritesWholeNumbers) {
    m_edit.EnableSpinButtons(0.0F, 60.0F, 5.0F);
    m_edit.SetEditText(L"30");
    m_edit.GetSpinEdit()->stepBy(1);
    EXPECT_EQ(m_edit.GetEditText(), L"35");
}

TEST_F(RibbonEdit, TypingChangesNothing) {
    m_edit.EnableSpinButtons(4.0F, 20.0F, 0.5F);
    m_edit.SetEditText(L"6.0");
    QTest::keyClicks(m_edit.GetSpinEdit(), QStringLiteral("123"));
    // Backspace is tried as well as digits, since deleting would also alter the text.
    QTest::keyClick(m_edit.GetSpinEdit(), Qt::Key_Backspace);
    EXPECT_EQ(m_edit.GetEditText(), L"6.0");
    EXPECT_TRUE(m_commands.empty());
}

TEST_F(RibbonEdit, CopiesOfTheSameCommandShowTheSameText) {
    // Shares the command id 4010 with m_edit, which is what links their texts; the edit with 4011
    // must stay unaffected.
    CMyBCGPRibbonEdit copy(4010, 70, L"EPAP", 0, &m_parent);
    CMyBCGPRibbonEdit other(4011, 70, L"IPAP", 0, &m_parent);
    m_edit.SetEditText(L"7.5");
    EXPECT_EQ(copy.GetEditText(), L"7.5");
    EXPECT_NE(other.GetEditText(), L"7.5");
    const int changes = m_edit.GetChangeCount();
    const int copyChanges = copy.GetChangeCount();
    m_edit.SetEditText(L"7.5");
    EXPECT_EQ(m_edit.GetChangeCount(), changes) << "the same text is no change";
    EXPECT_EQ(copy.GetChangeCount(), copyChanges);
    m_edit.SetTextAlign(1);
    EXPECT_EQ(m_edit.GetTextAlign(), 1);
    EXPECT_TRUE(m_edit.GetSpinEdit()->alignment() & Qt::AlignHCenter);
}

} // namespace
} // namespace QEL::Titration::Test
