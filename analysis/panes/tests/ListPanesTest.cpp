// The HRV pane's and the technician marker pane's models, and the
// user-marker edit's limit.

#include "PaneListFixture.h"

#include "analysis/panes/CListModels.h"
#include "analysis/shell/AnalysisMessages.h"

#include "studystore/CEcgHRVDao.h"

#include <gtest/gtest.h>

namespace {

using namespace QEL::VY7::Analysis;
using Panes::CHrvListModel;
using Panes::CMarkerListModel;

// Takes the list through empty, filled and reloaded states. The record is stored straight through
// the DAO, so the model learns of it only from UWM_HRV_UPDATED and has to read the table again.
TEST(HrvList, RowsFromTheTableKeptAcrossALanguageSwitch) {
    PanesTest::ListStudy study;
    CHrvListModel model(study.Context());
    model.Load();
    EXPECT_TRUE(model.Rows().empty());

    // Only the fields compared below are set. Columns 7 to 10 are left unchecked.
    QEL::VY7::Entity::EcgHRVInfo info;
    info.Index = 3;
    info.Time.Hour = 23;
    info.Time.Minute = 5;
    info.Time.Second = 9;
    info.MaxRR = 1200;
    info.AvgRR = 950;
    info.MinRR = 700;
    info.SDNN = 41.5;
    // A third decimal shows rounding: 4.366 becomes "4.37", where cutting it off would give
    // "4.36". SDNN shows the padding, 41.5 to "41.50".
    info.CV = 4.366;
    info.LH = 1.0;
    ASSERT_EQ(QEL::VY7::DAL::CEcgHRVDao(study.Study().Files().AnalysisDb()).AddInfo(&info, 1), 1);
    bool handled = false;
    EXPECT_EQ(model.Handle(UWM_HRV_UPDATED, 0, 0, handled), 0);
    EXPECT_TRUE(handled);
    ASSERT_EQ(model.Rows().size(), 1u);
    const auto& row = model.Rows().front();
    EXPECT_EQ(row[0], "3");
    EXPECT_EQ(row[1], "23:05:09");
    EXPECT_EQ(row[2], "1200");
    EXPECT_EQ(row[3], "950");
    EXPECT_EQ(row[4], "700");
    EXPECT_EQ(row[5], "41.50");
    EXPECT_EQ(row[6], "4.37");
    EXPECT_EQ(row[11], "1.00");
    {
        // The rows are texts of numbers: a new language leaves them as they are.
        PanesTest::TestLanguage language;
        // The language lasts for this block only, and its destructor leaves no current pack for
        // the calls that follow.
        EXPECT_EQ(model.Rows().front()[5], "41.50");
    }
    EXPECT_EQ(model.Handle(UWM_RELOAD_EVENT_LISTS, 0, 0, handled), 1);
    EXPECT_EQ(model.Rows().size(), 1u);
    // The flag is not reset between the calls and was true after UWM_HRV_UPDATED, so a false here
    // has to be written by the model.
    model.Handle(UWM_RELOAD_MARKERS, 0, 0, handled);
    EXPECT_FALSE(handled);
}

class MarkerList : public testing::Test {
protected:
    PanesTest::ListStudy m_study;
    PanesTest::SentLog m_sent;
};

// Epochs, clock times and names: a user label first, else the key's text;
// a sub-type the catalogue lacks shows an empty name.
TEST_F(MarkerList, RowsEpochsTimesAndNames) {
    m_study.Study().Exec("UPDATE TechnicianMarkerTable SET EventType_SubtypeLabel = 'Lights out' "
                         "WHERE EventType_SubtypeNumber = 102");
    // The times sit on the edges of 30 s epochs: 29999 / 30000 + 1 is 1, 30000 gives 2, and
    // 3599999, the last millisecond of the hour, gives 120. Clock texts drop the milliseconds, so
    // 29.999 s shows as 22:00:29.
    m_study.AddMarker(1, 29999, 102);
    m_study.AddMarker(2, 30000, 151);
    m_study.AddMarker(3, 3599999, 999);
    CMarkerListModel model(m_study.Context(), m_sent.Links());
    model.Load();
    ASSERT_EQ(model.Rows().size(), 3u);
    EXPECT_EQ(model.Rows()[0].texts, (std::array<std::string, 3>{"1", "22:00:29", "Lights out"}));
    EXPECT_EQ(model.Rows()[1].texts,
              (std::array<std::string, 3>{"2", "22:00:30", "PublicText_Userdefined1"}));
    EXPECT_EQ(model.Rows()[2].texts, (std::array<std::string, 3>{"120", "22:59:59", ""}));
}

// Selection from the curves, reload, and the double-click's two messages.
TEST_F(MarkerList, SelectReloadAndDoubleClick) {
    // The store numbers the markers 1, 2, 3.
    m_study.AddMarker(1, 0, 101);
    // 282000 ms is 12 s into epoch 10, so a seek to the marker itself would differ from one to its
    // epoch.
    m_study.AddMarker(2, 9 * 30000 + 12000, 102);
    CMarkerListModel model(m_study.Context(), m_sent.Links());
    model.Load();
    bool handled = false;
    // lParam is the marker's ID, not its row: ID 2 is row 1. The unknown ID 99 below leaves that
    // selection alone.
    model.Handle(UWM_MARKER_LIST_SELECT, 0, 2, handled);
    EXPECT_EQ(model.SelectedRow(), 1);
    model.Handle(UWM_MARKER_LIST_SELECT, 0, 99, handled);
    EXPECT_EQ(model.SelectedRow(), 1);

    m_study.AddMarker(3, 60000, 101);
    model.Handle(UWM_RELOAD_MARKERS, 0, 0, handled);
    EXPECT_EQ(model.Rows().size(), 3u);

    int seenId = 0;
    m_sent.onView = [&](const PanesTest::SentMessage& m) {
        const auto* marker = MessageRecordOf<UWM_VIEW_GOTO_MARKER>(m.lParam);
        seenId = marker->ID;
        // Integer division drops the 12 s: 282000 / 30000 * 30 is 270 s. The model must ask for
        // the position after this send, as 270 s plus 2 s makes the 272000 ms expected below.
        m_sent.position = marker->Time / 30000 * 30;
    };
    // Row 1 is still marker 2, although marker 3 lies earlier in the night: the rows do not follow
    // time order.
    ASSERT_TRUE(model.GoTo(1));
    ASSERT_EQ(m_sent.messages.size(), 2u);
    EXPECT_EQ(m_sent.messages[0].message, 0x432u);
    EXPECT_EQ(seenId, 2);
    EXPECT_EQ(m_sent.messages[1], (PanesTest::SentMessage{"video", 0x445u, 0, 272000}));
    EXPECT_FALSE(model.GoTo(3));
}

// The limit counts characters, not bytes: 41 two-byte characters are 82 bytes, of which 80 stay.
// Cutting at 40 bytes would keep only 20 characters.
TEST(UserMarkerName, FortyCharactersAtMost) {
    const std::string forty(40, 'a');
    EXPECT_EQ(Panes::UserMarkerName::Limit(forty), forty);
    EXPECT_EQ(Panes::UserMarkerName::Limit(forty + "b"), forty);
    std::string wide;
    for (int i = 0; i < 41; ++i)
        wide += "\xC3\xA9"; // é
    EXPECT_EQ(Panes::UserMarkerName::Limit(wide), wide.substr(0, 80));
}

} // namespace
