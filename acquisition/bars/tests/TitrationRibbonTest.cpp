// The titration category against the ventilator simulator on 127.0.0.1: the
// mode buttons by serial and capability, the settings panel, the VT switch,
// submit (stored in VtltDB before anything is sent) and therapy start/stop.

#include "acquisition/bars/CTitrationRibbon.h"
#include "acquisition/bars/CTitrationRibbonLogic.h"
#include "acquisition/bars/TitrationSnapshot.h"

#include "comm/devproto/vtlt/VtltCommands.h"
#include "comm/devproto/vtlt/tests/VtltTestSupport.h"
#include "foundation/uitoolkit/CUpdateUIManager.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CRibbonCategory.h"
#include "platform/ui/CRibbonPanel.h"
#include "platform/ui/CRibbonSpinEdit.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "titration/CQelVtlt.h"
#include "titration/CSettingParamentDlgs.h"
#include "titration/CTitrationDlg.h"
#include "titration/CVtltSetupModel.h"
#include "tools/src/ventilator/CLoopbackVentilator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace QEL::DAq::Bars::Test {
namespace {

using namespace std::chrono_literals;
using QEL::Tools::VentilatorSim::CLoopbackVentilator;
using QEL::Tools::VentilatorSim::FaultConfig;
using QEL::Tools::VentilatorSim::SessionConfig;
using QEL::Tools::VentilatorSim::SimConfig;
namespace Cmd = QEL::Comm::Vtlt::Command;
namespace fs = std::filesystem;

// What a test may vary of the simulated ventilator. modeCode is the device's own numbering, not
// the model's: the default 2 is read back as mode 4 from GetCurrentMode.
struct Device {
    std::string serial = "ESIM00000001";
    int generation = 2;
    int modeCode = 2; // S
    bool vt = false;
};

// The simulator on its own thread, connecting to 127.0.0.1:port at ten times real time.
class CDevice : public CLoopbackVentilator {
public:
    // Config and Fast are static because they run before the base class is constructed, when no
    // member of this object may be used yet.
    CDevice(std::uint16_t port, const Device& device)
        : CLoopbackVentilator(port, Config(device), {}, Fast()) {}
    void Standby(int state) { Session().SendUnaskedStandbyReply(state); }

private:
    // Starts from the shared test device and overrides four fields, so whatever a test leaves
    // alone is the same in all of them.
    static SimConfig Config(const Device& device) {
        SimConfig config = QEL::Comm::Vtlt::Test::TestDevice();
        config.serial = device.serial;
        config.generation = device.generation;
        config.currentMode = device.modeCode;
        config.vt = device.vt;
        return config;
    }
    static SessionConfig Fast() {
        SessionConfig session;
        session.speed = 10;
        return session;
    }
};

// Counts the callbacks that tests wait for. Connect waits for getSetup to reach exactly 1, so a
// listener used for a second connection has to be set back to zero first.
class CListener : public Titration::CIVtltListener {
public:
    void OnGetSetup() override { ++getSetup; }
    void OnSetSetup() override { ++setSetup; }
    void OnStandby() override { ++standby; }
    void OnDisconnected() override {}
    void OnGetRealTimingData(const QEL::Vtlt::Device::VtltRealtimeData*,
                             const QEL::Win32::SYSTEMTIME&) override {}
    void OnSaveSetup(int, int) override {}
    int getSetup = 0, setSetup = 0, standby = 0;
};

// Rows of the snapshot table, counted by the sqlite3 program.
int SnapshotRows(const fs::path& db) {
    // A separate program reads the file, so the count shows what really reached the database and
    // not what the test's own objects hold. A missing table prints no number and gives -1, which
    // cannot be mistaken for an empty table's 0.
    const std::string command =
        "sqlite3 '" + db.string() + "' 'select count(*) from VtltSysSetupTable' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    int count = -1;
    if (std::fscanf(pipe, "%d", &count) != 1)
        count = -1;
    pclose(pipe);
    return count;
}

// Runs the real model against the simulator over a local socket. A test calls Connect, then Build,
// and then works through ribbon commands or the model; Build needs the model that Connect creates.
// Messages are handled only while a test pumps, so nothing from the ventilator arrives between two
// plain statements.
class TitrationRibbon : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros leave the function with a plain return.
    void Connect(const Device& device) {
        m_vtlt = std::make_unique<Titration::CQelVtlt>(&m_listener, m_loop);
        m_vtlt->SetListenAddress("127.0.0.1");
        // On a port the system picks as the link listens.
        m_vtlt->Open(0);
        const int port = m_vtlt->GetListenPort();
        ASSERT_NE(port, 0) << "the ventilator link listens";
        m_device = std::make_unique<CDevice>(static_cast<std::uint16_t>(port), device);
        ASSERT_TRUE(PumpUntil([&] { return m_listener.getSetup == 1; })) << "the simulator's setup arrived";
    }
    // The order matters. The answer hook goes first because it refers to locals of the finished
    // test body. The ribbon goes before the bar it removes its category from, and both go before
    // the model they refer to. The link is closed before the simulator ends, and the last messages
    // are pumped while the model still exists.
    void TearDown() override {
        UI::CMessageBox::SetAnswerHook({});
        m_ribbon.reset();
        m_bar.reset();
        if (m_vtlt) {
            m_loop.PumpFor(50ms);
            m_vtlt->Close();
        }
        m_device.reset();
        m_loop.PumpAll();
        m_vtlt.reset();
        // With an error code remove_all does not throw; a folder that was never created is no
        // error.
        std::error_code error;
        fs::remove_all(m_folder, error);
    }
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within = 120s) {
        const auto end = std::chrono::steady_clock::now() + within;
        // Both loops need turns: the model's messages come through m_loop, timers and dialogs
        // through Qt. The condition is checked once more after the deadline, so success in the
        // last pass still counts. The limit costs time only when a test fails.
        while (!done() && std::chrono::steady_clock::now() < end) {
            m_loop.PumpFor(5ms);
            QApplication::processEvents();
        }
        return done();
    }
    // The category on a bar that holds `tabsBefore` categories already.
    void Build(std::function<bool()> store = {}, int tabsBefore = 0) {
        m_bar = std::make_unique<UI::CRibbonBar>();
        // Placeholder categories tagged 1 to tabsBefore, so a test can recognise them by tag after
        // the titration category has moved them.
        for (int tag = 1; tag <= tabsBefore; ++tag)
            m_bar->AddCategory("daq_ribbon_category_file", tag);
        TitrationRibbonHooks hooks;
        // Without a store function of its own, a test gets the real snapshot into VtltDB in its
        // private folder.
        hooks.storeSnapshot = store ? std::move(store) : [this] {
            return StoreTitrationSnapshot(m_folder / "VtltDB", *m_vtlt, 0, 0);
        };
        // Keeps the extra window away; the test of the floating panel fills in its own hooks
        // instead of calling Build.
        hooks.floatingPanel = false;
        m_ribbon = AddTitrationCategory(*m_bar, *m_vtlt, std::move(hooks));
        // Brings the enabled, checked and radio states up to date, since tests read them right
        // after Build.
        m_bar->UpdateCommands();
    }
    UI::CRibbonElement* Element(Win32::UINT id) const { return m_bar->FindByID(id); }

    // Declared first, so it is constructed before the model and destroyed after it.
    QEL::Comm::Vtlt::Test::CTestSettings m_settings;
    QEL::Win32::CQueueMessageLoop m_loop;
    CListener m_listener;
    std::unique_ptr<CDevice> m_device;
    std::unique_ptr<Titration::CQelVtlt> m_vtlt;
    std::unique_ptr<UI::CRibbonBar> m_bar;
    std::unique_ptr<CTitrationRibbon> m_ribbon;
    // The process id keeps test processes running at the same time apart. Tests within one process
    // share the path, which is why TearDown removes it.
    fs::path m_folder = fs::temp_directory_path() / ("bars-titration-" + std::to_string(::getpid()));
};

