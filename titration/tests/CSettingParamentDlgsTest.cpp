// The further-settings dialog off screen: its lists, the ramp list, OK and Cancel.

#include "titration/CQelVtlt.h"
#include "titration/CSettingParamentDlgs.h"

#include "VtltModelFixture.h"
#include "platform/win32/CQueueMessageLoop.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

namespace QEL::Titration::Test {
namespace {

// Counts OnSaveSetup, the call by which a setup leaves the model, and ignores the other events, so
// a test can tell "sent" from "not sent" with no ventilator attached.
class CSaveCounter : public CIVtltListener {
public:
    void OnGetSetup() override {}
    void OnSetSetup() override {}
    void OnStandby() override {}
    void OnDisconnected() override {}
    void OnGetRealTimingData(const QEL::Vtlt::Device::VtltRealtimeData*,
                             const QEL::Win32::SYSTEMTIME&) override {}
    void OnSaveSetup(int, int) override { ++saves; }
    int saves = 0;
};

// The loop and the listener are declared before m_vtlt because its initializer uses both; members
// are built in this order and destroyed in reverse.
class SettingsDlg : public ::testing::Test {
protected:
    QEL::Win32::CQueueMessageLoop m_loop;
    CSaveCounter m_listener;
    CQelVtlt m_vtlt{&m_listener, m_loop};
};

TEST_F(SettingsDlg, ListsPerGenerationInRowsOfTwo) {
    Load(m_vtlt.Model(), G2Blocks(), 2, L"E1");
    CSettingParamentDlgs g2(&m_vtlt);
    g2.Build();
    EXPECT_EQ(g2.ListCount(), 10);
    EXPECT_EQ(g2.List(22)->geometry().top(), 28);
    // Rows lie 45 pixels apart, so ten lists, two to a row, put the fifth row at 45 * 4 + 28 =
    // 208.
    EXPECT_EQ(g2.List(31)->geometry().top(), 45 * 4 + 28) << "five rows";

    Load(m_vtlt.Model(), G1Blocks(4, 7), 1, L"A1");
    CSettingParamentDlgs g1(&m_vtlt);
    g1.Build();
    EXPECT_EQ(g1.ListCount(), 9);
    // List gives null for a parameter that has no list in the loaded generation, so a caller must
    // check before using it.
    EXPECT_EQ(g1.List(6), nullptr);
    EXPECT_EQ(g1.List(30), nullptr);
    EXPECT_NE(g1.List(38), nullptr);
}

TEST_F(SettingsDlg, RampListRebuildsToTheMaxRamp) {
    Load(m_vtlt.Model(), G2Blocks(), 2, L"E1");
    m_vtlt.SetValue(4, L"20");
    CSettingParamentDlgs dlg(&m_vtlt);
    dlg.Build();
    QComboBox* ramp = dlg.List(22);
    // Build ends the list at the current 10, although parameter 4 already holds 20.
    EXPECT_EQ(ramp->count(), 3);
    EXPECT_EQ(ramp->currentText(), QStringLiteral("10"));
    // The rebuild steps by 5 up to the maximum, giving 0, 5, 10, 15 and 20, and must keep 10
    // selected.
    dlg.RebuildRampList();
    EXPECT_EQ(ramp->count(), 5);
    EXPECT_EQ(ramp->itemText(4), QStringLiteral("20"));
    EXPECT_EQ(ramp->currentText(), QStringLiteral("10"));
}

TEST_F(SettingsDlg, OkSendsAChoiceAndCancelForgetsIt) {
    Load(m_vtlt.Model(), G1Blocks(4, 7), 1, L"A1");
    {
        CSettingParamentDlgs dlg(&m_vtlt);
        dlg.Build();
        dlg.OkButton()->click();
        EXPECT_EQ(m_listener.saves, 0) << "nothing chosen, nothing sent";
    }
    {
        CSettingParamentDlgs dlg(&m_vtlt);
        dlg.Build();
        QComboBox* autoOn = dlg.List(24);
        // Qt sends activated for a user's choice, not for setCurrentIndex, so the test emits the
        // signal itself.
        autoOn->setCurrentIndex(1);
        Q_EMIT autoOn->activated(1);
        // The choice reaches the model at once, before OK. It is marked as pending in a 64-bit
        // mask with one bit per parameter index, here bit 24.
        EXPECT_EQ(std::wstring(m_vtlt.GetParaValue(24)), L"OFF");
        EXPECT_EQ(m_vtlt.GetSetupFlag(), std::uint64_t{1} << 24);
        dlg.CancelButton()->click();
    }
    // Cancel has to undo both effects, the changed value and its pending bit.
    EXPECT_EQ(std::wstring(m_vtlt.GetParaValue(24)), L"ON");
    EXPECT_EQ(m_vtlt.GetSetupFlag(), 0U);
    EXPECT_EQ(m_listener.saves, 0);
    {
        CSettingParamentDlgs dlg(&m_vtlt);
        dlg.Build();
        dlg.List(24)->setCurrentIndex(1);
        Q_EMIT dlg.List(24)->activated(1);
        dlg.OkButton()->click();
        EXPECT_EQ(m_listener.saves, 1);
        // OFF is held as a cleared bit 0 in element 7 of the setup.
        EXPECT_EQ(m_vtlt.Model().Setup()[7] & 1, 0);
    }
}

} // namespace
} // namespace QEL::Titration::Test
