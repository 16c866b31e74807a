// The hypnogram navigator (levels, runs, axis, clicks) and the video pane
// (file choice, commands, seeks) as models.

#include "PaneListFixture.h"

#include "analysis/panes/CStageNavigator.h"
#include "analysis/panes/CVideoPane.h"
#include "analysis/shell/AnalysisMessages.h"

#include "curve/CKXContainer.h"
#include "curve/CKXCurveStage.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace QEL::VY7::Analysis;
namespace Win32 = QEL::Win32;
using Panes::CStageNavigator;
using Panes::CVideoPane;

// Keeps the order of the scale, so comparing the result checks the order of the levels as well as
// their values.
std::vector<int> Levels(const CStageNavigator& navigator) {
    std::vector<int> levels;
    for (const auto& scale : navigator.StageCurve()->GetScales())
        levels.push_back(scale.value);
    return levels;
}

class Navigator : public testing::Test {
protected:
    // The system database is opened on the shared context before a test can call Make().
    Navigator() { m_study.Context().m_db.OpenSystemDb(m_study.Study().Files().SysDb()); }
    // Replaces the navigator of an earlier call, so a reference returned before is dead
    // afterwards. Create() alone does not fit the axis to the recording; that takes
    // UWM_INIT_STAGE_NAVIGATOR, which tests send themselves.
    CStageNavigator& Make() {
        m_navigator = std::make_unique<CStageNavigator>(m_study.Context(), m_sent.Links());
        m_navigator->Create();
        return *m_navigator;
    }
    // Needs Make() first, as m_navigator is null until then. The flag starts false, so a true
    // result comes from the navigator having taken the message.
    bool Send(Win32::UINT message, Win32::LPARAM lParam = 0) {
        bool handled = false;
        m_navigator->Handle(message, 0, lParam, handled);
        return handled;
    }

    PanesTest::ListStudy m_study;
    PanesTest::SentLog m_sent;
    std::unique_ptr<CStageNavigator> m_navigator;
};

// The J8 Pro stage types by sub-type number, with the gap level after the
// second; the axis spans the recording; one run per scored epoch.
TEST_F(Navigator, LevelsRunsAndAxis) {
    // 28810 s is not a whole number of 30 s epochs, so the 28810000 ms expected below shows that
    // the axis ends with the recording and is not rounded to an epoch.
    m_study.Context().m_nDurationSeconds = 8 * 3600 + 10;
    m_study.Score(1, 7);
    // Epoch 2 stays unscored to leave a hole between two runs.
    m_study.Score(3, 2);
    auto& n = Make();
    EXPECT_EQ(n.Container().GetHAxisMax(), 30000);
    EXPECT_TRUE(Send(UWM_INIT_STAGE_NAVIGATOR));
    // A level is 0x200 plus the sub-type number: stage 7 is 0x207 and stage 2 is 0x202. 0x203 is
    // the gap level, with an empty text, and also serves as the base line.
    EXPECT_EQ(Levels(n), (std::vector<int>{0x201, 0x202, 0x203, 0x204, 0x206, 0x207, 0x208}));
    EXPECT_EQ(n.StageCurve()->GetScales()[2].text, "");
    EXPECT_EQ(n.StageCurve()->GetScales()[1].text, "W");
    EXPECT_EQ(n.StageCurve()->GetBaseLine(), 0x203);
    EXPECT_EQ(n.Container().GetHAxisMin(), 0);
    EXPECT_EQ(n.Container().GetHAxisMax(), 28810000);
    const auto& stages = n.Container().GetStages();
    // The stage in force at a time is that of the last entry starting at or before it, which
    // relies on entries in time order.
    const auto runAt = [&](int time) {
        int stage = -1;
        for (const auto& s : stages)
            if (s.GetTime() <= time)
                stage = s.GetStage();
        return stage;
    };
    EXPECT_EQ(runAt(0), 0x207);
    EXPECT_EQ(runAt(29999), 0x207);
    // The run from 0 has already started, so this -1 is not the helper's initial value: an
    // unscored epoch has an entry of its own with stage -1, which ends the run before it.
    EXPECT_EQ(runAt(30000), -1);
    EXPECT_EQ(runAt(60000), 0x202);
    EXPECT_EQ(runAt(90000), -1);

    // A re-scored epoch arrives as UWM_STAGES_CHANGED.
    m_study.Score(2, 8);
    EXPECT_TRUE(Send(UWM_STAGES_CHANGED));
    // 45000 ms is the middle of epoch 2, the hole until now.
    EXPECT_EQ(runAt(45000), 0x208);
    EXPECT_TRUE(Send(UWM_STAGE_NAVIGATOR_REFRESH_LINE, 123000));
    EXPECT_EQ(n.Container().GetRefreshLine(), 123000);
    EXPECT_TRUE(Send(UWM_STAGE_NAVIGATOR_BKCOLOR, 0x102030));
    EXPECT_EQ(n.Container().GetBackgroundColor(), 0x102030u);
}

