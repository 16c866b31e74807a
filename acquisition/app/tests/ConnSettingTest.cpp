// The connection settings: the checks as a table, what Apply does to the
// links and the store, the sheet off screen, and a changed recorder port on a
// real hub with a simulated recorder.

#include "AppFixture.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/app/CConnSettingModel.h"
#include "acquisition/app/CHubLinks.h"
#include "acquisition/app/CIpAddressEdit.h"
#include "acquisition/app/CSettingPropertySheet.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/testing/LogCapture.h"
#include "platform/ui/CBalloonTip.h"
#include "studystore/CConnSettingDao.h"
#include "suitecommon/CInitDatabase.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include <set>

using namespace AcqAppTest;
using namespace QEL::DAq;
using QEL::LANGPACK::Tr;

namespace {

// Notes every call that reaches the links.
class CLinkSpy : public CILinkControl {
public:
    // Port and address are joined by one blank even when the address is empty, so port 8082
    // without an address is noted as "listen 8082 " with a trailing blank. The expected lists
    // below rely on that exact text.
    int ListenRecorder(unsigned port, const std::string& address) override {
        calls.push_back("listen " + std::to_string(port) + " " + address);
        return 1;
    }
    void CloseRecorderTcp() override { calls.push_back("close tcp"); }
    void StartSerialDiscovery() override { calls.push_back("serial on"); }
    void StopSerial() override { calls.push_back("serial off"); }
    // All three parts are always joined by single blanks. Port 3390 with neither address nor peer
    // ends in two blanks, and a peer without an address stands after two blanks.
    void OpenVentilator(int port, const std::string& address, const std::string& peer) override {
        calls.push_back("vent open " + std::to_string(port) + " " + address + " " + peer);
    }
    void CloseVentilator() override { calls.push_back("vent close"); }
    // Kept in the order of arrival. The tests compare the whole vector, so a missing call, an
    // extra one or a swapped pair all fail.
    std::vector<std::string> calls;
};

// A store in memory that can be told to fail.
class CStoreSpy : public CIConnStore {
public:
    int Load(ConnSettings& settings) override {
        settings = stored;
        return 1;
    }
    int LoadDefaults(ConnSettings& settings) override {
        settings = Defaults();
        return 1;
    }
    // The attempt is counted before fail is looked at, so saves includes refused writes. A refused
    // write returns 0 and leaves stored as it was.
    int Save(const ConnSettings& settings) override {
        ++saves;
        if (fail)
            return 0;
        stored = settings;
        return 1;
    }
    // The common starting point of the tables. Its ports 8081 and 3388 come back in the expected
    // calls, so changing them here means changing those texts too. The listen address and the
    // ventilator peer are not set, and the expected calls count on both being empty.
    static ConnSettings Defaults() {
        ConnSettings s;
        s.conn.J8Port = 8081;
        s.conn.J8SerialEnabled = false;
        s.conn.TitrationEnabled = true;
        s.conn.TitrationPort = 3388;
        s.conn.CameraEnabled = false;
        s.conn.CameraIP = "127.0.0.1";
        s.conn.CameraPort = 8000;
        s.conn.CameraUsername = "admin";
        s.conn.CameraPassword = "built-in-secret";
        return s;
    }
    // Starts equal to the defaults, so a row that saves nothing still finds store and memory
    // alike.
    ConnSettings stored = Defaults();
    int saves = 0;
    bool fail = false;
};

// Each row starts from a valid default form, edits it and names the field that must be reported,
// with ConnField::None for a form that is accepted.
TEST(ConnSettingModel, ValidationTakesBlanksAroundPortsAndRefusesBadValuesAtTheirField) {
    struct Case {
        const char* what;
        std::function<void(ConnForm&)> edit;
        ConnField failsAt;
    };
    const std::vector<Case> cases = {
        {"port 0", [](ConnForm& f) { f.j8Port = "0"; }, ConnField::J8Port},
        {"port 65536", [](ConnForm& f) { f.j8Port = "65536"; }, ConnField::J8Port},
        {"letters", [](ConnForm& f) { f.j8Port = "12a"; }, ConnField::J8Port},
        {"empty", [](ConnForm& f) { f.j8Port = ""; }, ConnField::J8Port},
        {"far too long", [](ConnForm& f) { f.j8Port = "99999999999999999999"; }, ConnField::J8Port},
        {"blanks around", [](ConnForm& f) { f.j8Port = " 8082 "; }, ConnField::None},
        {"titration port 65536", [](ConnForm& f) { f.titrationPort = "65536"; }, ConnField::TitrationPort},
        {"titration port = recorder port, titration off",
         [](ConnForm& f) {
             // The clash counts even while titration is off, and it is reported at the titration
             // box although 8081 is the recorder's default port.
             f.titration = false;
             f.titrationPort = "8081";
         },
         ConnField::TitrationPort},
        {"camera address", [](ConnForm& f) { f.cameraIP = "300.1.1.1"; }, ConnField::CameraIP},
        {"camera port", [](ConnForm& f) { f.cameraPort = "0"; }, ConnField::CameraPort},
        {"listen address", [](ConnForm& f) { f.listenAddress = "10.0.0"; }, ConnField::ListenAddress},
        {"listen address empty", [](ConnForm& f) { f.listenAddress = ""; }, ConnField::None},
        {"ventilator peer", [](ConnForm& f) { f.ventilatorPeer = "1.2.3.256"; }, ConnField::VentilatorPeer},
        {"ventilator peer given", [](ConnForm& f) { f.ventilatorPeer = "192.0.2.7"; }, ConnField::None},
    };
    for (const Case& c : cases) {
        ConnForm form = CConnSettingModel::ToForm(CStoreSpy::Defaults());
        c.edit(form);
        // Validate writes the parsed values in here. A fresh copy for each row keeps one row's
        // result out of the next.
        ConnSettings working = CStoreSpy::Defaults();
        ConnError error;
        const bool ok = CConnSettingModel::Validate(form, working, error);
        // The return value and the field are checked separately: an accepted form must also leave
        // the field at None.
        EXPECT_EQ(ok, c.failsAt == ConnField::None) << c.what;
        EXPECT_EQ(error.field, c.failsAt) << c.what;
        // The row is found by its text, so the name in the table and this string must change
        // together. The blanks must be gone from the parsed number: " 8082 " becomes 8082.
        if (ok && std::string(c.what) == "blanks around") {
            EXPECT_EQ(working.conn.J8Port, 8082);
        }
    }
}

// Each row edits the form made from the current settings, then lists the exact link calls in order
// and the number of saves.
TEST(ConnSettingModel, ApplyActsOnlyOnWhatChangedAndOnlyAfterTheStoreSucceeded) {
    struct Case {
        const char* what;
        std::function<void(ConnForm&)> edit;
        std::vector<std::string> calls;
        int saves;
    };
    // A changed link is closed before it is opened again. The listen address serves both links, so
    // changing it restarts the recorder's link and then the ventilator's, while the peer concerns
    // the ventilator alone. " 8081 " parses to the port already in use and so counts as unchanged.
    // The camera password is saved without any link call.
    const std::vector<Case> cases = {
        {"unchanged", [](ConnForm&) {}, {}, 0},
        {"blanks only", [](ConnForm& f) { f.j8Port = " 8081 "; }, {}, 0},
        {"recorder port", [](ConnForm& f) { f.j8Port = "8082"; }, {"close tcp", "listen 8082 "}, 1},
        {"serial on", [](ConnForm& f) { f.serial = true; }, {"serial on"}, 1},
        {"titration off", [](ConnForm& f) { f.titration = false; }, {"vent close"}, 1},
        {"titration port",
         [](ConnForm& f) { f.titrationPort = "3390"; },
         {"vent close", "vent open 3390  "},
         1},
        {"listen address",
         [](ConnForm& f) { f.listenAddress = "127.0.0.1"; },
         {"close tcp", "listen 8081 127.0.0.1", "vent close", "vent open 3388 127.0.0.1 "},
         1},
        {"ventilator peer",
         [](ConnForm& f) { f.ventilatorPeer = "127.0.0.2"; },
         {"vent close", "vent open 3388  127.0.0.2"},
         1},
        {"camera password", [](ConnForm& f) { f.cameraPassword = "n3w"; }, {}, 1},
    };
    for (const Case& c : cases) {
        // New spies for each row, so that calls and saves count for this row alone.
        CLinkSpy links;
        CStoreSpy store;
        ConnSettings current = CStoreSpy::Defaults();
        ConnForm form = CConnSettingModel::ToForm(current);
        c.edit(form);
        ConnError error;
        // Apply brings current up to date itself, which the comparison with the store below
        // depends on.
        CConnSettingModel::Apply(form, current, links, store, error);
        EXPECT_EQ(links.calls, c.calls) << c.what;
        EXPECT_EQ(store.saves, c.saves) << c.what;
        // This holds for the rows without a save as well: both sides start from Defaults() and
        // stay there.
        EXPECT_TRUE(store.stored == current) << c.what << ": memory and store agree";
    }
}

// The save comes before any effect. If it is refused, Apply stops before a link is closed or
// current is overwritten, so the program goes on with port 8081. In the opposite order the links
// would be on 9000 while the store still said 8081.
TEST(ConnSettingModel, AFailedStoreChangesNeitherLinksNorMemory) {
    CLinkSpy links;
    CStoreSpy store;
    store.fail = true;
    ConnSettings current = CStoreSpy::Defaults();
    ConnForm form = CConnSettingModel::ToForm(current);
    form.j8Port = "9000";
    ConnError error;
    EXPECT_EQ(CConnSettingModel::Apply(form, current, links, store, error),
              CConnSettingModel::ApplyResult::StoreFailed);
    EXPECT_TRUE(links.calls.empty());
    EXPECT_EQ(current.conn.J8Port, 8081);
}

// The sheet gets pointers to the fixture's own settings, links and store, so a test reads the
// effect of a button straight from these members. They outlive every sheet made inside a test
// body.
class ConnSettingSheetTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        RegisterModules();
        // Memory begins as a copy of what is stored. A test that changes m_current and needs the
        // two to agree must set m_store.stored too.
        m_current = m_store.stored;
    }
    ConnSettingsAccess Access() { return ConnSettingsAccess{&m_current, &m_links, &m_store}; }
    // The whole text must match the translated key, so a message with anything added around it
    // does not count.
    bool Shown(const std::string& key) const {
        for (const auto& message : m_messages)
            if (message.text == Tr(key))
                return true;
        return false;
    }
    CLinkSpy m_links;
    CStoreSpy m_store;
    ConnSettings m_current;
};