TEST(TitrationModeButtons, TheSecondButtonFollowsTheSerial) {
    struct Case {
        const wchar_t* serial;
        Win32::UINT second;
    };
    // The first letter decides, and its case counts: Y and U give AutoCPAP, while a lower-case y
    // and an empty serial fall back to Auto. The other five buttons stay the same.
    for (const Case& c : {Case{L"Y1234", TitrationId::kModeAutoCpap},
                          Case{L"U77", TitrationId::kModeAutoCpap}, Case{L"ETV01", TitrationId::kModeAuto},
                          Case{L"y1234", TitrationId::kModeAuto}, Case{L"", TitrationId::kModeAuto}}) {
        const auto buttons = CTitrationRibbonLogic::ModeButtons(c.serial);
        ASSERT_EQ(buttons.size(), 6U);
        EXPECT_EQ(buttons[0].id, TitrationId::kModeCpap);
        EXPECT_EQ(buttons[1].id, c.second) << "serial " << fs::path(c.serial).string();
        EXPECT_EQ(buttons[2].id, TitrationId::kModeAutoS);
        EXPECT_EQ(buttons[3].id, TitrationId::kModeS);
        EXPECT_EQ(buttons[4].id, TitrationId::kModeST);
        EXPECT_EQ(buttons[5].id, TitrationId::kModeT);
    }
    // The logic's text holds the name and the key tip with a line break between them. The ribbon
    // has to split it, which ModeButtonsShowTheNameAndKeepTheKeyTipApart checks on the finished
    // buttons.
    EXPECT_EQ(CTitrationRibbonLogic::ModeButtons(L"E")[3].text, "S\nn");
}

TEST_F(TitrationRibbon, AYuVentilatorShowsAutoCpapSecondAndNoAutoButton) {
    // Only the serial differs from the default device. That the automatic button is enabled here,
    // while the default device offers no Auto, therefore comes from the serial as well.
    Connect({.serial = "YSIM00000001"});
    Build();
    UI::CRibbonPanel* modes = m_ribbon->GetCategory()->GetPanel(0);
    ASSERT_NE(modes, nullptr);
    ASSERT_EQ(modes->GetCount(), 6);
    EXPECT_EQ(modes->GetElement(1)->GetID(), TitrationId::kModeAutoCpap);
    EXPECT_EQ(modes->GetElement(1)->GetCaption(), "AutoCPAP");
    EXPECT_EQ(Element(TitrationId::kModeAuto), nullptr);
    EXPECT_TRUE(Element(TitrationId::kModeAutoCpap)->IsEnabled()) << "a YU device with the automatic bit";
}