// The adult marker picks the rows: 0 only AdultMarker 0, 1 all, anything
// else (no study open) an empty scale.
TEST_F(Navigator, AdultMarkerChoosesTheStageRows) {
    // Sub-type 6 gets marker 1 and so drops out for a study with marker 0, which is why 0x206 is
    // absent from the second case. The gap level stays there, but the empty scale has none.
    m_study.Study().Exec("UPDATE SleepStageTypeTable SET AdultMarker = 1 WHERE SleepType_SubtypeNumber = 6");
    const struct {
        int marker;
        std::vector<int> levels;
    } cases[] = {{1, {0x201, 0x202, 0x203, 0x204, 0x206, 0x207, 0x208}},
                 {0, {0x201, 0x202, 0x203, 0x204, 0x207, 0x208}},
                 {-1, {}}};
    for (const auto& c : cases) {
        // Set before Make() and the init message, so that the new navigator is built and filled
        // under this marker.
        m_study.Context().m_nAdultMarker = c.marker;
        auto& n = Make();
        Send(UWM_INIT_STAGE_NAVIGATOR);
        EXPECT_EQ(Levels(n), c.levels) << c.marker;
    }
}

// The stage names change on the display page: the scale takes them without
// a new build, and a connection the view holds stays open.
TEST_F(Navigator, ScaleRefreshTakesNewNamesAndKeepsTheViewsConnection) {
    auto& n = Make();
    Send(UWM_INIT_STAGE_NAVIGATOR);
    // Stands for the view's open connection; the refresh must leave it open, as the last check
    // shows.
    ASSERT_EQ(m_study.Context().m_db.OpenAnalysisDb(m_study.Study().Files().AnalysisFolder()), 1);
    m_study.Study().Exec("UPDATE SleepStageTypeTable SET SleepType_SubtypeLabel = 'Wake', "
                         "SleepType_SubtypeColor = 77 WHERE SleepType_SubtypeNumber = 2");
    EXPECT_TRUE(Send(UWM_STAGE_SCALE_CHANGED));
    // Index 1 is sub-type 2, level 0x202. Its name is held both in the scale and in the
    // container's element attributes, and the refresh has to reach both.
    EXPECT_EQ(n.StageCurve()->GetScales()[1].text, "Wake");
    EXPECT_EQ(n.StageCurve()->GetScales()[1].colour, 77u);
    EXPECT_EQ(n.Container().GetElementAttr(0x202).name, "Wake");
    EXPECT_TRUE(m_study.Context().m_db.IsOpen(StudyDb::Analysis));
}

// A click moves the view, the trend pane and the video in that order; with
// no review window active nothing is sent.
TEST_F(Navigator, ClickSendsToViewTrendAndVideo) {
    auto& n = Make();
    Panes::CSleepStageNavigatorKXHandler handler(m_sent.Links());
    // The arguments are the old and the new line position. The view gets both, the old one in
    // wParam; the trend pane and the video get the new one only.
    handler.RefreshLineChange(&n.Container(), 1000, 95000);
    ASSERT_EQ(m_sent.messages.size(), 3u);
    EXPECT_EQ(m_sent.messages[0], (PanesTest::SentMessage{"view", 0x426u, 1000, 95000}));
    EXPECT_EQ(m_sent.messages[1], (PanesTest::SentMessage{"trend", 0x425u, 0, 95000}));
    EXPECT_EQ(m_sent.messages[2], (PanesTest::SentMessage{"video", 0x445u, 0, 95000}));
    m_sent.messages.clear();
    // The links read this flag when they are called, so the handler already built sees the change.
    m_sent.activeFrame = false;
    handler.RefreshLineChange(&n.Container(), 95000, 5000);
    EXPECT_TRUE(m_sent.messages.empty());
}