TEST_F(ConnSettingSheetTest, TheSheetShowsTheSettingsAndMasksThePassword) {
    m_current.listenAddress = "127.0.0.1";
    CSettingPropertySheet sheet(Access());
    sheet.show();
    CSettingConnPage& page = sheet.Page();
    EXPECT_EQ(page.J8PortEdit()->text(), QStringLiteral("8081"));
    EXPECT_EQ(page.J8PortEdit()->maxLength(), 5);
    EXPECT_TRUE(page.TitrationCheck()->isChecked());
    EXPECT_EQ(page.CameraIPEdit()->GetAddress(), "127.0.0.1");
    EXPECT_EQ(page.ListenAddressEdit()->GetAddress(), "127.0.0.1");
    EXPECT_EQ(page.VentilatorPeerEdit()->GetAddress(), "");
    EXPECT_EQ(page.CameraPasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page.CameraPasswordEdit()->maxLength(), 16);
    // Apply follows the difference between the boxes and memory, not the mere fact of an edit.
    // Filling the page on opening must leave it off, and returning to 8081 below turns it off
    // again.
    EXPECT_FALSE(sheet.IsApplyEnabled());
    // Digits only in a port box.
    page.J8PortEdit()->clear();
    // Key events pass the box's input check as real typing does, so the letter is dropped and 8,
    // 0, a, 8 leaves 808. A setText() would go past a QLineEdit validator and not show this.
    QTest::keyClicks(page.J8PortEdit(), QStringLiteral("80a8"));
    EXPECT_EQ(page.J8PortEdit()->text(), QStringLiteral("808"));
    EXPECT_TRUE(sheet.IsApplyEnabled()) << "something differs";
    page.J8PortEdit()->setText(QStringLiteral("8081"));
    EXPECT_FALSE(sheet.IsApplyEnabled()) << "back to what is in memory";
}

