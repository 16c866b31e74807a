// The technician-marker rows without a window.

#include "suitecommon/panes/CMarkerList.h"
#include "suitecommon/panes/tests/PaneTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace PaneTest;
using QEL::VY7::Common::CMarkerList;

namespace {

constexpr int kLightsOff = 102;
constexpr int kLightsOn = 101;

// The list is given no sink here, so these tests also cover changes that nobody is told of.
class MarkerListTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_english.IsReady());
        ASSERT_TRUE(m_study.IsReady());
        // Each marker begins with its ID, time and sub-type. The first two lie on either side of
        // an epoch border, 29999 ms in epoch 1 and 30000 ms in epoch 2.
        m_study.AddMarkers({{1, kReviewOffset + 29999, kLightsOff, 0, -1},
                            {2, kReviewOffset + 30000, 240, 0, -1},
                            {3, kReviewOffset + 45000, kLightsOn, 0, -1}});
        m_list.SetRule(NightStart(), kReviewOffset, &m_study.Rules());
        ASSERT_EQ(m_list.Init(m_study.Db()), 1);
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& row : m_list.Rows())
            ids.push_back(row.id);
        return ids;
    }

    English m_english;
    Study m_study;
    CMarkerList m_list;
};

TEST_F(MarkerListTest, RowsShowEpochTimeAndTheCataloguesName) {
    ASSERT_EQ(m_list.Rows().size(), 3u);
    const auto& rows = m_list.Rows();
    EXPECT_EQ(rows[0].epoch, 1);
    EXPECT_EQ(rows[0].time, "22:10:36");
    EXPECT_EQ(rows[0].name, "Lights Off");
    EXPECT_EQ(rows[1].epoch, 2);
    // Sub-type 240 is not in the catalogue.
    EXPECT_EQ(rows[1].name, "");
    EXPECT_EQ(rows[2].epoch, 2);
    EXPECT_EQ(rows[2].name, "Lights On");
}

TEST_F(MarkerListTest, ChangeBoxOperationsKeepTheOrder) {
    // 1000 ms is in epoch 1 and earlier than marker 1 at 29999 ms, so the row goes to the front.
    EXPECT_EQ(m_list.Add({9, kReviewOffset + 1000, kLightsOn, 0, -1}), 0);
    EXPECT_EQ(Ids(), (std::vector<int>{9, 1, 2, 3}));
    // 100000 ms is 100 s, 100 / 30 = 3, so epoch 4, behind the rest; index 3 counts with the old
    // row already taken out.
    EXPECT_EQ(m_list.Edit({9, kReviewOffset + 100000, kLightsOff, 0, -1}), 3);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 9}));
    EXPECT_EQ(m_list.Rows()[3].name, "Lights Off");
    EXPECT_EQ(m_list.Rows()[3].epoch, 4);
    // The result is the number of rows removed, so an unknown ID gives 0.
    EXPECT_EQ(m_list.Delete({77, 0, 0, 0, -1}), 0);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 9}));
    // The ID alone decides; the time and sub-type passed in are zeros.
    EXPECT_EQ(m_list.Delete({2, 0, 0, 0, -1}), 1);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 9}));
    // Three markers at the start, one added and one deleted: the kept markers have to follow the
    // rows.
    EXPECT_EQ(m_list.Markers().size(), 3u);
    // Editing an unknown ID does not add a marker.
    EXPECT_EQ(m_list.Edit({55, 0, kLightsOn, 0, -1}), -1);
}

TEST_F(MarkerListTest, NamesFollowTheCatalogueAndTheLanguage) {
    for (auto& marker : m_study.Rules().m_technMarkers)
        if (marker.EventType_SubtypeNumber == kLightsOff)
            marker.EventType_SubtypeLabel = "Lights out";
    EXPECT_TRUE(m_list.ChangeLabel());
    EXPECT_EQ(m_list.Rows()[0].name, "Lights out");
    // The first call has stored the new name, so the second finds no difference.
    EXPECT_FALSE(m_list.ChangeLabel());
    // With the user labels gone, names come from the language pack, which the next block needs.
    for (auto& marker : m_study.Rules().m_technMarkers)
        marker.EventType_SubtypeLabel.clear();
    {
        const fs::path file = m_study.Root() / "Deutsch.lang";
        std::ofstream(file) << "@name=Deutsch\nTECHNICIAN_MARKER_SUBTYPE_LightOn=Licht an\n"
                               "TECHNICIAN_MARKER_SUBTYPE_LightOff=Licht aus\n";
        QEL::LANGPACK::CQelLangPack german;
        ASSERT_EQ(german.LoadFile(file), 1);
        QEL::LANGPACK::CQelLangPack::SetCurrent(&german);
        m_list.RefreshNames();
        // The German pack ends with this block, so the current pack must be set back before it
        // goes.
        QEL::LANGPACK::CQelLangPack::SetCurrent(&m_english.Pack());
    }
    // Still German with the English pack current again: rows hold finished text until the next
    // refresh.
    EXPECT_EQ(m_list.Rows()[0].name, "Licht aus");
    EXPECT_EQ(m_list.Rows()[2].name, "Licht an");
    // Without rules every name is empty.
    CMarkerList bare;
    // The overload with a vector needs no database, and Init returns 1 even without rules.
    EXPECT_EQ(bare.Init(std::vector<Entity::TechnMarkerLog>{{1, 0, kLightsOff, 0, -1}}), 1);
    EXPECT_EQ(bare.Rows()[0].name, "");
}

} // namespace
