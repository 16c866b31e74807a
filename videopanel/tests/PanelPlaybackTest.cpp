// The panel with the real player on a five-second clip that ffmpeg makes
// for the test: what the review program relies on when it follows the
// review position.

#include "videopanel/CVideoDlg.h"

#include "platform/camera/CNoCameraStack.h"
#include "platform/camera/CQtVideoPlayer.h"
#include "platform/camera/tests/PlayerWatchdog.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <QVideoWidget>

#include <cmath>
#include <filesystem>

#include <unistd.h>

namespace QEL::VY7::Video::Test {

namespace fs = std::filesystem;

namespace {

constexpr double kFrameMs = 40.0;
// A state a loaded machine reaches late is waited for this long at most.
constexpr int kLongMs = 60000;
// A test's calls into the player, waits included, end within this.
constexpr std::chrono::seconds kTestBound{400};

class PanelPlayback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = fs::temp_directory_path() / ("videopanel-" + std::to_string(::getpid()));
        fs::create_directories(s_dir);
        s_clip = s_dir / "Bea-2026-02-03.rmvb";
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     QStringList{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("testsrc=duration=5:size=320x240:rate=25"),
                                 QStringLiteral("-c:v"), QStringLiteral("libvpx"),
                                 QStringLiteral("-deadline"), QStringLiteral("realtime"),
                                 QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-f"),
                                 QStringLiteral("matroska"), QString::fromStdString(s_clip.string())});
        // Five seconds of VP8 take a loaded machine long: waited for as a hang.
        s_made = ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0 && fs::exists(s_clip);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    void SetUp() override {
        ASSERT_TRUE(s_made) << "ffmpeg (scripts/install-deps) could not make the test clip";
        m_panel.show();
    }
    std::uint32_t Played() { return m_player.GetPlayedTimeEx(m_panel.GetPlayerPort()); }
    ::testing::AssertionResult PlayedAtLeast(std::uint32_t ms) {
        if (QTest::qWaitFor([&] { return Played() >= ms; }, kLongMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the played time reached " << ms << " ms; it stands at " << Played() << " ms";
    }
    // Once the position stands still (a loaded machine's pipeline may be slow to settle).
    std::uint32_t Settled() {
        std::uint32_t at = Played();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::uint32_t before = at;
                QTest::qWait(100);
                at = Played();
                return at == before;
            },
            kLongMs))
            << "the played time stood still after the pause; it moved on to " << at << " ms";
        return at;
    }
    ::testing::AssertionResult NearPlayed(double ms) {
        if (QTest::qWaitFor([&] { return std::abs(Played() - ms) <= kFrameMs; }, kLongMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the played time came within a frame of " << ms
                                             << " ms; it stands at " << Played() << " ms";
    }

    static inline fs::path s_dir;
    static inline fs::path s_clip;
    static inline bool s_made = false;
    QEL::Camera::Test::CPlayerWatchdog m_watchdog{kTestBound};
    QEL::Camera::CNoCameraStack m_camera;
    QEL::Camera::CQtVideoPlayer m_player;
    CVideoDlg m_panel{m_camera, m_player};
};

TEST_F(PanelPlayback, PlaysInThePanelAndFollowsRelativeSeeksWithinAFrame) {
    ASSERT_TRUE(m_panel.StartPlayVideoFile(s_clip.string()));
    EXPECT_NE(m_panel.findChild<QVideoWidget*>(), nullptr);
    ASSERT_TRUE(PlayedAtLeast(300));

    ASSERT_TRUE(m_panel.PausePlayVideoFile());
    // The player's pipeline may hand on the frame it was decoding when the
    // pause came: the position holds from then on.
    const std::uint32_t paused = Settled();
    QTest::qWait(300);
    EXPECT_EQ(Played(), paused);

    ASSERT_TRUE(m_panel.SetPlayedTimeByView(1500, false));
    EXPECT_TRUE(NearPlayed(paused + 1500.0));
    ASSERT_TRUE(m_panel.SetPlayedTimeByView(700, true));
    EXPECT_TRUE(NearPlayed(700.0));

    ASSERT_TRUE(m_panel.StartPlayVideoFile(s_clip.string()));
    EXPECT_TRUE(PlayedAtLeast(900));
    EXPECT_EQ(m_panel.PlayFastByStep(6), 4);

    ASSERT_TRUE(m_panel.StopPlayVideoFile());
    EXPECT_EQ(m_panel.findChild<QVideoWidget*>(), nullptr);
    EXPECT_EQ(m_panel.GetPlayerPort(), -1);
}

TEST_F(PanelPlayback, AFileThatIsNoVideoDoesNotPlay) {
    EXPECT_FALSE(m_panel.StartPlayVideoFile((s_dir / "missing.rmvb").string()));
    EXPECT_FALSE(m_panel.IsPlayingBack());
    EXPECT_EQ(m_panel.GetPlayerPort(), -1);
    EXPECT_TRUE(m_panel.StartPlayVideoFile(s_clip.string()));
}

} // namespace

} // namespace QEL::VY7::Video::Test