TEST_F(ConnSettingSheetTest, AnInvalidPortKeepsTheSheetOpenWithABalloonAtThatBox) {
    CSettingPropertySheet sheet(Access());
    sheet.show();
    // 8081 is a port in range; it is refused here because the recorder already has it.
    sheet.Page().TitrationPortEdit()->setText(QStringLiteral("8081"));
    EXPECT_FALSE(sheet.Press(QEL::UI::SheetButton::Ok));
    EXPECT_TRUE(sheet.isVisible());
    ASSERT_TRUE(sheet.Page().ErrorTip().IsShown());
    // The tip is searched for inside the text, so the balloon may say more than the tip alone.
    EXPECT_NE(sheet.Page().ErrorTip().GetShownText().find(Tr("setting_conn_titration_port_tip")),
              std::string::npos);
    EXPECT_EQ(m_store.saves, 0);
    EXPECT_TRUE(m_links.calls.empty());
}

TEST_F(ConnSettingSheetTest, RestoringDefaultsThenCancelChangesNothing) {
    // Memory and store both get values that differ from the defaults. Otherwise the restore would
    // change nothing on the page, and a Cancel that wrote something would go unnoticed.
    m_current.conn.J8Port = 9100;
    m_current.conn.CameraEnabled = true;
    m_store.stored = m_current;
    CSettingPropertySheet sheet(Access());
    sheet.show();
    // After the confirmation only the boxes take the defaults. Memory keeps 9100 until OK or
    // Apply, which is why Apply becomes available and Cancel has nothing to undo.
    QTest::mouseClick(sheet.Page().RestoreButton(), Qt::LeftButton);
    EXPECT_TRUE(Shown("setting_conn_restore_confirm"));
    EXPECT_EQ(sheet.Page().J8PortEdit()->text(), QStringLiteral("8081"));
    EXPECT_TRUE(sheet.IsApplyEnabled());
    sheet.Press(QEL::UI::SheetButton::Cancel);
    EXPECT_EQ(m_current.conn.J8Port, 9100);
    EXPECT_TRUE(m_current.conn.CameraEnabled);
    EXPECT_EQ(m_store.saves, 0);
    EXPECT_TRUE(m_links.calls.empty());
}

