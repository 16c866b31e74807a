/*
 * Tests the table of technician markers and calibration steps. Creation fills it with 43 default
 * rows, which are compared with a list built here independently of the DAO; the other tests then
 * read, add, delete and update rows on top of those defaults. The marker type and property columns
 * decide which reader returns a row and whether a user can delete it, so the default values of
 * both matter beyond this table.
 */
#include "studystore/CTechnicianMarkerDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CTechnicianMarkerDao;
using QEL::VY7::Entity::TechnMarker;

namespace {

// Holds just the columns that differ between default rows. A null key means that it is derived
// from the name, and the pointers do not own their text.
struct Row {
    int sub;
    const char* name;
    const char* key;
    int messageId;
    int markerType;
    int property;
};

// The order is that of insertion, which is why 103 follows 105; sorting this list would break the
// comparison by rowid. Each message id here is the subtype plus 2624, for example 104 gives 2728.
const std::vector<Row> kCalibrationAndMarks = {
    {1, "EndOfBiologicalCalibration", "BIO_CALIBRATION_END", 2625, 0, 1},
    {2, "OpenYourEyesForAtLeast30Seconds", "BIO_CALIBRATION_EYES_OPEN", 2626, 0, 1},
    {3, "CloseYourEyesForAtLeast30Seconds", "BIO_CALIBRATION_EYES_CLOSED", 2627, 0, 1},
    {4, "LookUpAndLookDownWithYourEyes", "BIO_CALIBRATION_VERTICAL_EYE_MOVEMENT", 2628, 0, 1},
    {5, "LookLeftAndLookRightWithYourEyes", "BIO_CALIBRATION_HORIZONTAL_EYE_MOVEMENT", 2629, 0, 1},
    {6, "BlinkYourEyesFor10Times", "BIO_CALIBRATION_BLINK_FOR_TEN_TIMES", 2630, 0, 1},
    {7, "Grind your teeth, yawn or swallow", "BIO_CALIBRATION_BRUXISM", 2631, 0, 1},
    {8, "Take a big breath and then let it out", "BIO_CALIBRATION_DEEP_BREATHS_IN_AND_OUT", 2632, 0, 1},
    {9, "Hold your breath for 10 seconds", "BIO_CALIBRATION_HOLD_BREATH_FOR_TEN_SECONDS", 2633, 0, 1},
    {10, "BreatheThroughYourNoseOnly", "BIO_CALIBRATION_BREATH_ONLY_NOSE", 2634, 0, 1},
    {11, "BreatheThroughYourMouthOnly", "BIO_CALIBRATION_BREATH_ONLY_MOUTH", 2635, 0, 1},
    {12, "PointAndFlexYourLeftFoot", "BIO_CALIBRATION_LEFT_FOOT_MOVEMENT", 2636, 0, 1},
    {13, "PointAndFlexYourRightFoot", "BIO_CALIBRATION_RIGHT_FOOT_MOVEMENT", 2637, 0, 1},
    {14, "MakeASnoringSoundAndCountToThree", "BIO_CALIBRATION_SNORE", 2638, 0, 1},
    {15, "HoldYourBreathAndPushYourStomachInAndOut", "BIO_CALIBRATION_HOLDBREATH_AND_STOMACHINANDOUT", 2639,
     0, 1},
    {16, "TouchTheAbdomen", "BIO_CALIBRATION_TOUCH_THE_ABDOMEN", 2640, 0, 1},
    {17, "Cough", "BIO_CALIBRATION_COUGH", 2641, 0, 1},
    {104, "WaveCalibrationStart", "STR_WAVE_CALIBRATION_EVENT_SUBTYPE_START", 2728, 0, 2},
    {105, "WaveCalibrationEnd", "STR_WAVE_CALIBRATION_EVENT_SUBTYPE_END", 2729, 0, 2},
    {103, "ImpedanceStart", "STR_IMPEDANCE_EVENT_SUBTYPE_START", 2727, 0, 3},
    {106, "ImpedanceEnd", "STR_IMPEDANCE_EVENT_SUBTYPE_END", 2730, 0, 3},
};

// Subtype, name and message id. The ids run on without a gap while the subtypes jump from 102 to
// 107, so an id cannot be computed from the subtype here.
const std::vector<std::tuple<int, const char*, int>> kTechnicianMarkers = {
    {101, "LightOn", 2826},
    {102, "LightOff", 2827},
    {107, "AHIBegin", 2828},
    {108, "AHIEnd", 2829},
    {109, "IntoBaseroom", 2830},
    {110, "OutBaseroom", 2831},
    {111, "TechnicianComeIn", 2832},
    {112, "TechnicianGoOut", 2833},
    {113, "Prostrate", 2834},
    {114, "Supine", 2835},
    {115, "Left", 2836},
    {116, "Right", 2837},
    {117, "Sit", 2838},
    {118, "LeaveFromBed", 2839},
    {119, "StartEating", 2840},
    {120, "EndEating", 2841},
};

// Puts the whole default table together as text: 21 calibration and signal rows, 16 technician
// markers, 5 user-defined ones and the unknown entry make 43.
std::vector<std::string> ExpectedRows() {
    std::vector<Row> rows = kCalibrationAndMarks;
    for (const auto& [sub, name, id] : kTechnicianMarkers)
        rows.push_back({sub, name, nullptr, id, 0, 4});
    // Row keeps bare pointers, so these strings must stay alive and unchanged until the rows have
    // been turned into text below.
    static const std::vector<std::string> userKeys = {"PublicText_Userdefined1", "PublicText_Userdefined2",
                                                      "PublicText_Userdefined3", "PublicText_Userdefined4",
                                                      "PublicText_Userdefined5"};
    static const std::vector<std::string> userNames = {"Userdefined1", "Userdefined2", "Userdefined3",
                                                       "Userdefined4", "Userdefined5"};
    // Gives subtypes 151 to 155 with message ids 2875 to 2879. They have marker type 1, where the
    // technician markers above have 0.
    for (int n = 0; n < 5; ++n)
        rows.push_back({151 + n, userNames[n].c_str(), userKeys[n].c_str(), 2875 + n, 1, 4});
    // Comes last in the table despite its low subtype. Its property is 1, so it belongs to the
    // calibration rows.
    rows.push_back({100, "Unknow", "BIO_CALIBRATION_UNKNOW", 2724, 1, 1});
    std::vector<std::string> out;
    for (const Row& r : rows) {
        // LightOn, for instance, has no key of its own and gets TECHNICIAN_MARKER_SUBTYPE_LightOn.
        const std::string key = r.key ? r.key : std::string("TECHNICIAN_MARKER_SUBTYPE_") + r.name;
        // The two bars after the key enclose the label, which is empty by default. The event
        // number 9 and the colour 500 are the same in every default row.
        out.push_back("TechnicianMarkerEvent|9|" + std::string(r.name) + "|" + std::to_string(r.sub) + "|" +
                      key + "||" + std::to_string(r.messageId) + "|" + std::to_string(r.markerType) +
                      "|500|" + std::to_string(r.property));
    }
    return out;
}

class CTechnicianMarkerDaoTest : public CDatabaseTestFixture {
protected:
    void SetUp() override {
        CDatabaseTestFixture::SetUp();
        m_dao = std::make_unique<CTechnicianMarkerDao>(DbPath("SingleAnalysis"));
        ASSERT_EQ(m_dao->CreateTable(), 1);
    }
    // The DAO goes before the base fixture tears down, mirroring SetUp.
    void TearDown() override {
        m_dao.reset();
        CDatabaseTestFixture::TearDown();
    }
    static std::vector<int> Subtypes(const std::vector<TechnMarker>& rows) {
        std::vector<int> subs;
        for (const auto& r : rows)
            subs.push_back(r.EventType_SubtypeNumber);
        return subs;
    }
    std::unique_ptr<CTechnicianMarkerDao> m_dao;
};

TEST_F(CTechnicianMarkerDaoTest, HoldsExactlyThe43DefaultRows) {
    const std::vector<std::string> expected = ExpectedRows();
    ASSERT_EQ(expected.size(), 43u);
    EXPECT_EQ(Query(DbPath("SingleAnalysis"), "SELECT * FROM TechnicianMarkerTable ORDER BY rowid"),
              expected);
    // The failed second creation must not add the defaults again, so the count is checked as well
    // as the result.
    EXPECT_EQ(m_dao->CreateTable(), 0);
    EXPECT_EQ(Query(DbPath("SingleAnalysis"), "SELECT COUNT(*) FROM TechnicianMarkerTable"),
              std::vector<std::string>{"43"});
}

TEST_F(CTechnicianMarkerDaoTest, ReadersSelectTheirKindOfRow) {
    std::vector<TechnMarker> all, markers, calibration;
    ASSERT_EQ(m_dao->GetAllMarker(all), 1);
    ASSERT_EQ(m_dao->GetAllTechinicianMarker(markers), 1);
    ASSERT_EQ(m_dao->GetAllCalibration(calibration), 1);
    EXPECT_EQ(all.size(), 43u);
    // The 16 technician markers and 5 user-defined ones, all with property 4. The wave and
    // impedance rows, with properties 2 and 3, are returned by neither this reader nor the
    // calibration one.
    ASSERT_EQ(markers.size(), 21u);
    for (std::size_t i = 0; i < markers.size(); ++i)
        EXPECT_EQ(markers[i].MarkerType, i < 16 ? 0 : 1) << i;
    std::vector<int> steps = Subtypes(calibration);
    // Sorting keeps the order in which the reader returns the steps out of the comparison.
    std::sort(steps.begin(), steps.end());
    std::vector<int> expected = {100};
    // Inserting before the last element keeps 100 at the end, giving 2 to 17 and then 100. Subtype
    // 1, the end of the calibration, is not expected although its property is also 1.
    for (int s = 2; s <= 17; ++s)
        expected.insert(expected.end() - 1, s);
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(all[6].EventType_Subtype, "Grind your teeth, yawn or swallow");
    EXPECT_EQ(all[6].EventType_SubtypeColor, 500);
    int id = 0;
    ASSERT_EQ(m_dao->GetMaxMsgID(id), 1);
    // The highest values belong to the fifth user-defined marker, 2879 and 155. The next test adds
    // its marker with the numbers that follow, 2880 and 156.
    EXPECT_EQ(id, 2879);
    ASSERT_EQ(m_dao->GetMaxSubtypeID(id), 1);
    EXPECT_EQ(id, 155);
}

TEST_F(CTechnicianMarkerDaoTest, UsersAddAndDeleteOnlyTheirOwnMarkers) {
    // Marker type 3 is what separates this marker from the defaults, which have 0 or 1; property 4
    // makes the technician marker reader return it.
    TechnMarker mine{"TechnicianMarkerEvent", 9, "Usermarker", 156, "", "Door bell", 2880, 3, 255, 4};
    ASSERT_EQ(m_dao->AddOneMarker(mine), 1);
    std::vector<TechnMarker> markers;
    ASSERT_EQ(m_dao->GetAllTechinicianMarker(markers), 1);
    ASSERT_EQ(markers.size(), 22u);
    EXPECT_EQ(markers.back().EventType_SubtypeLabel, "Door bell");

    // The third argument must match the row's marker type. LightOn has type 0, so nothing is
    // deleted, yet the call returns 1; only the 156 below goes, and the 44 rows become 43 again.
    ASSERT_EQ(m_dao->DeleteMarker(9, 101, 3), 1);
    ASSERT_EQ(m_dao->DeleteMarker(9, 156, 3), 1);
    std::vector<TechnMarker> all;
    ASSERT_EQ(m_dao->GetAllMarker(all), 1);
    EXPECT_EQ(all.size(), 43u);
    EXPECT_EQ(Query(DbPath("SingleAnalysis"), "SELECT COUNT(*) FROM TechnicianMarkerTable WHERE "
                                              "EventType_SubtypeNumber IN (101, 156)"),
              std::vector<std::string>{"1"});
}

TEST_F(CTechnicianMarkerDaoTest, MarkerTypeAndUpdateWorkByKey) {
    int type = -1;
    ASSERT_EQ(m_dao->GetMarkerType(151, type), 1);
    EXPECT_EQ(type, 1);
    // Subtype 999 does not exist. The call still returns 1 and leaves the 1 from the previous
    // lookup in place, so a caller has to preset the variable to notice a missing row.
    ASSERT_EQ(m_dao->GetMarkerType(999, type), 1);
    EXPECT_EQ(type, 1);

    // Only the two key numbers, the label and the colour are filled in. The label key in the
    // expected row is unchanged, which shows that the empty fields do not overwrite stored ones.
    TechnMarker lightOn;
    lightOn.EventType_Number = 9;
    lightOn.EventType_SubtypeNumber = 101;
    lightOn.EventType_SubtypeLabel = "Lights on";
    lightOn.EventType_SubtypeColor = 255;
    ASSERT_EQ(m_dao->UpdateMarkerInfo({lightOn}), 1);
    // All defaults have the colour 500, so this filter finds exactly the rows that the update
    // touched, and there must be just one.
    EXPECT_EQ(Query(DbPath("SingleAnalysis"),
                    "SELECT EventType_SubtypeNumber, EventType_SubtypeLabelIni, EventType_SubtypeLabel FROM "
                    "TechnicianMarkerTable WHERE EventType_SubtypeColor <> 500"),
              std::vector<std::string>{"101|TECHNICIAN_MARKER_SUBTYPE_LightOn|Lights on"});
    // An empty batch is a success, not an error.
    EXPECT_EQ(m_dao->UpdateMarkerInfo({}), 1);
}

TEST_F(CTechnicianMarkerDaoTest, EmptyAndMissingTables) {
    ASSERT_EQ(m_dao->ClearTable(), 1);
    int id = 7;
    // MAX over an empty table yields NULL in SQL, which must arrive as 0 with a result of 1. The
    // preset 7 proves that the value was written.
    ASSERT_EQ(m_dao->GetMaxMsgID(id), 1);
    EXPECT_EQ(id, 0);
    id = 7;
    ASSERT_EQ(m_dao->GetMaxSubtypeID(id), 1);
    EXPECT_EQ(id, 0);

    // This file has no marker table. In contrast to the empty table, the query fails: the result
    // is 0, the 7 stays and one error is recorded.
    CTechnicianMarkerDao missing(DbPath("PersonalDB"));
    id = 7;
    EXPECT_EQ(missing.GetMaxMsgID(id), 0);
    EXPECT_EQ(id, 7);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "TechnicianMarkerDao");
}

} // namespace