// A player that writes down what it was asked.
class FakePlayer : public Panes::CIVideoPlayerControl {
public:
    bool StartPlayVideoFile(const std::string& path) override { return Log("start " + path); }
    bool PausePlayVideoFile() override { return Log("pause"); }
    bool SetPlayedTimeByView(std::uint32_t ms, bool absolute) override {
        return Log("seek " + std::to_string(ms) + (absolute ? " abs" : " rel"));
    }
    int PlayFastByStep(int n) override { return Log("fast " + std::to_string(n)); }
    int PlaySlowByStep(int n) override { return Log("slow " + std::to_string(n)); }
    std::vector<std::string> calls;

private:
    // Answers true to each request, so the pane never meets a failing player here. The step
    // methods turn that into 1.
    bool Log(std::string call) {
        calls.push_back(std::move(call));
        return true;
    }
};

TEST(VideoPane, ChoosesTheShortestRmvbName) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    // The extension must be the last one and in lower case: "clip.RMVB" and "clip.rmvb.bak" both
    // leave the folder itself as the answer.
    const struct {
        std::vector<std::string> files;
        std::string chosen; // empty: the folder itself
    } cases[] = {{{"patient-2020-01-01.rmvb", "night.rmvb"}, "night.rmvb"},
                 {{"clip.RMVB", "clip.rmvb.bak"}, ""},
                 {{"b.rmvb", "a.rmvb"}, ""}, // equal lengths: the first found
                 {{}, ""}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(folder);
        // A folder with a matching name, shorter than "night.rmvb", would win the first case if
        // directories were counted. Clearing the folder first keeps one case's files out of the
        // next.
        std::filesystem::create_directories(folder / "dir.rmvb");
        for (const auto& f : c.files)
            std::ofstream(folder / f) << "x";
        const auto found = CVideoPane::FindVideoFile(folder);
        // This case is recognised by its files, because its empty `chosen` would otherwise demand
        // the folder. Directory order is unspecified, so either name is right.
        if (c.files.size() == 2 && c.files[0] == "b.rmvb")
            EXPECT_TRUE(found.filename() == "a.rmvb" || found.filename() == "b.rmvb");
        else if (c.chosen.empty())
            EXPECT_EQ(found, folder);
        else
            EXPECT_EQ(found, folder / c.chosen);
    }
}

TEST(VideoPane, StartCommandsAndSeeks) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    std::ofstream(folder / "night.rmvb") << "x";
    PanesTest::SentLog sent;
    FakePlayer player;
    std::vector<int> waits;
    // The wait is passed in, so the 300 ms is written down and not slept through.
    CVideoPane pane(folder, sent.Links(), player, [&](int ms) { waits.push_back(ms); });
    const std::string video = (folder / "night.rmvb").string();

    pane.Start();
    // With the position at 0, Start ends paused at 2000 ms. Play below goes to 3600 s exactly,
    // with no 2 s added.
    EXPECT_EQ(player.calls, (std::vector<std::string>{"start " + video, "pause", "seek 2000 abs"}));
    EXPECT_EQ(waits, std::vector<int>{300});

    player.calls.clear();
    sent.position = 3600;
    EXPECT_TRUE(pane.OnCommand(CVideoPane::kCommandPlay));
    EXPECT_TRUE(pane.OnCommand(CVideoPane::kCommandSlower));
    EXPECT_TRUE(pane.OnCommand(CVideoPane::kCommandFaster));
    EXPECT_TRUE(pane.OnCommand(CVideoPane::kCommandPause));
    // An unknown command is refused and must not reach the player; the list below has no call for
    // it.
    EXPECT_FALSE(pane.OnCommand(1));
    EXPECT_EQ(player.calls,
              (std::vector<std::string>{"start " + video, "seek 3600000 abs", "slow 1", "fast 1", "pause"}));

    // An event in epoch 10 double-clicked: paused at 272 s.
    player.calls.clear();
    bool handled = false;
    EXPECT_EQ(pane.Handle(UWM_VIDEO_SEEK, 0, 272000, handled), 0);
    EXPECT_TRUE(handled);
    // The time is passed on unchanged: the sender has already added the 2 s, 9 * 30 + 2 = 272.
    EXPECT_EQ(player.calls, (std::vector<std::string>{"pause", "seek 272000 abs"}));
}

} // namespace