TEST_F(ConnSettingSheetTest, AFailedStoreIsShownAndTheSheetStaysOpen) {
    m_store.fail = true;
    CSettingPropertySheet sheet(Access());
    sheet.show();
    // The value itself is valid, so the sheet gets past the checks and it is the store that
    // refuses.
    sheet.Page().J8PortEdit()->setText(QStringLiteral("9001"));
    EXPECT_FALSE(sheet.Press(QEL::UI::SheetButton::Ok));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(Shown("setting_conn_store_failed"));
    EXPECT_EQ(m_current.conn.J8Port, 8081);
    EXPECT_TRUE(m_links.calls.empty());
}

TEST_F(ConnSettingSheetTest, EnablingTheCameraWithTheBuiltInPasswordWarnsAndNothingLogsThePassword) {
    // Capturing starts before the sheet exists, so whatever is logged on opening, warning,
    // applying and closing is searched at the end.
    LogCapture log;
    CSettingPropertySheet sheet(Access());
    sheet.show();
    // The warning belongs to switching the box on: it is expected before Apply is pressed, and it
    // does not stop the Apply that follows.
    sheet.Page().CameraCheck()->click();
    EXPECT_TRUE(Shown("setting_conn_camera_default_password"));
    EXPECT_TRUE(sheet.Press(QEL::UI::SheetButton::Apply));
    EXPECT_TRUE(m_current.conn.CameraEnabled);

    // Without this the first warning would still be in the list and fail the check below.
    m_messages.clear();
    sheet.Page().CameraPasswordEdit()->setText(QStringLiteral("own-secret"));
    // The camera is on after the Apply above, so the first click switches it off and the second on
    // again, which is the step that could warn.
    sheet.Page().CameraCheck()->click();
    sheet.Page().CameraCheck()->click();
    EXPECT_FALSE(Shown("setting_conn_camera_default_password"))
        << "a password of one's own is not warned about";
    EXPECT_TRUE(sheet.Press(QEL::UI::SheetButton::Ok));
    EXPECT_EQ(m_store.stored.conn.CameraPassword, "own-secret");
    // Both passwords used in this test contain this word, so one search covers the built-in one
    // and the user's own.
    EXPECT_EQ(log.Dump().find("secret"), std::string::npos) << log.Dump();
}

