// The Qt player on a real clip: a five-second test picture that ffmpeg makes
// once for the suite, written under the extension the acquisition uses.

#include "platform/camera/CQtVideoPlayer.h"
#include "platform/camera/tests/PlayerWatchdog.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <QVideoWidget>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace QEL::Camera {

namespace fs = std::filesystem;

namespace {

// One frame of the test clip: 1000 ms / 25 frames per second = 40 ms.
constexpr std::uint32_t kFrameMs = 40;
// A state a loaded machine reaches late is waited for this long at most.
constexpr int kLongMs = 60000;
// A test's calls into the player, waits included, end within this.
constexpr std::chrono::seconds kTestBound{400};
// Must agree with duration=5 in the ffmpeg arguments; the seeks near and past the end are worked
// out from it.
constexpr std::uint32_t kClipMs = 5000;

// The clip is made once and shared by the suite, while each test gets a player, a window and a
// watchdog of its own, so no port or speed carries over from one test to the next.
class QtVideoPlayer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = fs::temp_directory_path() / ("camera-player-" + std::to_string(::getpid()));
        fs::create_directories(s_dir);
        // The name ends in rmvb, but the content is VP8 in a Matroska container, set by "-f
        // matroska" rather than left to the extension. The player therefore has to open it by its
        // content.
        s_clip = s_dir / "Patient-2026-01-01.rmvb";
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=duration=5:size=320x240:rate=25"), QStringLiteral("-c:v"),
                      QStringLiteral("libvpx"), QStringLiteral("-deadline"), QStringLiteral("realtime"),
                      QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-b:v"),
                      QStringLiteral("400k"), QStringLiteral("-f"), QStringLiteral("matroska"),
                      QString::fromStdString(s_clip.string())});
        // Five seconds of VP8 take a loaded machine long: waited for as a hang.
        s_made = ffmpeg.waitForFinished(300000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
                 ffmpeg.exitCode() == 0 && fs::exists(s_clip) && fs::file_size(s_clip) > 0;
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a missing ffmpeg shows up
        // as this message and not as a string of player errors.
        ASSERT_TRUE(s_made) << "ffmpeg (scripts/install-deps) could not make the test clip";
        m_window.resize(320, 240);
        m_window.show();
    }

    // Opens the clip on a new port and plays it into the window.
    long PlayClip() {
        long port = -1;
        // EXPECT rather than ASSERT: the ASSERT macros return without a value and so do not
        // compile in a function that returns the port.
        EXPECT_TRUE(m_player.GetPort(port));
        EXPECT_TRUE(m_player.OpenFile(port, s_clip.string()));
        EXPECT_TRUE(m_player.Play(port, &m_window));
        return port;
    }
    ::testing::AssertionResult PlayedAtLeast(long port, std::uint32_t ms) {
        // qWaitFor keeps processing events while it polls, which a plain sleep would not do, and
        // returns as soon as the time is reached.
        if (QTest::qWaitFor([&] { return m_player.GetPlayedTimeEx(port) >= ms; }, kLongMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the played time reached " << ms << " ms; it stands at "
                                             << m_player.GetPlayedTimeEx(port) << " ms";
    }

    static inline fs::path s_dir;
    static inline fs::path s_clip;
    static inline bool s_made = false;
    QEL::Camera::Test::CPlayerWatchdog m_watchdog{kTestBound};
    CQtVideoPlayer m_player;
    // Declared after the player and so destroyed before it: the player is torn down when its
    // window is already gone.
    QWidget m_window;
};

TEST_F(QtVideoPlayer, PlaysIntoAVideoWidgetFillingTheWindowAndItsPlayedTimeAdvances) {
    const long port = PlayClip();
    auto* video = m_window.findChild<QVideoWidget*>();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->geometry(), m_window.rect());
    m_window.resize(400, 300);
    // No event loop turn lies between the resize and this check, so the video widget has to follow
    // while the resize itself is handled.
    EXPECT_EQ(video->geometry(), m_window.rect());
    ASSERT_TRUE(PlayedAtLeast(port, 200));
    const std::uint32_t first = m_player.GetPlayedTimeEx(port);
    // Measured from the time just read, so a clock that jumped to some value and stuck there would
    // fail.
    ASSERT_TRUE(PlayedAtLeast(port, first + 200));
}

TEST_F(QtVideoPlayer, ARelativeSeekLandsWithinOneFrameAndPauseHoldsTheTime) {
    const long port = PlayClip();
    ASSERT_TRUE(PlayedAtLeast(port, 200));
    ASSERT_TRUE(m_player.Pause(port, true));
    const std::uint32_t now = m_player.GetPlayedTimeEx(port);
    ASSERT_TRUE(m_player.SetPlayedTimeEx(port, now + 2000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The difference is taken in double because an unsigned one would wrap when the seek
            // lands early. With now = 240 the target is 2240, and 2200 to 2280 is accepted.
            return std::abs(static_cast<double>(m_player.GetPlayedTimeEx(port)) - (now + 2000.0)) <= kFrameMs;
        },
        kLongMs))
        << "the seek landed within a frame of " << now + 2000 << " ms";
    const std::uint32_t landed = m_player.GetPlayedTimeEx(port);
    EXPECT_NEAR(static_cast<double>(landed), now + 2000.0, kFrameMs);
    // 200 ms is five frames, long enough for a player that was not really paused to show a
    // different time.
    QTest::qWait(200);
    EXPECT_EQ(m_player.GetPlayedTimeEx(port), landed);
    ASSERT_TRUE(m_player.Pause(port, false));
    EXPECT_TRUE(PlayedAtLeast(port, landed + 100));
    // 6000 ms lies past the end of the 5000 ms clip; such a seek is refused, not cut down to the
    // end.
    EXPECT_FALSE(m_player.SetPlayedTimeEx(port, kClipMs + 1000));
    EXPECT_EQ(m_player.GetLastError(port), kPlayerBadParameter);
}

