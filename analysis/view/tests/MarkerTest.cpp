// Technician markers: the lights rules, user marker numbering, and the rows
// written for placing, retyping, moving and deleting labels.

#include "EditFixture.h"

#include "analysis/shell/AnalysisMessages.h"
#include "analysis/view/CMarkerCommands.h"
#include "curve/CKXContainer.h"

#include <gtest/gtest.h>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::View;
using QEL::VY7::Curve::Element::CKXLabel;

namespace {

// Runs the marker commands against a study database and checks the return value, the refusal key,
// the rows written and the labels in the container. Before each test both marker tables are
// emptied and the catalogue gets two types, 101 for command 2825 and 102 for command 2826. A
// placed marker is logged under the sub-type its command has in the catalogue, so a test that
// needs another type has to add it first. Log returns the rows in order of their id, which is the
// order of placing and not of time.
class MarkerTest : public testing::Test {
protected:
    void SetUp() override {
        m_edit.study.Exec("DELETE FROM TechnicianMarkerLogTable");
        m_edit.study.Exec("DELETE FROM TechnicianMarkerTable");
        Catalogue(101, 2825, 0);
        Catalogue(102, 2826, 0);
    }
    void Catalogue(int subtype, int command, int markerType) {
        m_edit.study.Exec("INSERT INTO TechnicianMarkerTable VALUES ('TechnicianMarkerEvent', 9, 'M', " +
                          std::to_string(subtype) + ", 'K', 'L', " + std::to_string(command) + ", " +
                          std::to_string(markerType) + ", 255, 4)");
    }
    std::vector<std::string> Log() {
        return m_edit.study.Rows(
            "SELECT TechnicianMarkerLogID, TechnicianMarkerLogTime, TechnicianMarkerLogSubtypeNum, "
            "TechnicianMarkerLogMarkerType, BioCalibrationStatus FROM TechnicianMarkerLogTable "
            "ORDER BY TechnicianMarkerLogID");
    }
    ViewTest::EditStudy m_edit;
};

TEST_F(MarkerTest, LightsOffMustComeBeforeLightsOnAndEachOnlyOnce) {
    // The steps build on each other. By the refusal keys 2825 is lights on and 2826 lights off.
    // Off at 700000 is refused because on already stands at 600000, while off at 500000 fits
    // before it. After that, a second one of either kind is refused.
    struct Step {
        int command, time, result;
        std::string refusal;
    } steps[] = {
        {2825, 600000, 1, ""},
        {2826, 700000, 0, "ANALYSIS_LIGHT_OFF_MUST_BEFORE_LIGHT_ON"},
        {2825, 800000, 0, "ANALYSIS_LIGHT_ON_EXIST"},
        {2826, 500000, 1, ""},
        {2826, 400000, 0, "ANALYSIS_LIGHT_OFF_EXIST"},
    };
    CMarkerCommands markers(m_edit.Sources());
    for (const Step& s : steps) {
        EXPECT_EQ(markers.PlaceMarker(s.command, s.time, nullptr), s.result) << s.command << " " << s.time;
        EXPECT_EQ(markers.LastRefusal(), s.refusal) << s.command << " " << s.time;
    }
    // The refused steps leave no row and use up no id.
    EXPECT_EQ(Log(), (std::vector<std::string>{"1|600000|101|0|-1", "2|500000|102|0|-1"}));
    EXPECT_EQ(m_edit.study.Container().GetLabels().size(), 2u);
    // Placed second but earlier in time, the lights-off label comes first. Its type is 0x900 plus
    // the sub-type: 0x900 + 102 = 0x966.
    EXPECT_EQ(m_edit.study.Container().GetLabels().front().GetType(), 0x966u);
}

TEST_F(MarkerTest, LightsOnBeforeAnExistingLightsOffIsRefused) {
    CMarkerCommands markers(m_edit.Sources());
    ASSERT_EQ(markers.PlaceMarker(2826, 500000, nullptr), 1);
    EXPECT_EQ(markers.PlaceMarker(2825, 400000, nullptr), 0);
    EXPECT_EQ(m_edit.messages.keys, std::vector<std::string>{"ANALYSIS_LIGHT_OFF_MUST_BEFORE_LIGHT_ON"});
}

TEST_F(MarkerTest, UserMarkerNumbering) {
    struct Case {
        // The next sub-type is the highest one plus 1, but at least 156, and gaps are not filled:
        // with 156 and 160 present it is 161. The command follows the same rule from 2880, except
        // that 2885 is skipped, so 2884 is followed by 2886. With sub-type 256 in use the request
        // is refused.
        std::vector<std::pair<int, int>> catalogue; // sub-type, command
        int result, subtype, command;
    } cases[] = {
        {{}, 1, 156, 2880},
        {{{101, 2825}, {102, 2826}, {150, 2874}}, 1, 156, 2880},
        {{{101, 2825}, {156, 2880}, {160, 2883}}, 1, 161, 2884},
        // The new-marker command itself is never given to a marker.
        {{{101, 2825}, {160, 2884}}, 1, 161, 2886},
        {{{101, 2825}, {256, 2990}}, 0, -1, -1},
    };
    for (const Case& c : cases) {
        m_edit.study.Exec("DELETE FROM TechnicianMarkerTable");
        for (const auto& [subtype, command] : c.catalogue)
            Catalogue(subtype, command, 3);
        // The outputs start at -1 so that the refused case can show they were left alone.
        int subtype = -1;
        int command = -1;
        EXPECT_EQ(CMarkerCommands(m_edit.Sources()).NextUserMarkerIds(subtype, command), c.result);
        EXPECT_EQ(subtype, c.subtype);
        EXPECT_EQ(command, c.command);
    }
    // The keys gather over all the cases, so this also shows that the accepted ones raised no
    // message.
    EXPECT_EQ(m_edit.messages.keys,
              std::vector<std::string>{"ANALYSIS_TECHNICIAN_MARKER_SUBTYPE_CAN_NOT_MORE_THAN 256"});
}

TEST_F(MarkerTest, UserMarkerIsAddedPlacedAndDeletedWithItsType) {
    Catalogue(150, 2874, 0);
    CMarkerCommands markers(m_edit.Sources());
    EXPECT_EQ(markers.AddUserMarker("   ", 1000), 0);
    EXPECT_EQ(markers.LastRefusal(), "ANALYSIS_TECHNICIAN_MARKER_CAN_NOT_BE_EMPTY");
    // The outer blanks are cut off, and the apostrophe has to reach the table intact although it
    // is also SQL's string delimiter.
    ASSERT_EQ(markers.AddUserMarker(" Patient's call ", 90000), 1);
    EXPECT_EQ(m_edit.study.Rows(
                  "SELECT EventType_Number, EventType_SubtypeNumber, EventType_SubtypeLabel, MessageID, "
                  "MarkerType, Property FROM TechnicianMarkerTable WHERE MarkerType = 3"),
              std::vector<std::string>{"9|156|Patient's call|2880|3|4"});
    EXPECT_EQ(Log(), std::vector<std::string>{"1|90000|156|3|-1"});
    ASSERT_EQ(m_edit.study.Container().GetLabels().size(), 1u);
    // GetLabels gives read-only access but DeleteMarker takes a pointer to a mutable label. The
    // pointer leads into the container, so it must not be used once the label is deleted.
    CKXLabel* label = &const_cast<CKXLabel&>(m_edit.study.Container().GetLabels().front());
    EXPECT_EQ(label->GetType(), 0x99Cu);

    ASSERT_EQ(markers.DeleteMarker(label), 1);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(m_edit.study.Container().GetLabels().empty());
    // Types 101, 102 and 150 remain. The user type 156 went together with its marker.
    EXPECT_EQ(m_edit.study.Rows("SELECT COUNT(*) FROM TechnicianMarkerTable"), std::vector<std::string>{"3"});
    EXPECT_EQ(m_edit.notices.Messages(),
              (std::vector<QEL::Win32::UINT>{UWM_RELOAD_MARKERS, UWM_RELOAD_MARKERS}));
}

TEST_F(MarkerTest, MovedLabelIsStoredOrSpringsBack) {
    CMarkerCommands markers(m_edit.Sources());
    ASSERT_EQ(markers.PlaceMarker(2825, 600000, nullptr), 1);
    CKXLabel before(600000, 0x965, 1);
    CKXLabel moved(650000, 0x965, 1);
    EXPECT_EQ(markers.LabelChange(&moved, before), 1);
    EXPECT_EQ(Log(), std::vector<std::string>{"1|650000|101|0|-1"});
    // Only the state before the move differs from the call above. No stored row matches it, so the
    // change is refused even though the moved label itself is in the log.
    CKXLabel missing(1000, 0x965, 9);
    EXPECT_EQ(markers.LabelChange(&moved, missing), 0);
    EXPECT_EQ(markers.LastRefusal(), "ANALYSIS_EDIT_NOT_STORED");
}

} // namespace
