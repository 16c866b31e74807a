// The device list: the selection rule as a table, and the dialog off screen
// with rows that come and go with a simulated recorder on loopback.

#include "AppFixture.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/app/CConnSettingModel.h"
#include "acquisition/app/CDeviceInfoDlg.h"
#include "acquisition/app/CDeviceListDlg.h"
#include "acquisition/app/CDeviceListModel.h"
#include "acquisition/app/CHubLinks.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CGrid.h"

#include <QPushButton>
#include <QTest>

using namespace AcqAppTest;
using namespace QEL::DAq;
using QEL::LANGPACK::Tr;
using Kind = CDeviceListModel::Decision::Kind;

namespace {

constexpr unsigned kJ8Pro = 0x60004;
constexpr unsigned kJ8 = 0x60001;

// Each row adds its devices to an empty model in the given order, selects one by index and
// compares the kind of decision, the model code and the message key.
TEST(DeviceListModel, TheSelectionRuleAcceptsARecorderAndAVentilatorOnlyWithExactlyOneRecorder) {
    // Rows know their device by its address, so these integers only supply three distinct
    // addresses.
    const int recorderA = 1, recorderB = 2, vent = 3;
    struct Case {
        const char* what;
        std::vector<DeviceRow> rows;
        int selected;
        // Separates the OK button from a double click. Without a selection OK asks for a device,
        // while a double click does nothing.
        bool fromOk;
        Kind kind;
        unsigned model;
        std::string message;
    };
    const DeviceRow a = CDeviceListModel::RecorderRow(&recorderA, kJ8Pro, "A", "V1");
    const DeviceRow b = CDeviceListModel::RecorderRow(&recorderB, kJ8, "B", "V1");
    const DeviceRow v = CDeviceListModel::VentilatorRow(&vent, "VENT");
    // Model code 0 makes a recorder that cannot be accepted yet: selecting it gives Nothing,
    // without a message, even from OK.
    const DeviceRow unknown = CDeviceListModel::RecorderRow(&recorderB, 0, "", "");
    // A ventilator row stands for the one recorder in the list: with {a, v} and row 1 selected,
    // the code accepted is that of a. With a and b both present the choice is open, so the user is
    // asked to pick a recorder, and with none there is a message of its own. An index of -1 means
    // no selection.
    const std::vector<Case> cases = {
        {"OK without a selection", {a}, -1, true, Kind::Message, 0, "daq_devicelist_select_device"},
        {"double click without a selection", {a}, -1, false, Kind::Nothing, 0, ""},
        {"the recorder", {v, a}, 1, true, Kind::Accept, kJ8Pro, ""},
        {"ventilator with one recorder", {a, v}, 1, true, Kind::Accept, kJ8Pro, ""},
        {"ventilator with two recorders", {a, b, v}, 2, true, Kind::Message, 0, "daq_devicelist_select_j8"},
        {"ventilator alone", {v}, 0, false, Kind::Message, 0, "daq_devicelist_no_j8"},
        {"a recorder without a model", {unknown}, 0, true, Kind::Nothing, 0, ""},
    };
    for (const Case& c : cases) {
        CDeviceListModel model;
        for (const DeviceRow& row : c.rows)
            model.AddRow(row);
        const auto decision = model.Select(c.selected, c.fromOk);
        EXPECT_EQ(decision.kind, c.kind) << c.what;
        EXPECT_EQ(decision.modelCode, c.model) << c.what;
        EXPECT_EQ(decision.messageKey, c.message) << c.what;
    }
    EXPECT_EQ(v.cells[2], "Ventilator");
    EXPECT_EQ(a.cells[1], "-");
}

class DeviceListDialogTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        RegisterModules();
        m_hub = std::make_unique<CDeviceHub>(Loop(), fs::path(SUITE_SOURCE_DIR) / "resources" / "Battery");
        m_links = std::make_unique<CHubLinks>(*m_hub);
        m_links->SetAnyRecorderPort(true);
        m_settings.conn.J8Port = 8081; // listened for on a port the system picks
        // Without titration only the recorder's listener is started, so no real ventilator can add
        // a row of its own.
        m_settings.conn.TitrationEnabled = false;
        m_settings.listenAddress = "127.0.0.1";
    }
    // Takes things down in the reverse of the order in SetUp. The window closes first and the loop
    // gets time for the events of that, then the links go before the hub they were made from.
    void TearDown() override {
        m_hub->GetWnd().Close();
        Pump(100ms);
        m_links.reset();
        m_hub.reset();
        AppFixture::TearDown();
    }
    std::unique_ptr<CDeviceListDlg> Open() {
        // No store is passed, since the tests here save no settings.
        auto dialog =
            std::make_unique<CDeviceListDlg>(*m_hub, ConnSettingsAccess{&m_settings, m_links.get(), nullptr});
        dialog->show();
        return dialog;
    }
    std::unique_ptr<CDeviceHub> m_hub;
    std::unique_ptr<CHubLinks> m_links;
    ConnSettings m_settings;
};