TEST_F(ConnSettingSheetTest, TheStoreKeepsThePasswordSealedAndTheAddressesAsConfigRows) {
    // SQLite creates a database file but not its folder, so the folder has to be there first.
    fs::create_directories(Paths().GetSysDBPath().parent_path());
    ASSERT_EQ(QEL::VY7::Common::CInitDatabase::InitSysDB(Paths().GetSysDBPath()), 1);
    CConnSettingStore store(Paths().GetSysDBPath(), SettingsFolder());
    ConnSettings defaults;
    ASSERT_EQ(store.LoadDefaults(defaults), 1);
    EXPECT_EQ(defaults.conn.CameraPassword, "dorvane482")
        << "the built-in account of defaults/ConnSetting.ini";
    ConnSettings changed = defaults;
    changed.conn.CameraPassword = "own-secret";
    changed.listenAddress = "127.0.0.1";
    changed.ventilatorPeer = "192.0.2.7";
    ASSERT_EQ(store.Save(changed), 1);
    // Loaded into a fresh object, so that equality can only come from what was read back.
    ConnSettings read;
    ASSERT_EQ(store.Load(read), 1);
    EXPECT_TRUE(read == changed);
    // Reads the column with the sqlite3 tool, past the store's own Load, to see what the file
    // really holds.
    const std::string table =
        Shell("sqlite3 '" + Paths().GetSysDBPath().string() + "' 'SELECT CameraPassword FROM ConnSetting;'");
    EXPECT_EQ(table.find("own-secret"), std::string::npos) << "stored sealed";
}

TEST_F(ConnSettingSheetTest, AChangedRecorderPortDropsTheRecorderAndListensOnTheNewPortAtOnce) {
    // The links are made from the hub and declared after it, so they are destroyed before it.
    CDeviceHub hub(Loop(), fs::path(SUITE_SOURCE_DIR) / "resources" / "Battery");
    CHubLinks links(hub);
    // Each listener takes a port the system picks: the ports stored below are
    // only the settings' texts.
    links.SetAnyRecorderPort(true);
    m_current.conn.J8Port = 8081;
    // With titration off no ventilator listener comes up. The check of this process's listening
    // ports below needs the recorder's to be the only one.
    m_current.conn.TitrationEnabled = false;
    m_current.listenAddress = "127.0.0.1";
    CConnSettingModel::StartLinks(m_current, links);
    // The port reads 0 until the listener is up.
    ASSERT_TRUE(PumpUntil([&] { return hub.GetWnd().GetListenPort() != 0; }, kLong));
    const std::uint16_t oldPort = hub.GetWnd().GetListenPort();
    CSimRecorder recorder(oldPort, "J8P-PORT");
    // The recorder must be the active one before the port changes. Otherwise the later wait for no
    // active client would be met at once and prove nothing.
    ASSERT_TRUE(PumpUntil([&] { return hub.GetWnd().GetActiveSN() == "J8P-PORT"; }, kLong));

    ConnForm form = CConnSettingModel::ToForm(m_current);
    // A value other than 8081 is enough for Apply to see a change; the port really opened is read
    // back as newPort.
    form.j8Port = "8082";
    ConnError error;
    ASSERT_EQ(CConnSettingModel::Apply(form, m_current, links, m_store, error),
              CConnSettingModel::ApplyResult::Applied);
    EXPECT_TRUE(PumpUntil([&] { return hub.GetWnd().GetActiveClient() == nullptr; }, kLong))
        << "the recorder on the old port is reported lost";
    // The old listener closed and a new one up: this program listens on the
    // new port alone.
    const std::uint16_t newPort = hub.GetWnd().GetListenPort();
    ASSERT_NE(newPort, 0);
    const std::string sockets = ListeningSockets();
    // The whole set is compared, so an old listener left open fails the test just as a missing new
    // one does.
    EXPECT_EQ(ListeningPorts(::getpid()), std::set<std::uint16_t>{newPort}) << sockets;
    EXPECT_NE(sockets.find("127.0.0.1:" + std::to_string(newPort)), std::string::npos) << sockets;
    EXPECT_EQ(m_store.stored.conn.J8Port, 8082);
    // Closed and pumped while hub and links still exist, so that events still waiting in the loop
    // find them alive.
    hub.GetWnd().Close();
    Pump(100ms);
}

} // namespace