// The main window has five categories, and the history review's comes
// sixth: the titration category goes in between whenever it arrives.
TEST_F(TitrationRibbon, TheCategoryTakesTheSixthTabEvenAfterTheHistoryReview) {
    Connect({});
    struct Case {
        int tabsBefore;
        int index;
    };
    // The expected index is the smaller of tabsBefore and 5. With 3 tabs the category is appended
    // at 3; with 6 it is inserted at 5 and pushes the tab tagged 6 to index 6.
    for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{5, 5}, Case{6, 5}}) {
        // The old ribbon must go while its bar still exists, because Build replaces m_bar before
        // it assigns the new ribbon.
        m_ribbon.reset();
        Build({}, c.tabsBefore);
        EXPECT_EQ(m_bar->GetCategoryIndex(m_ribbon->GetCategory()), c.index)
            << c.tabsBefore << " tabs before";
        EXPECT_EQ(m_bar->GetCategoryCount(), c.tabsBefore + 1);
        if (c.tabsBefore == 6) {
            EXPECT_EQ(m_bar->GetCategory(6)->GetTag(), 6) << "the history review's tab follows it";
        }
    }
}

TEST_F(TitrationRibbon, ModeButtonsShowTheNameAndKeepTheKeyTipApart) {
    Connect({});
    Build();
    struct Case {
        Win32::UINT id;
        const char* name;
        const char* keyTip;
    };
    for (const Case& c :
         {Case{TitrationId::kModeCpap, "CPAP", "s"}, Case{TitrationId::kModeAuto, "Auto", "r"},
          Case{TitrationId::kModeAutoS, "AutoS", "l"}, Case{TitrationId::kModeS, "S", "n"},
          Case{TitrationId::kModeST, "S/T", "e"}, Case{TitrationId::kModeT, "T", "y"}}) {
        UI::CRibbonElement* button = Element(c.id);
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->GetCaption(), c.name);
        EXPECT_EQ(button->GetKeyTip(), c.keyTip) << c.name;
        // The Qt button is checked besides the element: a correct caption would not show that
        // "S\nn" had been printed on the button itself.
        const auto* widget = qobject_cast<const QToolButton*>(button->GetWidget());
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->text().toStdString(), c.name) << "no key tip printed in the button";
        EXPECT_EQ(widget->toolTip().toStdString(), c.name);
    }
}

TEST_F(TitrationRibbon, ModesWithoutTheirBitAreDisabledAndTheSelectedOneIsTheRadioChoice) {
    Connect({}); // "E..." serial, modes 0x3F: no automatic mode for this device
    Build();
    EXPECT_NE(Element(TitrationId::kModeAuto), nullptr);
    EXPECT_EQ(Element(TitrationId::kModeAutoCpap), nullptr);
    EXPECT_EQ(m_vtlt->GetCurrentMode(), 4);
    EXPECT_EQ(m_ribbon->Logic().GetSelectedMode(), 4);
    // Bit n of the support mask stands for model mode n. Auto is mode 2, so its bit is 1 << 2 = 4,
    // and S is mode 4 with bit 16. The two ASSERTs make sure the loop below meets both a disabled
    // and an enabled button.
    const int support = m_vtlt->GetSupportMode();
    ASSERT_EQ(support & (1 << 2), 0) << "the device offers no Auto";
    ASSERT_NE(support & (1 << 4), 0);
    struct Case {
        Win32::UINT id;
        int mode;
    };
    // Mode numbers do not follow the button order: AutoS is the third button but mode 7. Exactly
    // the button of mode 4 may be the radio choice.
    for (const Case& c :
         {Case{TitrationId::kModeCpap, 0}, Case{TitrationId::kModeAuto, 2}, Case{TitrationId::kModeAutoS, 7},
          Case{TitrationId::kModeS, 4}, Case{TitrationId::kModeST, 5}, Case{TitrationId::kModeT, 6}}) {
        EXPECT_EQ(Element(c.id)->IsEnabled(), (support & (1 << c.mode)) != 0) << c.id;
        EXPECT_EQ(Element(c.id)->IsRadio(), c.mode == 4) << c.id;
    }
    EXPECT_FALSE(Element(TitrationId::kModeAuto)->IsEnabled());
}