TEST_F(DeviceListDialogTest, OkWithoutARowAsksForADeviceAndStaysOpen) {
    auto dialog = Open();
    EXPECT_EQ(dialog->Grid().GetColumnCount(), 4);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, Tr("daq_devicelist_select_device"));
    EXPECT_EQ(m_messages[0].icon, QEL::UI::MessageIcon::Warning);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), 0);
}

TEST_F(DeviceListDialogTest, RowsFollowTheLinksAndAReturningRecorderGetsANewRowAtTheEnd) {
    auto dialog = Open();
    ASSERT_TRUE(PumpUntil([&] { return m_hub->GetWnd().GetListenPort() != 0; }, kLong))
        << "the dialog starts the links";
    const std::uint16_t port = m_hub->GetWnd().GetListenPort();
    // Held by pointer so that reset() can end the connection in the middle of the test.
    auto recorder = std::make_unique<CSimRecorder>(port, "J8P-ROWS");
    ASSERT_TRUE(PumpUntil([&] { return dialog->Grid().GetRowCount() == 1; }, kLong));
    EXPECT_EQ(dialog->Grid().GetText(0, 0), "J8P-ROWS");
    EXPECT_EQ(dialog->Grid().GetText(0, 1), "-");
    EXPECT_EQ(dialog->Grid().GetText(0, 2), "J8 Pro");
    EXPECT_FALSE(dialog->Grid().GetText(0, 3).empty());

    // The ventilator's listener call, as when it delivered its setup.
    dialog->AddVentilatorRow(&m_hub->GetVtlt());
    // There were two rows, the recorder at 0 and the ventilator at 1. One must remain, and its
    // type below shows that the ventilator moved up to row 0.
    recorder.reset();
    ASSERT_TRUE(PumpUntil([&] { return dialog->Grid().GetRowCount() == 1; }, kLong))
        << "the recorder's row goes";
    EXPECT_EQ(dialog->Grid().GetText(0, 2), "Ventilator");

    // The same port is used again, as the listener outlives a lost recorder. The newcomer must
    // land in row 1 behind the ventilator, not in the recorder's former place at 0.
    recorder = std::make_unique<CSimRecorder>(port, "J8P-BACK");
    ASSERT_TRUE(PumpUntil([&] { return dialog->Grid().GetRowCount() == 2; }, kLong));
    EXPECT_EQ(dialog->Grid().GetText(1, 0), "J8P-BACK") << "a new row at the end";

    // The ventilator row with exactly one recorder accepts that recorder.
    dialog->Grid().SetCurrentRow(0);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The hub gets the recorder's model code although the selected row was the ventilator's.
    EXPECT_EQ(m_hub->GetModelCode(), kJ8Pro);
    EXPECT_TRUE(m_messages.empty());
    // Destroys the dialog. The hub must hold no pointer to it from here on, or the next device
    // event would reach a dead object.
    dialog.reset();
    EXPECT_EQ(m_hub->GetDeviceList(), nullptr) << "a closed list is no longer told of devices";
    EXPECT_TRUE(IsListening(port)) << "the links stay open after the dialog";

    // The device information shows the active recorder.
    CDeviceInfoDlg info(*m_hub);
    EXPECT_EQ(info.Model(), QStringLiteral("J8 Pro"));
    EXPECT_EQ(info.SerialNumber(), QStringLiteral("J8P-BACK"));
    EXPECT_FALSE(info.SoftwareVersion().isEmpty());
}

} // namespace
