// The update dialog off screen against the local server: the version rule,
// a failure's message, and Cancel during the download.

#include "UpdateTestSupport.h"

#include "acquisition/update/COnlineUpdateDlg.h"
#include "platform/ui/CMessageBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include <chrono>
#include <filesystem>
#include <functional>

namespace QEL::DAq::Update::Test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each message box request goes to a hook that records it as "caption|text" and returns m_answer,
// so a click in a test comes back without a person. The tests press the dialog's own buttons and
// then compare m_asked.
class OnlineUpdateDlg : public ::testing::Test {
protected:
    OnlineUpdateDlg() {
        UI::CMessageBox::SetAnswerHook([this](const UI::MessageBoxRequest& request) {
            m_asked.push_back(request.caption + "|" + request.text);
            return m_answer;
        });
    }
    // The hook holds a pointer to this fixture, so it is taken out before m_asked and m_answer are
    // destroyed; a later message would otherwise write into dead objects.
    ~OnlineUpdateDlg() override { UI::CMessageBox::SetAnswerHook({}); }
    // Keeps the event loop turning on the test's own thread, because the dialog cannot react to
    // queued events while the test merely sleeps.
    bool Wait(const std::function<bool()>& done, std::chrono::seconds within = 120s) {
        const auto end = std::chrono::steady_clock::now() + within;
        while (!done() && std::chrono::steady_clock::now() < end)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Asked once more after the loop, so a condition met in the last turn still counts; false
        // means the time ran out.
        return done();
    }

    CUpdateWorld m_world;
    std::vector<std::string> m_asked;
    // Read at the moment of each request, so a test can change the answer between two clicks.
    UI::MessageAnswer m_answer = UI::MessageAnswer::Ok;
};

TEST_F(OnlineUpdateDlg, TheProgramsOwnVersionInAnyCaseIsTheLatest) {
    // Without a language the text of "daq_version" is the key itself.
    for (const char* version : {"DAQ_Version", "daq_version2"}) {
        SCOPED_TRACE(version);
        m_world.Serve(CUpdateWorld::ListXml(version, {}), {});
        // Both passes share one fixture, so the first pass's message must not count in the second.
        m_asked.clear();
        COnlineUpdateDlg dialog(m_world.Settings());
        dialog.ShowUpdate();
        dialog.GetFirstButton()->click();
        ASSERT_TRUE(Wait([&] { return !dialog.IsWorking(); }));
        // "DAQ_Version" differs from the key "daq_version" in case alone and counts as the same
        // version; "daq_version2" is another one and brings the dialog to state 1.
        const bool latest = std::string(version) == "DAQ_Version";
        EXPECT_EQ(dialog.GetState(), latest ? 0 : 1);
        // These messages have no caption, hence the leading '|'.
        EXPECT_EQ(m_asked, latest ? std::vector<std::string>{"|daq_online_update_current_latest"}
                                  : std::vector<std::string>{});
        EXPECT_TRUE(dialog.isVisible());
        if (!latest) {
            EXPECT_EQ(dialog.GetFirstButton()->text().toStdString(), "daq_online_update_download_and_update");
        }
    }
}

TEST_F(OnlineUpdateDlg, TheStartupCheckIsQuietAndOffersOnlyAnotherVersion) {
    struct Case {
        const char* what;
        std::function<void()> serve;
        bool offered;
    };
    // The unsigned list names version 7.0 like the one before it, so the missing signature alone
    // turns the offer into none.
    for (const Case& c :
         {Case{"same version", [&] { m_world.Serve(CUpdateWorld::ListXml("Daq_Version", {}), {}); }, false},
          Case{"newer", [&] { m_world.Serve(CUpdateWorld::ListXml("7.0", {}), {}); }, true},
          Case{"unsigned", [&] { m_world.Serve(CUpdateWorld::ListXml("7.0", {}), {}, ""); }, false}}) {
        SCOPED_TRACE(c.what);
        c.serve();
        COnlineUpdateDlg dialog(m_world.Settings());
        EXPECT_EQ(dialog.CheckQuietly(), c.offered);
        EXPECT_EQ(dialog.GetState(), c.offered ? 1 : 0);
        EXPECT_TRUE(m_asked.empty()) << "no message at start-up";
        if (!c.offered) {
            EXPECT_EQ(RunStartupUpdateStep(nullptr, m_world.Settings()), StartupUpdate::NoUpdate);
        }
    }
}

// The list is signed with other.key while the settings hold sign.pub, so the check fails before a
// version is read and the state stays 0.
TEST_F(OnlineUpdateDlg, AFailureIsToldAndClosesTheDialog) {
    m_world.Serve(CUpdateWorld::ListXml("2", {}), {}, "other.key");
    COnlineUpdateDlg dialog(m_world.Settings());
    dialog.ShowUpdate();
    dialog.GetFirstButton()->click();
    ASSERT_TRUE(Wait([&] { return !dialog.IsWorking() && !dialog.isVisible(); }));
    EXPECT_EQ(m_asked, std::vector<std::string>{
                           "daq_online_update_update_fail|daq_online_update_fail_check_updatelist"});
    EXPECT_EQ(dialog.GetState(), 0);
}

TEST_F(OnlineUpdateDlg, CancelDuringTheDownloadAsksThenStopsAndDeletesThePartialFile) {
    const std::vector<ListFile> files = {{"slow.bin", std::string(1 << 20, 'x')}};
    m_world.Serve(CUpdateWorld::ListXml("9", files), files);
    COnlineUpdateDlg dialog(m_world.Settings());
    dialog.ShowUpdate();
    dialog.GetFirstButton()->click();
    ASSERT_TRUE(Wait([&] { return !dialog.IsWorking() && dialog.GetState() == 1; }));
    // The first click made the check and led to state 1; the same button now starts the download.
    dialog.GetFirstButton()->click();
    const auto partial = [&] { return !fs::is_empty(m_world.DownloadDir()); };
    ASSERT_TRUE(Wait(partial));
    EXPECT_EQ(dialog.GetInfoText().toStdString(), "1/1     slow.bin");
    EXPECT_TRUE(Wait([&] { return dialog.GetProgress() > 0; })) << "progress within the file";
    EXPECT_LT(dialog.GetProgress(), 10000);

    m_answer = UI::MessageAnswer::Cancel;
    dialog.GetSecondButton()->click();
    // Compared straight after the click with no Wait, so the question has to be asked and answered
    // inside click().
    EXPECT_EQ(m_asked, std::vector<std::string>{"|daq_online_update_abort_and_exit"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.IsWorking()) << "Cancel keeps the download going";

    m_answer = UI::MessageAnswer::Ok;
    dialog.GetSecondButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    // The dialog is hidden at once, but the worker may still be stopping; the folder can be judged
    // once it has ended.
    ASSERT_TRUE(Wait([&] { return !dialog.IsWorking(); }));
    EXPECT_FALSE(partial()) << "the partial file is deleted";
    EXPECT_EQ(m_asked.size(), 2U);
}

} // namespace
} // namespace QEL::DAq::Update::Test