TEST_F(QtVideoPlayer, FastAndSlowStepsStopAtSixteenTimesEitherWay) {
    const long port = PlayClip();
    // Four doublings give 2, 4, 8 and 16 times the speed; a fifth would pass the limit of 16.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(m_player.Fast(port)) << i;
    EXPECT_FALSE(m_player.Fast(port));
    EXPECT_EQ(m_player.GetLastError(port), kPlayerRateLimit);
    ASSERT_TRUE(m_player.Pause(port, true));
    ASSERT_TRUE(m_player.Play(port, &m_window)); // normal speed again
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(m_player.Slow(port)) << i;
    // Fails only because Play reset the speed: starting from 16 times, four halvings would merely
    // reach 1 and a fifth would be accepted.
    EXPECT_FALSE(m_player.Slow(port));
    // A refused step leaves the port usable, and from the lower limit the way up is open.
    EXPECT_TRUE(m_player.Fast(port));
}

// The user pointer given with the callback leads back to the test's counter.
void CountEnd(long, void* user) {
    ++*static_cast<int*>(user);
}

TEST_F(QtVideoPlayer, TheEndOfTheFileIsAnnounced) {
    long port = -1;
    ASSERT_TRUE(m_player.GetPort(port));
    int ends = 0;
    ASSERT_TRUE(m_player.SetFileEndCallback(port, &CountEnd, &ends));
    ASSERT_TRUE(m_player.OpenFile(port, s_clip.string()));
    ASSERT_TRUE(m_player.Play(port, &m_window));
    // Starts at 4700 ms, so only the last 300 ms have to play before the end is announced.
    ASSERT_TRUE(m_player.SetPlayedTimeEx(port, kClipMs - 300));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, kLongMs))
        << "the end of the file was announced; played time " << m_player.GetPlayedTimeEx(port) << " ms";
}

TEST_F(QtVideoPlayer, AMissingOrUnplayableFileDoesNotOpen) {
    long port = -1;
    ASSERT_TRUE(m_player.GetPort(port));
    EXPECT_FALSE(m_player.OpenFile(port, (s_dir / "missing.rmvb").string()));
    EXPECT_EQ(m_player.GetLastError(port), kPlayerOpenFile);
    const fs::path text = s_dir / "notes.rmvb";
    std::ofstream(text) << "not a video\n";
    EXPECT_FALSE(m_player.OpenFile(port, text.string()));
    EXPECT_EQ(m_player.GetLastError(port), kPlayerOpenFile);
    // A failed open leaves the port without a file, so playing is an error of order and not of the
    // file. The port itself stays good, as the last open shows.
    EXPECT_FALSE(m_player.Play(port, &m_window));
    EXPECT_EQ(m_player.GetLastError(port), kPlayerBadOrder);
    EXPECT_TRUE(m_player.OpenFile(port, s_clip.string()));
}

TEST_F(QtVideoPlayer, StopTakesThePictureAwayAndAClosedPortOpensAnotherFile) {
    const long port = PlayClip();
    ASSERT_TRUE(PlayedAtLeast(port, 100));
    // A port holds one file at a time: even the same clip is refused until the port is closed.
    EXPECT_FALSE(m_player.OpenFile(port, s_clip.string()));
    ASSERT_TRUE(m_player.Stop(port));
    // Checked without an event loop turn, so Stop has to remove the widget at once; a deleteLater
    // alone would still leave it to be found here.
    EXPECT_EQ(m_window.findChild<QVideoWidget*>(), nullptr);
    ASSERT_TRUE(m_player.CloseFile(port));
    EXPECT_FALSE(m_player.CloseFile(port));
    EXPECT_TRUE(m_player.OpenFile(port, s_clip.string()));
    // The file is open but not playing: sound and volume can be set before the first Play.
    EXPECT_TRUE(m_player.PlaySound(port));
    EXPECT_TRUE(m_player.SetVolume(port, 0x8000));
    EXPECT_TRUE(m_player.StopSound());
}

TEST_F(QtVideoPlayer, PortsRunOutAndAreGivenAgainOnceFreed) {
    long port = -1;
    // Ports are handed out in ascending order from 0, so the whole range is in use after the loop
    // and the next request fails.
    for (long i = 0; i < CQtVideoPlayer::kPortCount; ++i) {
        ASSERT_TRUE(m_player.GetPort(port));
        EXPECT_EQ(port, i);
    }
    EXPECT_FALSE(m_player.GetPort(port));
    ASSERT_TRUE(m_player.FreePort(3));
    EXPECT_FALSE(m_player.FreePort(3));
    EXPECT_FALSE(m_player.Fast(3));
    // A freed number can still be asked for its error, and its played time reads 0.
    EXPECT_EQ(m_player.GetLastError(3), kPlayerBadPort);
    EXPECT_EQ(m_player.GetPlayedTimeEx(3), 0u);
    ASSERT_TRUE(m_player.GetPort(port));
    // Port 3 is the only free one, so it has to come back.
    EXPECT_EQ(port, 3);
}

} // namespace

} // namespace QEL::Camera
