// The video pane with the fake camera: the stored settings reach the camera,
// each recording gets its own safe file inside its record folder, a failed
// start is shown, and the caption follows the language only with a camera.

#include "acquisition/bars/CVideoBar.h"
#include "acquisition/bars/VideoFileName.h"

#include "foundation/uitoolkit/CUpdateUIManager.h"
#include "tools/src/camera/CFakeNetCamera.h"
#include "videopanel/CVideoDlg.h"
#include "videopanel/tests/CFakeVideoPlayer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace QEL::DAq::Bars::Test {
namespace {

namespace fs = std::filesystem;
using QEL::Camera::Sim::CFakeNetCamera;
using QEL::VY7::Video::Test::CFakeVideoPlayer;

// The camera is on in these settings. A test that needs something else changes the field in its
// copy before it builds the pane, as with startTime or cameraEnabled below.
VideoBarSettings Settings(const std::string& patientName, const fs::path& folder) {
    VideoBarSettings settings;
    settings.cameraEnabled = true;
    settings.address = "192.168.1.64";
    settings.user = "admin";
    settings.password = "s3cret";
    settings.port = 8000;
    settings.patientName = patientName;
    settings.recordFolder = folder;
    settings.startTime = 1'780'000'000; // one fixed local day
    return settings;
}

// Whether the file lies directly in the folder once both are resolved.
bool Inside(const fs::path& path, const fs::path& folder) {
    // weakly_canonical also resolves a path whose last part does not exist, while canonical throws
    // unless the folder is there, so the folder must be created first. Comparing the parent for
    // equality, not as a prefix, also turns down a file in a subfolder.
    return fs::weakly_canonical(path).parent_path() == fs::canonical(folder);
}

class VideoBar : public ::testing::Test {
protected:
    // The call list is emptied after Init, so that index 0 in a test is the first call made for
    // the pane and not one left from the setup.
    VideoBar() : m_camera(CFakeNetCamera::Options{false, "ffmpeg"}) {
        m_camera.Init();
        m_camera.ClearCalls();
        fs::create_directories(m_root);
    }
    ~VideoBar() override {
        std::error_code error;
        // The overload with an error code does not throw, which matters inside a destructor.
        fs::remove_all(m_root, error);
    }
    // Creates the folder before handing it out, because Inside needs it to exist.
    fs::path Folder(const std::string& name) const {
        fs::create_directories(m_root / name);
        return m_root / name;
    }
    // The process id keeps test programs that run at the same time out of each other's files.
    fs::path m_root = fs::temp_directory_path() / ("bars-video-" + std::to_string(::getpid()));
    CFakeNetCamera m_camera;
    CFakeVideoPlayer m_player;
};

TEST_F(VideoBar, ConfigureGetsTheStoredSettingsAndThePasswordStaysOutOfTheLog) {
    CVideoBar bar(Settings("Ann Lee", Folder("night1")), m_camera, m_player);
    ASSERT_TRUE(bar.IsRecording());
    // An ASSERT, because the lines below index the first and last call and must not run on a
    // shorter list.
    ASSERT_GE(m_camera.GetCalls().size(), 3U);
    EXPECT_EQ(m_camera.GetCalls()[0], "Login(192.168.1.64, 8000, admin, ***)");
    // The path given to the camera must be the same one the pane reports, and saving must be the
    // last step of the start.
    EXPECT_EQ(m_camera.GetCalls().back(), "SaveRealData(0, " + bar.GetVideoPath().string() + ")");
    for (const std::string& call : m_camera.GetCalls())
        EXPECT_EQ(call.find("s3cret"), std::string::npos);
    EXPECT_TRUE(bar.GetFailureText().isEmpty());
    EXPECT_TRUE(Inside(bar.GetVideoPath(), m_root / "night1"));
    EXPECT_EQ(bar.GetVideoPath().extension(), ".rmvb");
}

TEST_F(VideoBar, TwoRecordingsOfOnePatientOnOneDayGetTwoNames) {
    VideoBarSettings first = Settings("Ann Lee", Folder("a"));
    VideoBarSettings second = Settings("Ann Lee", Folder("b"));
    second.startTime = first.startTime + 3600;
    // The pane is a temporary that ends with this statement, so the path is copied out and the
    // first recording is over before the second pane is built.
    const fs::path one = CVideoBar(first, m_camera, m_player).GetVideoPath();
    const fs::path two = CVideoBar(second, m_camera, m_player).GetVideoPath();
    // Only the file names are compared: the folders differ, so the full paths would differ even
    // with equal names.
    EXPECT_NE(one.filename(), two.filename());
    EXPECT_TRUE(Inside(one, m_root / "a"));
    EXPECT_TRUE(Inside(two, m_root / "b"));

    // Even at the same second in the same folder the second name is new.
    const fs::path folder = Folder("same");
    // The same three arguments are used again once this file exists, so a different result shows
    // that the name depends on what is already in the folder.
    const fs::path taken = VideoFilePath(folder, "Ann Lee", first.startTime);
    std::FILE* file = std::fopen(taken.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_NE(VideoFilePath(folder, "Ann Lee", first.startTime), taken);
}

TEST_F(VideoBar, APatientNameWithSeparatorsOrDotsStaysInsideTheFolder) {
    // The names cover climbing out of the folder, both kinds of slash, a colon, lone dots, an
    // empty name and an absolute path. The last matters because joining a folder with an absolute
    // path drops the folder.
    for (const std::string& name :
         {std::string("../../etc/passwd"), std::string(".."), std::string("a/b\\c:d"), std::string("."),
          std::string(""), std::string("/abs/olute")}) {
        SCOPED_TRACE(name);
        const std::string safe = SafeNameComponent(name);
        EXPECT_FALSE(safe.empty());
        EXPECT_EQ(safe.find('/'), std::string::npos);
        EXPECT_NE(safe.front(), '.');
        const fs::path folder = Folder("names");
        CVideoBar bar(Settings(name, folder), m_camera, m_player);
        EXPECT_TRUE(Inside(bar.GetVideoPath(), folder)) << bar.GetVideoPath();
    }
    EXPECT_EQ(SafeNameComponent("Ann Lee"), "Ann Lee");
    // An ordinary name with a space passes unchanged, while 200 characters are cut to 64.
    EXPECT_EQ(SafeNameComponent(std::string(200, 'x')).size(), 64U);
}

TEST_F(VideoBar, AFailedStartIsShownInThePane) {
    // Each step of the start fails in turn, and the pane must show the same text whichever one it
    // was.
    for (const char* operation : {"Login", "RealPlay", "SaveRealData"}) {
        SCOPED_TRACE(operation);
        m_camera.FailOperation(operation);
        CVideoBar bar(Settings("Ann", Folder(operation)), m_camera, m_player);
        EXPECT_FALSE(bar.IsRecording());
        EXPECT_EQ(bar.GetFailureText().toStdString(), "daq_video_record_failed");
        // Lifts the failure again, so that the next round stops at its own step and not at this
        // one.
        m_camera.FailOperation(operation, false);
    }
}

TEST_F(VideoBar, TheCaptionFollowsTheLanguageOnlyWithACamera) {
    VideoBarSettings off = Settings("Ann", Folder("off"));
    off.cameraEnabled = false;
    CVideoBar disabled(off, m_camera, m_player);
    CVideoBar enabled(Settings("Ann", Folder("on")), m_camera, m_player);
    // Taken before the language update, so the disabled pane can be checked for keeping the
    // caption it was created with.
    const QString creation = disabled.windowTitle();
    QEL::Util::UI::CUpdateUIManager::GetInstance()->UpdateUI();
    EXPECT_EQ(disabled.windowTitle(), creation);
    EXPECT_EQ(enabled.windowTitle().toStdString(), "daq_video_title");
    EXPECT_FALSE(disabled.IsRecording());
    // A camera that is switched off counts as no failure: nothing is recorded, and no message
    // appears.
    EXPECT_TRUE(disabled.GetFailureText().isEmpty());
}

} // namespace
} // namespace QEL::DAq::Bars::Test