TEST_F(TitrationRibbon, TheCurrentModeRefreshesInPlaceAnotherModeRebuildsThePanels) {
    Connect({});
    Build();
    // The pointer is kept to tell a refresh from a rebuild: after a refresh FindByID must return
    // this same element.
    UI::CRibbonElement* ipap = Element(TitrationId::kParameterFirst + 9);
    ASSERT_NE(ipap, nullptr);
    ASSERT_EQ(m_vtlt->GetSetupFlag(), 0U);

    m_vtlt->SetValue(9, L"12.0"); // as the ventilator's answer would leave it
    // SetValue marks parameter 9 as changed. Clearing the flags means that a bit seen later can
    // only come from the mode button.
    m_vtlt->Model().ClearSetupFlags();
    ASSERT_TRUE(m_bar->ExecuteCommand(TitrationId::kModeS));
    EXPECT_EQ(m_vtlt->GetSetupFlag() & (1ULL << Titration::CVtltSetupModel::kModeChangeBit), 0U);
    EXPECT_EQ(Element(TitrationId::kParameterFirst + 9), ipap) << "refreshed in place, not rebuilt";
    EXPECT_EQ(ipap->GetEditText(), "12.0");

    // Mode 0 differs from the current 4, so the mode change bit is set and the panels are built
    // anew for CPAP. The change then waits in the model for a submit.
    ASSERT_TRUE(m_bar->ExecuteCommand(TitrationId::kModeCpap));
    EXPECT_EQ(m_vtlt->GetCurrentMode(), 0);
    EXPECT_NE(m_vtlt->GetSetupFlag() & (1ULL << Titration::CVtltSetupModel::kModeChangeBit), 0U);
    EXPECT_EQ(m_ribbon->GetCategory()->GetPanelCount(), 3);
    EXPECT_EQ(Element(TitrationId::kParameterFirst + 9), nullptr) << "CPAP shows no IPAP";
    EXPECT_TRUE(Element(TitrationId::kModeCpap)->IsRadio());
    EXPECT_EQ(m_device->Count(Cmd::kUpdateSetup), 0) << "a mode choice sends nothing";
}

TEST_F(TitrationRibbon, EditsHandTheirTextToTheModelAndListsShowTheValue) {
    Connect({});
    Build();
    const std::vector<int> shown = m_ribbon->Logic().VisibleParameters(4);
    ASSERT_FALSE(shown.empty());
    for (int index : shown) {
        // Higher indexes are not compared. Parameter 21, for one, has no edit of its own here:
        // element 9 shows it while VT is on.
        if (index > 20)
            continue;
        const TitrationParameterElement spec = m_ribbon->Logic().Describe(static_cast<unsigned>(index));
        UI::CRibbonElement* element = Element(TitrationId::kParameterFirst + index);
        // A visible parameter may still have no control. Then the bar must not hold an element for
        // it, rather than an empty one.
        if (spec.kind == TitrationElementKind::None) {
            EXPECT_EQ(element, nullptr) << index;
            continue;
        }
        ASSERT_NE(element, nullptr) << index;
        if (spec.kind == TitrationElementKind::Combo)
            EXPECT_EQ(element->GetCurSel(), spec.selection) << index;
        else
            EXPECT_EQ(QString::fromStdString(element->GetEditText()).toStdWString(), spec.text) << index;
    }
    UI::CRibbonElement* ipap = Element(TitrationId::kParameterFirst + 9);
    ASSERT_NE(ipap->GetSpinEdit(), nullptr);
    // Steps the real spin box, as a user would, so the whole way from widget to model is tested.
    // Bit 9 of the setup flag then marks parameter 9 as pending.
    ipap->GetSpinEdit()->stepBy(1);
    const std::wstring after = m_vtlt->GetParaValue(9);
    EXPECT_EQ(QString::fromStdWString(after).toStdString(), ipap->GetEditText())
        << "the step reached the model";
    EXPECT_NE(m_vtlt->GetSetupFlag() & (1ULL << 9), 0U);
}

