// The panel against call-logging fakes of the camera stack and the player:
// its flags, handles and the order of its calls.

#include "videopanel/CVideoDlg.h"

#include "CFakeVideoPlayer.h"
#include "platform/camera/CNoCameraStack.h"
#include "platform/log/CQelLog.h"
#include "tools/src/camera/CFakeNetCamera.h"
#include "videopanel/CVideoPanelModule.h"

#include <gmock/gmock.h>
#include <log4cplus/appender.h>
#include <log4cplus/spi/loggingevent.h>

#include <memory>

namespace QEL::VY7::Video::Test {

namespace {

using QEL::Camera::Sim::CFakeNetCamera;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Named once so that the tests can search the log and the camera calls for it.
constexpr const char* kPassword = "s3cret-pw";

// Copies each log message into a vector that it does not own; the vector must live until the
// appender is removed from the logger.
class CaptureAppender : public log4cplus::Appender {
public:
    explicit CaptureAppender(std::vector<std::string>* lines) : m_lines(lines) {
        setName(LOG4CPLUS_TEXT("videopanel-test-capture"));
    }
    // log4cplus expects this call in the destructor of the derived class, since close() can no
    // longer be reached as an override from the base destructor.
    ~CaptureAppender() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override {
        m_lines->push_back(LOG4CPLUS_TSTRING_TO_STRING(event.getMessage()));
    }

private:
    std::vector<std::string>* m_lines;
};

// Gives each test a fresh panel over two fakes and a captured log. The panel is declared last
// because it holds references to both fakes.
class VideoDlgTest : public ::testing::Test {
protected:
    VideoDlgTest() : m_camera(CFakeNetCamera::Options{false, "ffmpeg"}) {
        // The logger is shared by the whole process, so the appender added here has to be taken
        // off again in the destructor.
        QEL::Log::CQelLog::GetLogger().addAppender(
            log4cplus::SharedAppenderPtr(new CaptureAppender(&m_logged)));
        m_panel = std::make_unique<CVideoDlg>(m_camera, m_player);
    }
    ~VideoDlgTest() override {
        // The panel goes first, while the fakes still exist and the appender still records what
        // its shutdown logs.
        m_panel.reset();
        // Found by the name that the appender sets in its constructor. Left in place, it would
        // write into the destroyed m_logged during later tests.
        QEL::Log::CQelLog::GetLogger().removeAppender(LOG4CPLUS_TEXT("videopanel-test-capture"));
    }

    void Configure() { m_panel->VY7MonitorConfig("192.168.1.64", "admin", kPassword, 8000); }
    std::vector<std::string> Calls() const { return m_camera.GetCalls(); }

