// The panel's and the further-settings dialog's logic on a model filled from
// fixed blocks, without a window and without a ventilator.

#include "titration/CQelVtlt.h"
#include "titration/CSettingsLayout.h"
#include "titration/CTitrationPanelLogic.h"

#include "VtltModelFixture.h"
#include "platform/win32/CQueueMessageLoop.h"

#include <gmock/gmock.h>

#include <map>
#include <vector>

namespace QEL::Titration::Test {
namespace {

using ::testing::ElementsAre;

// Records how often a save is requested and with which arguments, so the tests can check both that
// a send happened and how it was asked for.
class CCountingListener : public CIVtltListener {
public:
    void OnGetSetup() override {}
    void OnSetSetup() override {}
    void OnStandby() override {}
    void OnDisconnected() override {}
    void OnGetRealTimingData(const QEL::Vtlt::Device::VtltRealtimeData*,
                             const QEL::Win32::SYSTEMTIME&) override {}
    void OnSaveSetup(int from, int status) override {
        ++saves;
        // Packs both arguments into one number: from 1 and status 2 give 12. The start value of -1
        // keeps "not called yet" apart from a call with 0 and 0.
        lastArgs = from * 10 + status;
    }
    int saves = 0;
    int lastArgs = -1;
};

class TitrationLogic : public ::testing::Test {
protected:
    // Loads the generation 2 blocks and then switches the mode. The flags are cleared last, so
    // anything the mode change marked as pending does not show up in a test's flag checks.
    void LoadG2(int mode) {
        Load(m_vtlt.Model(), G2Blocks(), 2, L"E1");
        m_vtlt.ChangeMode(mode);
        m_vtlt.Model().ClearSetupFlags();
    }
    QEL::Win32::CQueueMessageLoop m_loop;
    CCountingListener m_listener;
    CQelVtlt m_vtlt{&m_listener, m_loop};
};

// The panel with a fake timer table: the tests fire what is running.
class TitrationPanel : public TitrationLogic {
protected:
    // The logic gets its timers as two callbacks, which makes it testable without a window.
    // Starting stores the interval under the id, so restarting a running timer overwrites its
    // entry instead of adding one, and stopping erases it. Nothing fires by itself; a test calls
    // OnTimer.
    CTitrationPanelLogic m_panel{&m_vtlt, [this](unsigned id, int ms) { m_timers[id] = ms; },
                                 [this](unsigned id) { m_timers.erase(id); }};
    std::map<unsigned, int> m_timers;
};

TEST(TitrationPanelBands, ButtonsByBand) {
    struct Case {
        int x, y;
        PanelButton button;
    };
    // The band edges belong to the buttons: x 92 and 106 hit, 91 and 107 miss. Rows between two
    // bands, such as y 45, and the row just past the last band, 154, give None.
    for (const Case& c : {Case{92, 26, PanelButton::RaiseUpper}, Case{106, 40, PanelButton::RaiseUpper},
                          Case{100, 49, PanelButton::LowerUpper}, Case{100, 63, PanelButton::LowerUpper},
                          Case{100, 116, PanelButton::RaiseLower}, Case{100, 153, PanelButton::LowerLower},
                          Case{91, 30, PanelButton::None}, Case{107, 30, PanelButton::None},
                          Case{100, 45, PanelButton::None}, Case{100, 154, PanelButton::None}})
        EXPECT_EQ(CTitrationPanelLogic::HitButton(c.x, c.y), c.button) << c.x << "," << c.y;
}

TEST_F(TitrationPanel, FiveQuickRaisesShowTheSumAndSendOnceWhenTheTimerFires) {
    LoadG2(4);
    m_vtlt.SetValue(10, L"4.0");
    m_vtlt.SetValue(9, L"10.0");
    m_vtlt.Model().ClearSetupFlags();
    // The panel works on its own copy of the values, so Refresh must follow a change to the model
    // before clicks are tested.
    m_panel.Refresh();
    ASSERT_EQ(m_panel.Height(), 180);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(m_panel.Click(100, 30));
    // Five steps of 0.5 on 4.0 give 6.5, held in the panel alone until the timer fires.
    EXPECT_FLOAT_EQ(m_panel.Upper(), 6.5F);
    EXPECT_EQ(m_timers, (std::map<unsigned, int>{{10, 1000}})) << "one timer, restarted by every click";
    EXPECT_EQ(m_vtlt.GetSetupFlag(), 0U) << "nothing written before the timer";
    EXPECT_EQ(m_listener.saves, 0);
    // The timer handler stops its timer, writes the summed value to the model and asks for one
    // save, however many clicks came before.
    m_panel.OnTimer(10);
    EXPECT_TRUE(m_timers.empty());
    EXPECT_EQ(std::wstring(m_vtlt.GetParaValue(10)), L"6.5");
    EXPECT_EQ(m_vtlt.GetSetupFlag(), std::uint64_t{1} << 10) << "no ventilator here, so still pending";
    EXPECT_EQ(m_listener.saves, 1);
    EXPECT_EQ(m_listener.lastArgs, 0);
}

TEST_F(TitrationPanel, LimitsStopTheValues) {
    LoadG2(4);
    // The ramp pressure of 4.0 is the floor for EPAP and the IPAP of 5.0 its ceiling. From 4.5 one
    // raise reaches 5.0 and the next is refused; two steps down reach 4.0 and the third is
    // refused.
    m_vtlt.SetValue(5, L"4.0");
    m_vtlt.SetValue(10, L"4.5");
    m_vtlt.SetValue(9, L"5.0");
    m_panel.Refresh();
    EXPECT_TRUE(m_panel.Click(100, 30));
    EXPECT_FALSE(m_panel.Click(100, 30)) << "EPAP stops at IPAP";
    EXPECT_FLOAT_EQ(m_panel.Upper(), 5.0F);
    EXPECT_TRUE(m_panel.Click(100, 55));
    EXPECT_TRUE(m_panel.Click(100, 55));
    EXPECT_FALSE(m_panel.Click(100, 55)) << "EPAP stops at the ramp pressure";
    EXPECT_FLOAT_EQ(m_panel.Upper(), 4.0F);
    m_vtlt.SetValue(10, L"5.0");
    m_panel.Refresh();
    // Both pressures are now 5.0, so one step down would put IPAP below EPAP.
    EXPECT_FALSE(m_panel.Click(100, 145)) << "IPAP stops at EPAP";
    m_vtlt.SetValue(19, L"OFF");
    m_vtlt.SetValue(9, L"29.5");
    m_panel.Refresh();
    // One step takes 29.5 to 30.0, the maximum, and the second click changes nothing.
    EXPECT_TRUE(m_panel.Click(100, 120));
    EXPECT_FALSE(m_panel.Click(100, 120)) << "IPAP stops at the maximum pressure";
    EXPECT_FLOAT_EQ(m_panel.Lower(), 30.0F);
    // Click also returns false when the point lies on no button, so false alone does not tell a
    // limit from a miss.
    EXPECT_FALSE(m_panel.Click(10, 10));
}

// In S/T a difference above 20 needs Ti of at least 0.7: the panel offers the
// raise, the model refuses it, and the panel shows the held IPAP and sends nothing.
TEST_F(TitrationPanel, ARefusedValueIsNotSentAndTheHeldValueShowsAgain) {
    LoadG2(5);
    // SetValue returns whether the model accepted the value. These are asserted because the
    // refusal below depends on exactly this state.
    ASSERT_TRUE(m_vtlt.SetValue(16, L"0.5"));
    ASSERT_TRUE(m_vtlt.SetValue(19, L"OFF"));
    ASSERT_TRUE(m_vtlt.SetValue(9, L"26.0"));
    m_vtlt.Model().ClearSetupFlags();
    m_panel.Refresh();
    // With EPAP at 6.0 from the blocks, IPAP 26.0 is a difference of exactly 20 and still allowed.
    // The raise to 26.5 makes it 20.5, which a Ti of 0.5 does not permit.
    EXPECT_TRUE(m_panel.Click(100, 120));
    EXPECT_FLOAT_EQ(m_panel.Lower(), 26.5F);
    // The refusal comes when the timer writes, not at the click. The panel then takes the model's
    // 26.0 back, so it does not go on showing a pressure that was not set.
    m_panel.OnTimer(CTitrationPanelLogic::kLowerTimer);
    EXPECT_TRUE(m_timers.empty());
    EXPECT_FLOAT_EQ(m_panel.Lower(), 26.0F);
    EXPECT_EQ(std::wstring(m_vtlt.GetParaValue(9)), L"26.0");
    EXPECT_EQ(m_vtlt.GetSetupFlag(), 0U);
    EXPECT_EQ(m_listener.saves, 0) << "nothing to save or send";
    // The refusal text names the parameter that blocks the change, Ti, and not the IPAP that was
    // being set.
    EXPECT_NE(m_vtlt.GetLastRefusal().find(L"Ti 0.5 would leave its range 0.7"), std::wstring::npos);
}

TEST_F(TitrationPanel, SingleLevelWorksOnTheModesOwnBasePressure) {
    LoadG2(0);
    m_vtlt.SetValue(5, L"4.0");
    m_vtlt.SetValue(0, L"6.0");
    m_vtlt.Model().ClearSetupFlags();
    m_panel.Refresh();
    EXPECT_EQ(m_panel.Height(), 90);
    // In a single-level mode the upper value stands for the mode's own base pressure: parameter 0
    // in mode 0 and parameter 1 in mode 2.
    EXPECT_EQ(m_panel.UpperIndex(), 0);
    // The stored pressure difference does not hold a CPAP pressure back.
    EXPECT_TRUE(m_panel.Click(100, 30));
    EXPECT_TRUE(m_panel.Click(100, 30));
    // The timer id stays 10 although the parameter written here is 0; the id names the upper
    // value, and the mode decides which parameter that is.
    m_panel.OnTimer(10);
    EXPECT_EQ(std::wstring(m_vtlt.GetParaValue(0)), L"7.0");
    EXPECT_EQ(m_vtlt.GetSetupFlag(), std::uint64_t{1} << 0);
    // The setup holds this pressure in steps of 0.5, so 7.0 is stored as 14.
    EXPECT_EQ(m_vtlt.Model().Setup()[1], 14);
    EXPECT_FALSE(m_panel.Click(100, 120)) << "no lower value in a single-level mode";

    m_vtlt.ChangeMode(2);
    // Max APAP is the ceiling here: 7.5 rises to 8.0 and the next click is refused.
    m_vtlt.SetValue(7, L"8.0");
    m_vtlt.SetValue(1, L"7.5");
    m_panel.Refresh();
    EXPECT_EQ(m_panel.UpperIndex(), 1);
    EXPECT_TRUE(m_panel.Click(100, 30));
    EXPECT_FALSE(m_panel.Click(100, 30)) << "Min APAP stops at Max APAP";
}

TEST_F(TitrationPanel, RefreshFollowsAModeChange) {
    LoadG2(2);
    m_panel.Refresh();
    EXPECT_EQ(m_panel.Height(), 90);
    m_vtlt.ChangeMode(5);
    m_panel.Refresh();
    EXPECT_EQ(m_panel.Width(), 180);
    EXPECT_EQ(m_panel.Height(), 180);
    // Mode 5 brings back two values, and both must come from the model: 6.0 and 10.0 as the blocks
    // hold them.
    EXPECT_FLOAT_EQ(m_panel.Upper(), 6.0F);
    EXPECT_FLOAT_EQ(m_panel.Lower(), 10.0F);
}

TEST(SettingsCells, SixToARowWithTheGaps) {
    struct Case {
        int cell;
        CellRect rect;
    };
    // Cells count from 1, six to a row, with rows 45 apart. Cell 29 has (29 - 1) / 6 = 4 and
    // remainder 4, so it is the fifth column of the fifth row: left 400, top 30 + 4 * 45 = 210.
    // The third and sixth columns are 20 wide, the others 100.
    for (const Case& c :
         {Case{1, {40, 30, 140, 50}}, Case{2, {150, 30, 250, 50}}, Case{3, {260, 30, 280, 50}},
          Case{6, {510, 30, 530, 50}}, Case{7, {40, 75, 140, 95}}, Case{29, {400, 210, 500, 230}},
          Case{10, {290, 75, 390, 95}}}) {
        const CellRect r = SettingsCell(c.cell);
        EXPECT_EQ(r.left, c.rect.left) << c.cell;
        EXPECT_EQ(r.top, c.rect.top) << c.cell;
        EXPECT_EQ(r.right, c.rect.right) << c.cell;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.cell;
    }
}

TEST_F(TitrationLogic, ListsAndSelections) {
    LoadG2(4);
    auto list = SettingsList(m_vtlt, 31);
    EXPECT_THAT(list.items, ElementsAre(L"FM", L"NM", L"PM", L"Other"));
    // The selection is a zero-based index into the items, so 2 means PM.
    EXPECT_EQ(list.selection, 2);
    list = SettingsList(m_vtlt, 24);
    EXPECT_THAT(list.items, ElementsAre(L"ON", L"OFF"));
    EXPECT_EQ(list.selection, 0);
    list = SettingsList(m_vtlt, 6);
    EXPECT_THAT(list.items, ElementsAre(L"OFF", L"1", L"2", L"3", L"patient"));
    EXPECT_EQ(list.selection, 1);
    list = SettingsList(m_vtlt, 22);
    // Without a wider maximum the ramp list ends at the current value, 10.
    EXPECT_THAT(list.items, ElementsAre(L"0", L"5", L"10"));
    EXPECT_EQ(list.selection, 2);
    // RampList takes the maximum first and the current value second; 10 in steps of 5 is index 2.
    list = RampList(20, 10);
    EXPECT_THAT(list.items, ElementsAre(L"0", L"5", L"10", L"15", L"20"));
    EXPECT_EQ(list.selection, 2);
    list = SettingsList(m_vtlt, 38);
    EXPECT_THAT(list.items, ElementsAre(L"0", L"1", L"2"));
    EXPECT_EQ(list.selection, 2);
    list = SettingsList(m_vtlt, 23);
    EXPECT_EQ(list.selection, 3);

    CVtltSetupModel& model = m_vtlt.Model();
    // The reference is to the model inside m_vtlt, so the next lists follow the new generation:
    // parameter 38 now has 11 entries instead of 3.
    Load(model, G1Blocks(1, 0), 1, L"A1");
    list = SettingsList(m_vtlt, 25);
    EXPECT_THAT(list.items, ElementsAre(L"Enable", L"Disable"));
    EXPECT_EQ(list.selection, 1);
    list = SettingsList(m_vtlt, 38);
    EXPECT_EQ(list.items.size(), 11U);
    EXPECT_EQ(list.items.back(), L"10000");
}

TEST_F(TitrationLogic, OkSendsOnlyChoicesAndCancelForgetsThem) {
    Load(m_vtlt.Model(), G1Blocks(4, 7), 1, L"A1");
    {
        CSettingsSession session(m_vtlt);
        // Ok returns whether there was a choice to send; without one it must not call the
        // listener.
        EXPECT_FALSE(session.Ok());
        EXPECT_EQ(m_listener.saves, 0);
    }
    // Taken before the choice so that the whole setup can be compared after Cancel, not just
    // parameter 24.
    const auto setup = m_vtlt.Model().Setup();
    {
        CSettingsSession session(m_vtlt);
        // Choose takes the text shown in the list; "Disable" becomes OFF in the model and clears
        // bit 0 of setup element 7 straight away.
        session.Choose(24, L"Disable");
        EXPECT_EQ(std::wstring(m_vtlt.GetParaValue(24)), L"OFF");
        EXPECT_EQ(m_vtlt.Model().Setup()[7] & 1, 0);
        // Since the choice is already in the model, Cancel must restore the old value and also
        // drop the pending flag.
        session.Cancel();
    }
    EXPECT_EQ(std::wstring(m_vtlt.GetParaValue(24)), L"ON");
    EXPECT_EQ(m_vtlt.Model().Setup(), setup);
    EXPECT_EQ(m_vtlt.GetSetupFlag(), 0U) << "nothing cancelled is left to send";
    {
        CSettingsSession session(m_vtlt);
        session.Choose(24, L"Disable");
        EXPECT_TRUE(session.Ok());
        EXPECT_EQ(m_listener.saves, 1);
        EXPECT_EQ(m_listener.lastArgs, 0);
    }
}

} // namespace
} // namespace QEL::Titration::Test