TEST_F(TitrationRibbon, VtOffSwitchesTheIpapEditBetweenIpapAndVtMinIpap) {
    Connect({.vt = true});
    ASSERT_TRUE(m_vtlt->IsVT());
    // 300 differs from the 150 that switching VT on sets, so the two values can be told apart
    // below.
    m_vtlt->SetValue(19, L"300");
    {
        // The rule itself, without a window.
        CTitrationRibbonLogic logic(*m_vtlt);
        EXPECT_EQ(logic.Describe(9).shown, 21U);
        EXPECT_TRUE(logic.Describe(19).vtSwitch);
        // ToggleVt returns the name the IPAP edit carries from then on: parameter 9 after
        // switching off, 21 after switching on. The earlier 300 is not brought back; switching on
        // sets 150, so the test restores 300 for the window part.
        EXPECT_EQ(logic.ToggleVt(), m_vtlt->GetParaName(9));
        EXPECT_EQ(logic.Describe(9).shown, 9U);
        EXPECT_EQ(logic.Describe(19).text, L"150") << "VT OFF: its edit offers 150";
        EXPECT_EQ(logic.ToggleVt(), m_vtlt->GetParaName(21));
        EXPECT_EQ(std::wstring(m_vtlt->GetParaValue(19)), L"150");
        m_vtlt->SetValue(19, L"300");
    }
    Build();
    // Both pointers are used across the two commands below, so the switch has to update the
    // elements in place and not rebuild the panels as a mode change does.
    UI::CRibbonElement* ipap = Element(TitrationId::kParameterFirst + 9);
    UI::CRibbonElement* box = Element(TitrationId::kVtOff);
    ASSERT_NE(ipap, nullptr);
    ASSERT_NE(box, nullptr);
    // Names and values are read from the model at the time of each check, so the test carries no
    // caption text of its own.
    const auto name = [&](unsigned n) {
        return QString::fromStdWString(m_vtlt->GetParaName(n)).toStdString();
    };
    const auto value = [&](unsigned n) {
        return QString::fromStdWString(m_vtlt->GetParaValue(n)).toStdString();
    };

    // VT on: 11009 shows VT Min IPAP.
    EXPECT_EQ(ipap->GetCaption(), name(21));
    EXPECT_EQ(ipap->GetEditText(), value(21));
    EXPECT_FALSE(box->IsChecked());
    EXPECT_TRUE(Element(TitrationId::kParameterFirst + 19)->IsEnabled());

    // Ticking "VT OFF": 19 is "OFF", the edit is IPAP again and shows 9.
    ASSERT_TRUE(m_bar->ExecuteCommand(TitrationId::kVtOff));
    EXPECT_EQ(value(19), "OFF");
    EXPECT_EQ(ipap->GetCaption(), name(9));
    EXPECT_EQ(ipap->GetEditText(), value(9));
    EXPECT_TRUE(box->IsChecked());
    EXPECT_FALSE(Element(TitrationId::kParameterFirst + 19)->IsEnabled());
    EXPECT_FALSE(Element(TitrationId::kParameterFirst + 20)->IsEnabled());
    // The model holds "OFF" while the disabled edit already shows 150, the value that unticking
    // will set.
    EXPECT_EQ(Element(TitrationId::kParameterFirst + 19)->GetEditText(), "150");

    // Unticking sets "150" and shows VT Min IPAP again.
    ASSERT_TRUE(m_bar->ExecuteCommand(TitrationId::kVtOff));
    EXPECT_EQ(value(19), "150");
    EXPECT_EQ(ipap->GetCaption(), name(21));
    EXPECT_FALSE(box->IsChecked());
    EXPECT_TRUE(Element(TitrationId::kParameterFirst + 20)->IsEnabled());
}

TEST_F(TitrationRibbon, MaxRampListsItsStepsAndShowsTheValue) {
    Connect({}); // generation 2 in S: Max Ramp (4) is on the settings panel
    Build();
    UI::CRibbonElement* ramp = Element(TitrationId::kParameterFirst + 4);
    ASSERT_NE(ramp, nullptr);
    const auto* list = ramp->GetWidget()->findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    const float low = m_vtlt->GetParaMin(4), high = m_vtlt->GetParaMax(4), step = m_vtlt->GetParaStep(4);
    ASSERT_GT(step, 0.0F);
    // Both ends count: a range of 0 to 45 in steps of 5 gives 45 / 5 + 1 = 10 entries.
    const int steps = static_cast<int>((high - low) / step) + 1;
    const std::string value = QString::fromWCharArray(m_vtlt->GetParaValue(4)).toStdString();
    // A value between two steps gets an entry of its own. With steps of 5, the value 7 leaves a
    // remainder of 2, so the list is one longer, and the order check below shows that the entry
    // sits in its place and not at the end.
    const bool onStep = std::fmod(std::stof(value) - low, step) == 0.0F;
    EXPECT_EQ(ramp->GetCount(), steps + (onStep ? 0 : 1)) << "every step, and a value off the steps";
    EXPECT_EQ(list->currentText().toStdString(), value) << "the model's value is shown";
    for (int i = 1; i < list->count(); ++i)
        EXPECT_LT(list->itemText(i - 1).toInt(), list->itemText(i).toInt()) << "in order";
    EXPECT_GE(list->width(), list->sizeHint().width()) << "wide enough to show its longest item";
    // The highest step: a lower one may be refused under the device's ramp time.
    const int last = list->count() - 1;
    // A choice takes two calls: SelectItem sets the list, and the command with the parameter's id
    // hands the choice to the model.
    ramp->SelectItem(last);
    ASSERT_TRUE(m_bar->ExecuteCommand(TitrationId::kParameterFirst + 4));
    EXPECT_EQ(list->itemText(last).toInt(), static_cast<int>(high));
    EXPECT_EQ(QString::fromWCharArray(m_vtlt->GetParaValue(4)).toStdString(),
              list->itemText(last).toStdString());
}