    std::vector<std::string> m_logged;
    CFakeNetCamera m_camera;
    CFakeVideoPlayer m_player;
    std::unique_ptr<CVideoDlg> m_panel;
};

// All three calls end in DVR_Login(), which returns before it touches the stack while no settings
// are present.
TEST_F(VideoDlgTest, RecordingBeforeTheCameraIsConfiguredFailsWithoutACall) {
    EXPECT_FALSE(m_panel->StartRecordVideo("/tmp/never.rmvb"));
    EXPECT_FALSE(m_panel->StartMonitor());
    EXPECT_FALSE(m_panel->DVR_Login());
    EXPECT_THAT(Calls(), IsEmpty());
    EXPECT_FALSE(m_panel->IsRecording());
}

TEST_F(VideoDlgTest, RecordingLogsInStartsTheLiveViewAndSavesIt) {
    // The panel works on the fake directly, without a CVideoPanelModule, so the test does the
    // setup itself. Clearing the calls makes the expected list start at the login.
    m_camera.Init();
    m_camera.ClearCalls();
    Configure();
    ASSERT_TRUE(m_panel->StartRecordVideo("/tmp/Ann-2026-01-01.rmvb"));
    // One call runs the whole chain. The first 0 is the login handle that RealPlay gets, the
    // second is the live handle that SaveRealData gets.
    EXPECT_THAT(Calls(), ElementsAre("Login(192.168.1.64, 8000, admin, ***)",
                                     "RealPlay(0, channel 1, link 0, window, blocked)",
                                     "SaveRealData(0, /tmp/Ann-2026-01-01.rmvb)"));
    EXPECT_TRUE(m_panel->IsLoggedIn());
    EXPECT_TRUE(m_panel->IsViewing());
    EXPECT_TRUE(m_panel->IsRecording());
    // The count comes from the device information that the fake fills in at login.
    EXPECT_EQ(m_panel->GetChannelCount(), 4);
    ASSERT_TRUE(m_panel->StopRecordVideo());
    EXPECT_FALSE(m_panel->IsRecording());
    // Ending a recording leaves the live view on.
    EXPECT_TRUE(m_panel->IsViewing());
    EXPECT_EQ(Calls().back(), "StopSaveRealData(0)");
}

TEST_F(VideoDlgTest, StartingTheLiveViewTwiceFailsAndLeavesItRunning) {
    m_camera.Init();
    Configure();
    ASSERT_TRUE(m_panel->StartMonitor());
    // An unchanged count shows that the second start reached neither the login nor RealPlay.
    const std::size_t calls = Calls().size();
    EXPECT_FALSE(m_panel->StartMonitor());
    EXPECT_EQ(Calls().size(), calls);
    EXPECT_TRUE(m_panel->IsViewing());
    // 0 is a real handle here, which is why the panel marks "none" with -1.
    EXPECT_EQ(m_panel->GetLiveHandle(), 0);
}

TEST_F(VideoDlgTest, StoppingTheLiveViewWhileRecordingStopsTheRecordingFirstAndKeepsTheLogin) {
    m_camera.Init();
    Configure();
    ASSERT_TRUE(m_panel->StartRecordVideo("/tmp/a.rmvb"));
    m_camera.ClearCalls();
    ASSERT_TRUE(m_panel->StopPlayMonitor());
    // The order matters: the recording is saved from the live view that the second call ends.
    EXPECT_THAT(Calls(), ElementsAre("StopSaveRealData(0)", "StopRealPlay(0)"));
    EXPECT_FALSE(m_panel->IsRecording());
    EXPECT_FALSE(m_panel->IsViewing());
    EXPECT_EQ(m_panel->GetLiveHandle(), -1);
    EXPECT_TRUE(m_panel->IsLoggedIn());
    // With the live handle back at -1, both stop operations refuse before any call to the stack.
    EXPECT_FALSE(m_panel->StopPlayMonitor());
    EXPECT_FALSE(m_panel->StopRecordVideo());
}

TEST_F(VideoDlgTest, TwoLiveStartsUseOneLoginAndNewSettingsLogInAgain) {
    m_camera.Init();
    m_camera.ClearCalls();
    Configure();
    ASSERT_TRUE(m_panel->StartMonitor());
    ASSERT_TRUE(m_panel->StopPlayMonitor());
    ASSERT_TRUE(m_panel->StartMonitor());
    // Only one login appears although the live view starts twice: stopping the view keeps the
    // login, and the second start reuses handle 0.
    EXPECT_THAT(Calls(), ElementsAre(HasSubstr("Login("), HasSubstr("RealPlay(0"), "StopRealPlay(0)",
                                     HasSubstr("RealPlay(0")));
    ASSERT_TRUE(m_panel->StopPlayMonitor());
    // New settings only drop the logged-in flag; the login itself happens with the next start.
    m_panel->VY7MonitorConfig("10.0.0.9", "tech", "other", 8001);
    EXPECT_FALSE(m_panel->IsLoggedIn());
    ASSERT_TRUE(m_panel->StartMonitor());
    // The last call is the new RealPlay, so the login is the one before it.
    EXPECT_EQ(Calls()[Calls().size() - 2], "Login(10.0.0.9, 8001, tech, ***)");
    EXPECT_EQ(m_panel->GetLoginHandle(), 1);
}

TEST_F(VideoDlgTest, AFailingStepChangesNoFlagAndTheReasonIsLoggedWithoutThePassword) {
    m_camera.Init();
    Configure();
    m_camera.FailOperation("RealPlay");
    // The login succeeds before RealPlay fails, so only the login flag is true afterwards.
    EXPECT_FALSE(m_panel->StartRecordVideo("/tmp/b.rmvb"));
    EXPECT_TRUE(m_panel->IsLoggedIn());
    EXPECT_FALSE(m_panel->IsViewing());
    EXPECT_FALSE(m_panel->IsRecording());
    m_camera.FailOperation("RealPlay", false);
    ASSERT_TRUE(m_panel->StartRecordVideo("/tmp/b.rmvb"));
    m_camera.FailOperation("StopSaveRealData");
    // The recording cannot be stopped, so StopPlayMonitor() returns before StopRealPlay and both
    // flags stay true.
    EXPECT_FALSE(m_panel->StopPlayMonitor());
    EXPECT_TRUE(m_panel->IsRecording());
    EXPECT_TRUE(m_panel->IsViewing());
    // Lifted so that the panel can shut down normally at the end of the test.
    m_camera.FailOperation("StopSaveRealData", false);

    ASSERT_FALSE(m_logged.empty());
    // The first logged line belongs to the failed RealPlay and carries the reason the fake gave.
    EXPECT_THAT(m_logged.front(), HasSubstr("failed on request"));
    for (const std::string& line : m_logged)
        EXPECT_THAT(line, Not(HasSubstr(kPassword)));
    for (const std::string& call : Calls())
        EXPECT_THAT(call, Not(HasSubstr(kPassword)));
}

// The login is the first step to fail, so none of the later ones is tried and no flag is set.
TEST_F(VideoDlgTest, AMissingCameraStackShowsAsAFailedRecording) {
    QEL::Camera::CNoCameraStack none;
    // Declared after the stack it refers to, so it is destroyed before it.
    CVideoDlg panel(none, m_player);
    panel.VY7MonitorConfig("192.168.1.64", "admin", kPassword, 8000);
    EXPECT_FALSE(panel.StartRecordVideo("/tmp/c.rmvb"));
    EXPECT_FALSE(panel.IsRecording());
    EXPECT_FALSE(panel.IsViewing());
    EXPECT_FALSE(panel.IsLoggedIn());
    // Shows that the stack's own message passes through CameraFailed() into the log.
    EXPECT_THAT(m_logged.back(), HasSubstr("no camera stack on this system"));
}

TEST_F(VideoDlgTest, TheDeviceRefreshIsSentOnlyWhileViewing) {
    m_camera.Init();
    Configure();
    // Without a live view the result is 0 and nothing is sent.
    EXPECT_EQ(m_panel->ControlDeviceRefresh(), 0);
    ASSERT_TRUE(m_panel->StartMonitor());
    EXPECT_EQ(m_panel->ControlDeviceRefresh(), 1);
    // 3714 is kRefreshCommand, sent on the login handle.
    EXPECT_EQ(Calls().back(), "STDControl(0, 3714)");
}

TEST_F(VideoDlgTest, LoadingSetsTheCameraStackUpAndUnloadingCleansItUp) {
    {
        // The inner block ends the module before the calls are compared, so Cleanup() is already
        // in the list.
        CVideoPanelModule module(m_camera);
        EXPECT_TRUE(module.IsLoaded());
    }
    EXPECT_THAT(Calls(),
                ElementsAre("Init()", "SetConnectTime(2000, 3)", "SetReconnect(5000, 1)", "Cleanup()"));
    CFakeNetCamera failing(CFakeNetCamera::Options{false, "ffmpeg"});
    failing.FailOperation("Init");
    {
        CVideoPanelModule module(failing);
        EXPECT_FALSE(module.IsLoaded());
    }
    // After a failed Init() the constructor returns at once and the destructor skips Cleanup(), so
    // nothing else is called.
    EXPECT_THAT(failing.GetCalls(), ElementsAre("Init()"));
}

// Runs a recording and a playback in one panel and then destroys it without stopping either.
TEST_F(VideoDlgTest, AClosedPanelStopsWhatRunsAndLogsOut) {
    m_camera.Init();
    Configure();
    ASSERT_TRUE(m_panel->StartRecordVideo("/tmp/d.rmvb"));
    ASSERT_TRUE(m_panel->StartPlayVideoFile("/tmp/e.rmvb"));
    m_camera.ClearCalls();
    m_player.ClearCalls();
    m_panel.reset();
    // Each fake keeps its own list, so the order between camera and player calls is not tested,
    // only the order within each.
    EXPECT_THAT(Calls(), ElementsAre("StopSaveRealData(0)", "StopRealPlay(0)", "Logout(0)"));
    // CloseFile and FreePort appear once: stopping the playback resets the port to -1, and the
    // later ReleasePort() finds nothing to do.
    EXPECT_THAT(m_player.GetCalls(), ElementsAre("Stop(0)", "StopSound()", "CloseFile(0)", "FreePort(0)"));
}

TEST_F(VideoDlgTest, PlayingAFileOpensItOnAFreePortAndPlaysItWithSound) {
    ASSERT_TRUE(m_panel->StartPlayVideoFile("/rec/a.rmvb"));
    // The end-of-file callback is registered after the port is taken and before the file is
    // opened.
    EXPECT_THAT(m_player.GetCalls(),
                ElementsAre("GetPort()", "SetFileEndCallback(0, set)", "OpenFile(0, /rec/a.rmvb)",
                            "Play(0, window)", "PlaySound(0)"));
    EXPECT_EQ(m_player.GetLastWindow(), m_panel.get());
    EXPECT_TRUE(m_panel->IsPlayingBack());
    EXPECT_EQ(m_panel->GetPlayerPort(), 0);
}

TEST_F(VideoDlgTest, StartingAPausedFileResumesItWithoutReopening) {
    ASSERT_TRUE(m_panel->StartPlayVideoFile("/rec/a.rmvb"));
    ASSERT_TRUE(m_panel->PausePlayVideoFile());
    m_player.ClearCalls();
    ASSERT_TRUE(m_panel->StartPlayVideoFile("/rec/other.rmvb"));
    // The second argument of Pause is 0 for resume. The other path is never opened, because a file
    // still counts as in playback while it is paused.
    EXPECT_THAT(m_player.GetCalls(), ElementsAre("Pause(0, 0)", "Play(0, window)", "PlaySound(0)"));
}

TEST_F(VideoDlgTest, AfterStoppingANewPathOpensTheNewFile) {
    // With nothing in playback both calls return false without reaching the player.
    EXPECT_FALSE(m_panel->StopPlayVideoFile());
    EXPECT_FALSE(m_panel->PausePlayVideoFile());
    ASSERT_TRUE(m_panel->StartPlayVideoFile("/rec/a.rmvb"));
    m_player.ClearCalls();
    ASSERT_TRUE(m_panel->StopPlayVideoFile());
    EXPECT_THAT(m_player.GetCalls(), ElementsAre("Stop(0)", "StopSound()", "CloseFile(0)", "FreePort(0)"));
    EXPECT_FALSE(m_panel->IsPlayingBack());
    EXPECT_EQ(m_panel->GetPlayerPort(), -1);
    m_player.ClearCalls();
    ASSERT_TRUE(m_panel->StartPlayVideoFile("/rec/b.rmvb"));
    // The player hands out port 1 now, which shows that the panel asked for a new port instead of
    // keeping the old number.
    EXPECT_THAT(m_player.GetCalls(),
                ElementsAre("GetPort()", "SetFileEndCallback(1, set)", "OpenFile(1, /rec/b.rmvb)",
                            "Play(1, window)", "PlaySound(1)"));
}

TEST_F(VideoDlgTest, AFileThatDoesNotOpenGivesItsPortBack) {
    m_player.FailOperation("OpenFile");
    EXPECT_FALSE(m_panel->StartPlayVideoFile("/rec/broken.rmvb"));
    // No CloseFile appears, since the file never opened; only the port is returned.
    EXPECT_THAT(m_player.GetCalls(), ElementsAre("GetPort()", "SetFileEndCallback(0, set)",
                                                 "OpenFile(0, /rec/broken.rmvb)", "FreePort(0)"));
    EXPECT_EQ(m_panel->GetPlayerPort(), -1);
    EXPECT_FALSE(m_panel->IsPlayingBack());

    // A second player is needed because the failure set on m_player stays in force.
    CFakeVideoPlayer player;
    player.FailOperation("Play");
    CVideoDlg panel(m_camera, player);
    EXPECT_FALSE(panel.StartPlayVideoFile("/rec/a.rmvb"));
    // Here the file did open, so it is closed before its port is freed. PlaySound is not tried
    // after Play has failed.
    EXPECT_THAT(player.GetCalls(),
                ElementsAre("GetPort()", "SetFileEndCallback(0, set)", "OpenFile(0, /rec/a.rmvb)",
                            "Play(0, window)", "CloseFile(0)", "FreePort(0)"));
    EXPECT_EQ(panel.GetPlayerPort(), -1);
}

TEST_F(VideoDlgTest, FastAndSlowStepsCountTheCallsUpToTheFirstFailure) {
    EXPECT_EQ(m_panel->PlayFastByStep(3), 0);
    ASSERT_TRUE(m_panel->StartPlayVideoFile("/rec/a.rmvb"));
    // The step above made no Fast call, as nothing was playing, so the fake's count starts at
    // zero: the first call succeeds and the second fails.
    m_player.FailOperation("Fast", 2);
    m_player.ClearCalls();
    EXPECT_EQ(m_panel->PlayFastByStep(3), 1);
    // The failed second call is logged but not counted in the result, and the third is never made.
    EXPECT_THAT(m_player.GetCalls(), ElementsAre("Fast(0)", "Fast(0)"));
    EXPECT_EQ(m_panel->PlaySlowByStep(2), 2);
    EXPECT_EQ(m_panel->PlaySlowByStep(0), 0);
    EXPECT_EQ(m_panel->PlaySlowByStep(-1), 0);
}

TEST_F(VideoDlgTest, SeeksAreRelativeToThePlayedTimeOrAbsolute) {
    EXPECT_FALSE(m_panel->SetPlayedTimeByView(1000, true));
    // The played time is read before the playback check, so one call with port -1 appears even
    // though the seek is refused.
    EXPECT_THAT(m_player.GetCalls(), ElementsAre("GetPlayedTimeEx(-1)"));
    ASSERT_TRUE(m_panel->StartPlayVideoFile("/rec/a.rmvb"));
    m_player.SetPlayedTime(10000);
    m_player.ClearCalls();
    ASSERT_TRUE(m_panel->SetPlayedTimeByView(5000, false));
    ASSERT_TRUE(m_panel->SetPlayedTimeByView(2000, true));
    // The relative seek goes to 10000 + 5000 = 15000. The absolute one reads the played time as
    // well but does not add it.
    EXPECT_THAT(m_player.GetCalls(), ElementsAre("GetPlayedTimeEx(0)", "SetPlayedTimeEx(0, 15000)",
                                                 "GetPlayedTimeEx(0)", "SetPlayedTimeEx(0, 2000)"));
    // 256 ms below the 32-bit limit, so adding 0x1000 = 4096 passes it. The target must be capped
    // at 4294967295, not wrap round to 3840.
    m_player.SetPlayedTime(0xFFFFFF00u);
    m_player.ClearCalls();
    m_panel->SetPlayedTimeByView(0x1000, false);
    EXPECT_EQ(m_player.GetCalls().back(), "SetPlayedTimeEx(0, 4294967295)");
    EXPECT_TRUE(m_panel->SetPlayVolume(0x7FFF));
    // 0x7FFF is 32767, passed on unchanged.
    EXPECT_EQ(m_player.GetCalls().back(), "SetVolume(0, 32767)");
}

} // namespace

} // namespace QEL::VY7::Video::Test