// Max Ramp 0 would leave the device's ramp time above it: the model refuses,
// the list shows the held value again and nothing is pending.
TEST_F(TitrationRibbon, ARefusedChoiceShowsTheHeldValueAgain) {
    Connect({});
    Build();
    UI::CRibbonElement* ramp = Element(TitrationId::kParameterFirst + 4);
    ASSERT_NE(ramp, nullptr);
    const auto* list = ramp->GetWidget()->findChild<QComboBox*>();
    const std::string held = QString::fromWCharArray(m_vtlt->GetParaValue(4)).toStdString();
    // These two checks secure the conflict the test needs: a ramp time (22) above 0, and 0 as the
    // first Max Ramp entry.
    ASSERT_GT(std::wcstol(m_vtlt->GetParaValue(22), nullptr, 10), 0) << "the device has a ramp time";
    ASSERT_EQ(list->itemText(0).toStdString(), "0");
    ramp->SelectItem(0);
    ASSERT_TRUE(m_bar->ExecuteCommand(TitrationId::kParameterFirst + 4));
    EXPECT_EQ(QString::fromWCharArray(m_vtlt->GetParaValue(4)).toStdString(), held);
    EXPECT_EQ(list->currentText().toStdString(), held);
    // A refused value must not set its bit either, or the next submit would send a change that
    // never took place.
    EXPECT_EQ(m_vtlt->GetSetupFlag(), 0U);
    EXPECT_NE(m_vtlt->GetLastRefusal().find(L"Ramp Time"), std::wstring::npos);
}

TEST_F(TitrationRibbon, PatientIsOfferedOnlyByVersionTwo) {
    for (int generation : {1, 2}) {
        SCOPED_TRACE(generation);
        Connect({.generation = generation});
        // A fresh logic object for each question, so the answer comes from the model as it is now.
        // Version 2 adds "patient" as a fifth entry at index 4; the first four positions stay
        // where they were.
        const TitrationParameterElement six = CTitrationRibbonLogic(*m_vtlt).Describe(6);
        ASSERT_EQ(six.kind, TitrationElementKind::Combo);
        ASSERT_EQ(six.items.size(), generation == 2 ? 5U : 4U);
        EXPECT_EQ(six.items[0], L"OFF");
        if (generation == 2) {
            EXPECT_EQ(six.items[4], L"patient");
        }
        m_vtlt->SetValue(6, L"OFF");
        EXPECT_EQ(CTitrationRibbonLogic(*m_vtlt).Describe(6).selection, 0);
        // Ends the connection in the order TearDown uses, because the next round connects again
        // with the same fixture.
        m_loop.PumpFor(50ms);
        m_vtlt->Close();
        m_device.reset();
        m_loop.PumpAll();
        m_vtlt.reset();
        // Resets the counters, or getSetup would still be 1 and the next Connect would return
        // before any setup had arrived. Assigning keeps the object's address, which every new
        // model is given.
        m_listener = CListener();
    }
}

TEST_F(TitrationRibbon, SubmitStoresOneSnapshotBeforeTheSetupIsSent) {
    Connect({});
    // The folder must exist before the store: the database file can be created, its folder is not.
    // AFailedStoreSendsNothingAndSaysSo relies on just that to make a store fail.
    fs::create_directories(m_folder);
    const fs::path db = m_folder / "VtltDB";
    // Creates the database and its first row, so that the count before the submit is a real 1 and
    // not the -1 of a missing table.
    ASSERT_TRUE(StoreTitrationSnapshot(db, *m_vtlt, 2, 1));
    const int before = SnapshotRows(db);
    ASSERT_EQ(before, 1) << "sqlite3 reads the table";
    // Both are filled in by the store function at the moment it runs. If they are still -1
    // afterwards, submit never called it.
    int rowsAtStore = -1;
    int sentAtStore = -1;
    Build([&] {
        sentAtStore = m_device->Count(Cmd::kUpdateSetup);
        const bool stored = StoreTitrationSnapshot(db, *m_vtlt, 0, 0);
        rowsAtStore = SnapshotRows(db);
        return stored;
    });
    // Gives the submit a pending change to send.
    ASSERT_TRUE(m_vtlt->SetValue(10, L"3.0"));
    ASSERT_TRUE(m_bar->ExecuteCommand(TitrationId::kSubmit));
    EXPECT_EQ(rowsAtStore, before + 1);
    EXPECT_EQ(sentAtStore, 0);
    ASSERT_TRUE(PumpUntil([&] { return m_device->Count(Cmd::kUpdateSetup) == 1; }));
    // Counted again after the setup has reached the device, to show that sending added no second
    // row.
    EXPECT_EQ(SnapshotRows(db), before + 1);
}

TEST_F(TitrationRibbon, AFailedStoreSendsNothingAndSaysSo) {
    Connect({});
    std::vector<std::string> messages;
    // Answers in place of the message box, which would otherwise wait for a user. The request
    // carries the language key, and that is what the test compares.
    UI::CMessageBox::SetAnswerHook([&](const UI::MessageBoxRequest& request) {
        messages.push_back(request.text);
        return UI::MessageAnswer::Ok;
    });
    Build([&] { return StoreTitrationSnapshot(m_folder / "missing" / "VtltDB", *m_vtlt, 0, 0); });
    ASSERT_TRUE(m_vtlt->SetValue(10, L"3.0"));
    ASSERT_TRUE(m_bar->ExecuteCommand(TitrationId::kSubmit));
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0], "daq_titration_setup_not_stored");
    // Gives a wrongly sent setup time to arrive: 300 ms are 3 seconds for a simulator running at
    // ten times real time.
    m_loop.PumpFor(300ms);
    EXPECT_EQ(m_device->Count(Cmd::kUpdateSetup), 0);
    EXPECT_NE(m_vtlt->GetSetupFlag(), 0U) << "the change stays pending";
}

TEST_F(TitrationRibbon, TherapyCancelSendsNothingAndOkFlipsTheButtonAtOnce) {
    Connect({});
    Build();
    // The test takes the state the simulator reports and works from either one: 0 asks the start
    // question, any other value the stop question.
    const int state = m_ribbon->Logic().GetCachedRunState();
    UI::CRibbonElement* button = Element(TitrationId::kTherapy);
    ASSERT_EQ(button->GetCaptionKey(), CTitrationRibbonLogic::TherapyTextKey(state));

    std::vector<std::string> asked;
    // Captured by reference, so the same hook answers Cancel to the first command and Ok to the
    // second.
    UI::MessageAnswer answer = UI::MessageAnswer::Cancel;
    UI::CMessageBox::SetAnswerHook([&](const UI::MessageBoxRequest& request) {
        asked.push_back(request.text);
        return answer;
    });
    ASSERT_TRUE(m_bar->ExecuteCommand(TitrationId::kTherapy));
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0], state != 0 ? "titrate_ribbon_panel_submit_stop_tips"
                                   : "titrate_ribbon_panel_submit_start_tips");
    m_loop.PumpFor(300ms);
    EXPECT_EQ(m_device->Count(Cmd::kStandby), 0);
    EXPECT_EQ(button->GetCaptionKey(), CTitrationRibbonLogic::TherapyTextKey(state));

    answer = UI::MessageAnswer::Ok;
    ASSERT_TRUE(m_bar->ExecuteCommand(TitrationId::kTherapy));
    // The model has only been asked, so the cached state changes ahead of the device: to 0 if
    // therapy was running, otherwise to 1. The request itself is awaited afterwards.
    EXPECT_EQ(button->GetCaptionKey(), CTitrationRibbonLogic::TherapyTextKey(state != 0 ? 0 : 1))
        << "flipped before the ventilator answers";
    ASSERT_TRUE(PumpUntil([&] { return m_device->Count(Cmd::kStandby) == 1; }));
}

TEST_F(TitrationRibbon, TheFloatingPanelAndTheTherapyButtonFollowTheVentilator) {
    Connect({});
    m_bar = std::make_unique<UI::CRibbonBar>();
    // Filled in by hand because Build switches the floating panel off. Nothing is submitted here,
    // so the store function may simply refuse.
    TitrationRibbonHooks hooks;
    hooks.storeSnapshot = [] { return false; };
    m_ribbon = AddTitrationCategory(*m_bar, *m_vtlt, hooks);
    QWidget* panel = m_ribbon->GetFloatingPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    panel->hide();
    ASSERT_TRUE(m_bar->ExecuteCommand(TitrationId::kShowPanel));
    EXPECT_TRUE(panel->isVisible());

    const int before = m_ribbon->Logic().GetCachedRunState();
    // Picks the opposite of the current state. 5 instead of 1 shows that the cache takes over the
    // reported value itself and not merely whether therapy runs.
    const int after = before != 0 ? 0 : 5;
    m_device->Standby(after);
    ASSERT_TRUE(PumpUntil([&] { return m_listener.standby == 1; }));
    m_ribbon->SyncTherapyButton(); // as the ventilator listener's OnStandby does
    EXPECT_EQ(m_ribbon->Logic().GetCachedRunState(), after);
    EXPECT_EQ(Element(TitrationId::kTherapy)->GetCaptionKey(), CTitrationRibbonLogic::TherapyTextKey(after));
}

TEST_F(TitrationRibbon, TheSettingsDialogOpensAfterTheCommandAndEndsWhenTheVentilatorLeaves) {
    Connect({});
    Build();
    bool sawDialog = false;
    // Fires inside the dialog's own event loop, while the pump below is still waiting for exec to
    // return. Destroying the ribbon there has to close the dialog, or the wait would not end.
    QTimer::singleShot(50, [&] {
        sawDialog = QApplication::activeModalWidget() != nullptr;
        m_ribbon.reset(); // the ventilator left while the dialog is open
    });
    ASSERT_TRUE(m_bar->ExecuteCommand(TitrationId::kLaunchSettings));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "posted, not run inside the command";
    ASSERT_TRUE(PumpUntil([&] { return m_ribbon == nullptr; }));
    // Without this the test could pass with a timer that fired before the dialog was up.
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The further-settings parameters whose label or list is not on screen.
std::string NotShown(const Titration::CSettingParamentDlgs& dialog, const Titration::CQelVtlt& vtlt) {
    std::vector<int> parameters;
    // An empty list counts as a failure, since a loop over nothing would otherwise report that all
    // is shown.
    vtlt.InitialVector(20, parameters);
    if (parameters.empty())
        return "no parameter to show";
    // Collects every gap instead of stopping at the first, as in " label 12 list 12", so a failed
    // comparison prints the whole list. An empty result means that all is on screen.
    std::string missing;
    for (int p : parameters) {
        const QLabel* label = dialog.Label(p);
        const QComboBox* list = dialog.List(p);
        if (label == nullptr || !label->isVisible() || label->text().isEmpty())
            missing += " label " + std::to_string(p);
        if (list == nullptr || !list->isVisible() || list->count() == 0)
            missing += " list " + std::to_string(p);
    }
    // Finds lists left over from an earlier mode, which the loop above cannot see because it asks
    // only for the parameters expected now.
    if (dialog.ListCount() != static_cast<int>(parameters.size()))
        missing += " " + std::to_string(dialog.ListCount()) + " lists";
    return missing;
}

// One start mode and the mode that arrives later, both in the model's numbering; modeButton is the
// command that selects the first.
struct FurtherSettingsCase {
    const char* name;
    Win32::UINT modeButton;
    int mode;
    int laterMode; // a setup of another mode arrives while the dialog is open
};

class FurtherSettings : public TitrationRibbon, public ::testing::WithParamInterface<FurtherSettingsCase> {};

// "More settings..." opens the dialog as the program does (posted, exec):
// every parameter has its label and its list on screen, and still after the
// ventilator changed its mode and after a language change.
TEST_P(FurtherSettings, OpenedByTheRibbonEveryParameterIsOnScreen) {
    const FurtherSettingsCase& c = GetParam();
    Connect({});
    Build();
    ASSERT_TRUE(m_bar->ExecuteCommand(c.modeButton));
    ASSERT_EQ(m_vtlt->GetCurrentMode(), c.mode);
    // Stays as it is if no dialog appears, so the failure message names the cause.
    std::string opened = "never opened";
    std::string afterMode;
    std::string afterLanguage;
    int modeSeen = -1;
    QTimer poll;
    poll.setInterval(5);
    // Runs while exec blocks the test body, so results go into strings and are compared after the
    // dialog has closed. The first tick that finds the dialog stops the timer, which limits the
    // checks to one run and also serves as the end condition of the wait.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<Titration::CSettingParamentDlgs*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        poll.stop();
        opened = NotShown(*dialog, *m_vtlt);
        // Plays a setup with another mode coming from the ventilator. The dialog must replace its
        // rows while it is open.
        m_ribbon->ShowVentilatorMode(c.laterMode);
        modeSeen = m_vtlt->GetCurrentMode();
        afterMode = NotShown(*dialog, *m_vtlt);
        QEL::Util::UI::CUpdateUIManager::GetInstance()->UpdateUI();
        afterLanguage = NotShown(*dialog, *m_vtlt);
        // Leaves by Cancel. The mode must stay the one reported meanwhile and not fall back to the
        // one held when the dialog opened.
        dialog->reject();
    });
    poll.start();
    ASSERT_TRUE(m_bar->ExecuteCommand(TitrationId::kLaunchSettings));
    ASSERT_TRUE(PumpUntil([&] { return !poll.isActive() && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(opened, "");
    EXPECT_EQ(afterMode, "");
    EXPECT_EQ(afterLanguage, "");
    EXPECT_EQ(modeSeen, c.laterMode);
    EXPECT_EQ(m_vtlt->GetCurrentMode(), c.laterMode) << "Cancel keeps the mode the ventilator reported";
}

// The two cases run in opposite directions, 0 to 4 and 4 to 0, so the rows are exchanged both
// ways.
INSTANTIATE_TEST_SUITE_P(Modes, FurtherSettings,
                         ::testing::Values(FurtherSettingsCase{"Cpap", TitrationId::kModeCpap, 0, 4},
                                           FurtherSettingsCase{"S", TitrationId::kModeS, 4, 0}),
                         [](const ::testing::TestParamInfo<FurtherSettingsCase>& info) {
                             // The name becomes part of the test name, where only letters, digits
                             // and underscores are allowed.
                             return std::string(info.param.name);
                         });

TEST_F(TitrationRibbon, RemovingTheCategoryLeavesNoHandlerBehind) {
    Connect({});
    int curves = 0;
    m_bar = std::make_unique<UI::CRibbonBar>();
    m_bar->AddCategory("first", 1);
    TitrationRibbonHooks hooks;
    hooks.floatingPanel = false;
    // Adds 1 when the curves are announced and takes 1 away when they are withdrawn, so 0 at the
    // end proves that each call had its counterpart.
    hooks.ventilatorCurves = [&](bool present) { curves += present ? 1 : -1; };
    m_ribbon = AddTitrationCategory(*m_bar, *m_vtlt, hooks);
    EXPECT_EQ(curves, 1);
    EXPECT_EQ(m_bar->GetCategoryCount(), 2);
    m_ribbon.reset();
    EXPECT_EQ(curves, 0);
    EXPECT_EQ(m_bar->GetCategoryCount(), 1);
    // The command and the update both run after the ribbon is destroyed; a handler left in the bar
    // would reach a dead object or send a setup.
    m_bar->ExecuteCommand(TitrationId::kSubmit); // a stale id reaches nobody
    m_bar->UpdateCommands();
    m_loop.PumpFor(100ms);
    EXPECT_EQ(m_device->Count(Cmd::kUpdateSetup), 0);
}

} // namespace
} // namespace QEL::DAq::Bars::Test
