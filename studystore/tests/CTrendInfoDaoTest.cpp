/*
 * Checks the trend settings DAO in its two roles: the per-model tables of default rows, picked by
 * device code through a factory, and the TrendInfoTable of a single study. Expected default rows
 * are built from shared runs and compared as text with what SQLite returns, in stored order. The
 * parameterised test repeats one set of checks for each of seven models, while the other fixture
 * tests save, update, read and upgrade a study table made in SetUp. The two roles meet in the
 * upgrade, which copies a model-named table from an old file into the study table.
 */
#include "studystore/CTrendInfoDao.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CTrendInfoDao;
using QEL::VY7::Entity::TrendInfo;
using QEL::VY7::Entity::TrendInfoMap;

namespace {

// The default rows as SQLite keeps them ('|' between columns, table order).
// Runs of rows that several models share, written once; each model joins its runs in table order.
const std::vector<std::string> kSleepStage = {
    "SleepStage|-1|SleepStage|0|-1|-1|-|-|-|0|0|0|1|1|-1.0|0.0|0|0"};
// A run of its own because RQ600A joins its neighbours without it.
const std::vector<std::string> kPosition = {"Position|-1|Position|1|1|0|-|-|-|0|0|0|1|2|-1.0|0.0|0|0"};
// The runs must stay above the model lists that join them: objects at namespace scope in one file
// are initialised in the order they are defined, so a list placed earlier would join empty
// vectors.
const std::vector<std::string> kSpO2ToSnore = {
    "SpO2|-1|SpO2|2|1|128|-|-|%|0|0|25670|1|3|-1.0|0.0|0|0",
    "SpO2Event|-1|SpO2Event|3|-1|128|4|1|-|0|0|0|1|4|-1.0|0.0|0|0",
    "Snore|-1|Snore|4|-1|255|6|1|-|0|0|0|1|5|-1.0|0.0|0|0",
};
// Kept apart from HYP and APN, which RQ600A has without these three.
const std::vector<std::string> kOSAToMSA = {
    "OSA|-1|OSA|5|-1|255|5|1|-|0|0|0|1|6|-1.0|0.0|0|0",
    "CSA|-1|CSA|6|-1|255|5|2|-|0|0|0|1|7|-1.0|0.0|0|0",
    "MSA|-1|MSA|7|-1|255|5|3|-|0|0|0|1|8|-1.0|0.0|0|0",
};
// Runs follow the stored order, not the index in the fourth column: APN has index 18 but comes
// right after HYP with 8. The queries for whole model tables have no ORDER BY, so moving a row
// here breaks the comparison.
const std::vector<std::string> kHYPToAPN = {
    "HYP|-1|HYP|8|-1|255|5|4|-|0|0|0|1|9|-1.0|0.0|0|0",
    "APN|-1|APN|18|-1|255|5|8|-|0|0|0|1|19|-1.0|0.0|0|0",
};
// Index 20 is skipped, so the fourth column cannot be worked out from a row's place. The order
// column is still index plus one: 19 gives 20 and 21 gives 22.
const std::vector<std::string> kVtltPressToVtltLeak = {
    "Vtlt Press|67|Vtlt Press|19|25|0|-|-|cmH2O|0|0|7684|1|20|-1.0|1.0|168|0",
    "Vtlt Leak|66|Vtlt Leak|21|1|0|-|-|LPM|0|0|0|1|22|500.0|1.0|52|0",
};
const std::vector<std::string> kTachycardiaToBradycardia = {
    "Tachycardia|-1|Tachycardia|12|-1|255|7|2|-|0|0|0|1|13|-1.0|0.0|0|0",
    "Bradycardia|-1|Bradycardia|13|-1|255|7|1|-|0|0|0|1|14|-1.0|0.0|0|0",
};
const std::vector<std::string> kPTTToSTValue = {
    "PTT|-1|PTT|14|-1|255|-|-|-|0|0|0|1|15|-1.0|0.0|0|0",
    "BloodPressure|-1|BloodPressure|15|-1|255|-|-|-|0|0|0|1|16|-1.0|0.0|0|0",
    "STRatio|-1|STRatio|16|-1|255|-|-|-|0|0|0|1|17|-1.0|0.0|0|0",
    "STValue|-1|STValue|17|-1|255|-|-|-|0|0|0|1|18|-1.0|0.0|0|0",
};
// Separate from RightLeg, which J8Pro adds and J8Elite lacks.
const std::vector<std::string> kLeftLeg = {"LeftLeg|-1|LeftLeg|10|-1|255|8|1|-|0|0|0|1|11|-1.0|0.0|0|0"};
// Index 9, yet J8Elite and J8Pro store it between Bradycardia and PTT, so it cannot join a
// neighbouring run.
const std::vector<std::string> kArousal = {"Arousal|-1|Arousal|9|-1|255|3|1|-|0|0|0|1|10|-1.0|0.0|0|0"};
// J8
const std::vector<std::string> kJ8Rows = CDatabaseTestFixture::JoinRuns(
    {kSleepStage, kPosition, kSpO2ToSnore, kOSAToMSA, kHYPToAPN, kVtltPressToVtltLeak});
// J8 Plus
const std::vector<std::string> kJ8PlusRows =
    CDatabaseTestFixture::JoinRuns({kSleepStage, kPosition, kSpO2ToSnore, kOSAToMSA, kHYPToAPN,
                                    kTachycardiaToBradycardia, kPTTToSTValue, kVtltPressToVtltLeak});
// J8 Elite
const std::vector<std::string> kJ8EliteRows = CDatabaseTestFixture::JoinRuns(
    {kSleepStage, kPosition, kSpO2ToSnore, kOSAToMSA, kHYPToAPN, kLeftLeg, kTachycardiaToBradycardia,
     kArousal, kPTTToSTValue, kVtltPressToVtltLeak});
// J8 Pro
const std::vector<std::string> kJ8ProRows =
    CDatabaseTestFixture::JoinRuns({kSleepStage,
                                    kPosition,
                                    kSpO2ToSnore,
                                    kOSAToMSA,
                                    kHYPToAPN,
                                    kLeftLeg,
                                    {"RightLeg|-1|RightLeg|11|-1|255|8|2|-|0|0|0|1|12|-1.0|0.0|0|0"},
                                    kTachycardiaToBradycardia,
                                    kArousal,
                                    kPTTToSTValue,
                                    kVtltPressToVtltLeak});
// RQ-600A
const std::vector<std::string> kRQ600ARows =
    CDatabaseTestFixture::JoinRuns({kSleepStage, kSpO2ToSnore, kHYPToAPN});
// RQ-600B
const std::vector<std::string> kRQ600BRows =
    CDatabaseTestFixture::JoinRuns({kSleepStage, kPosition, kSpO2ToSnore, kOSAToMSA, kHYPToAPN});
// RQ-1000C
const std::vector<std::string> kRQ1000CRows =
    CDatabaseTestFixture::JoinRuns({kSleepStage, kPosition, kSpO2ToSnore, kOSAToMSA, kHYPToAPN});

using ModelCase = CDatabaseTestFixture::ModelTable;

// Each case ties a test name and device code to the expected table name and rows. The row lists
// are held by pointer and live at namespace scope, so they outlast the tests that read them.
const ModelCase kModels[] = {
    {"J8", kDeviceJ8, "J8TrendTable", &kJ8Rows},
    {"J8Plus", kDeviceJ8Plus, "J8PlusTrendTable", &kJ8PlusRows},
    {"J8Elite", kDeviceJ8Elite, "J8EliteTrendTable", &kJ8EliteRows},
    {"J8Pro", kDeviceJ8Pro, "J8ProTrendTable", &kJ8ProRows},
    {"RQ600A", kDeviceRQ600A, "RQ600ATrendTable", &kRQ600ARows},
    {"RQ600B", kDeviceRQ600B, "RQ600BTrendTable", &kRQ600BRows},
    {"RQ1000C", kDeviceRQ1000C, "RQ1000CTrendTable", &kRQ1000CRows},
};

// Builds a trend with distinctive values. The order is index plus one, as in the default rows, so
// index 6 gives 7. Fields not set here, such as Zoom and the flags, are left to TrendInfo itself.
TrendInfo Trend(int index, const std::string& name) {
    TrendInfo t;
    t.WaveNumber = -1;
    t.WaveIndex = index;
    t.WaveOrder = index + 1;
    t.WaveName = name;
    t.WaveLabel = name;
    t.DataUnit = "-";
    t.Color = 255;
    t.WaveSampleFrequency = -1;
    t.ShowFlag = 1;
    t.Sensitivity = -1;
    t.K = 0.5;
    t.EventTypeNumber = 5;
    t.EventSubtypeNumber = 2;
    return t;
}

// Copies the trends into a map keyed by WaveIndex, which owns the copies. Two trends with the same
// index would leave one entry, the later, so a test that needs duplicate rows must save twice.
TrendInfoMap MapOf(const std::vector<TrendInfo>& trends) {
    TrendInfoMap map;
    for (const TrendInfo& t : trends)
        map[t.WaveIndex] = std::make_unique<TrendInfo>(t);
    return map;
}

// Gives every test an open DAO on a fresh study table.
class CTrendInfoDaoTest : public CDatabaseTestFixture {
protected:
    void SetUp() override {
        CDatabaseTestFixture::SetUp();
        m_path = DbPath("SingleAnalysis");
        m_dao = std::make_unique<CTrendInfoDao>(m_path);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so tests can use m_dao
        // without checking it.
        ASSERT_EQ(m_dao->CreateTable(), 1);
    }
    void TearDown() override {
        // The DAO goes first, in the reverse order of SetUp, so that it does not outlive the base
        // fixture's teardown.
        m_dao.reset();
        CDatabaseTestFixture::TearDown();
    }
    // Takes the DAO as an argument so that model tables can be read as well as m_dao's. It uses
    // EXPECT because the ASSERT macros need a function returning void.
    TrendInfoMap ReadAll(CTrendInfoDao& dao) {
        TrendInfoMap map;
        EXPECT_EQ(dao.GetAllTrendInfo(map), 1);
        return map;
    }
    fs::path m_path;
    std::unique_ptr<CTrendInfoDao> m_dao;
};

// Inherits the study table too, whose schema the model tables are compared with.
class CTrendInfoModelTest : public CTrendInfoDaoTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(CTrendInfoModelTest, FactoryGivesTheModelTableWithItsDefaultRows) {
    const ModelCase& c = GetParam();
    std::unique_ptr<CTrendInfoDao> dao = CTrendInfoDao::GetTrendInfoDao(c.deviceType);
    ASSERT_NE(dao, nullptr);
    EXPECT_STREQ(dao->GetTableName(), c.table);
    // The factory returns a DAO that is not yet open; Open must come before CreateTable.
    EXPECT_EQ(dao->IsOpen(), 0);

    const fs::path sys = DbPath("SysDB");
    ASSERT_EQ(dao->Open(sys), 1);
    ASSERT_EQ(dao->CreateTable(), 1);
    EXPECT_EQ(Query(sys, std::string("SELECT * FROM ") + c.table), *c.rows);
    // The table names differ, so the texts are compared from the first bracket on. This holds both
    // tables to the same columns, which lets rows be copied between them.
    std::string modelSchema = SchemaOf(sys, c.table);
    const std::string studySchema = SchemaOf(m_path, "TrendInfoTable");
    EXPECT_EQ(modelSchema.substr(modelSchema.find('(')), studySchema.substr(studySchema.find('(')));

    const TrendInfoMap map = ReadAll(*dao);
    // Equal sizes mean that no two default rows of a model share a WaveIndex, as the map would
    // have merged them.
    EXPECT_EQ(map.size(), c.rows->size());
    // Trends without an event read 0 from the stored "-".
    EXPECT_EQ(map.at(0)->EventTypeNumber, 0);
    EXPECT_EQ(map.at(0)->EventSubtypeNumber, 0);
    EXPECT_EQ(map.at(0)->Color, -1);
    // Row 3 is SpO2Event, stored with 4 and 1 in its seventh and eighth columns.
    EXPECT_EQ(map.at(3)->EventTypeNumber, 4);
    EXPECT_EQ(map.at(3)->EventSubtypeNumber, 1);
    EXPECT_EQ(map.at(2)->Zoom, 25670.0);
    EXPECT_EQ(dao->IsTableEmpty(), 0);
    EXPECT_TRUE(Errors().empty());
}

// The case name becomes part of the test name, where GoogleTest accepts no spaces or hyphens;
// hence J8Plus and RQ600A.
INSTANTIATE_TEST_SUITE_P(Models, CTrendInfoModelTest, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CTrendInfoDaoFactory, GivesNothingForCodesOutsideTheSevenModels) {
    // Several codes sit right beside valid ones, such as kDeviceJ8Pro + 1, so a factory that
    // matched by range or by family would be caught.
    for (unsigned int code :
         std::initializer_list<unsigned int>{0u, kDeviceVentilator, kFamilyRQ600 | 3u, kDeviceRQ1000C + 1,
                                             kDeviceRQ2000A, kFamilyRQ2000 | 1u, kDeviceJ8Pro + 1})
        EXPECT_EQ(CTrendInfoDao::GetTrendInfoDao(code), nullptr) << std::hex << code;
}

TEST_F(CTrendInfoDaoTest, SavedTrendsRoundTripWithFlagsReducedToZeroOrOne) {
    TrendInfo osa = Trend(6, "CSA");
    osa.Reversal = 2;
    osa.Voltmeter = 1;
    osa.AutoAdjust = 5;
    osa.Zoom = 7684.0;
    osa.BaseValue = 168;
    ASSERT_EQ(m_dao->SaveTrendInfo(MapOf({osa, Trend(8, "HYP")})), 1);
    // Shows the stored form: the event type is kept as text, and Reversal is still 2. The
    // reduction to 1 asserted below therefore happens on reading.
    EXPECT_EQ(Query(m_path, "SELECT EventTypeNumber, typeof(EventTypeNumber), Reversal FROM TrendInfoTable "
                            "WHERE WaveIndex = 6"),
              std::vector<std::string>{"5|text|2"});
    const TrendInfoMap map = ReadAll(*m_dao);
    ASSERT_EQ(map.size(), 2u);
    const TrendInfo& t = *map.at(6);
    EXPECT_EQ(t.WaveName, "CSA");
    EXPECT_EQ(t.WaveNumber, -1);
    EXPECT_EQ(t.WaveOrder, 7);
    EXPECT_EQ(t.EventTypeNumber, 5);
    EXPECT_EQ(t.EventSubtypeNumber, 2);
    EXPECT_EQ(t.Reversal, 1);
    EXPECT_EQ(t.Voltmeter, 1);
    // The 5 saved above also comes back as 1.
    EXPECT_EQ(t.AutoAdjust, 1);
    EXPECT_EQ(t.Zoom, 7684.0);
    EXPECT_EQ(t.K, 0.5);
    EXPECT_EQ(t.BaseValue, 168);
    EXPECT_EQ(t.Sensitivity, -1);

    // Appends, and a later row of the same index wins.
    TrendInfo again = Trend(6, "CSA again");
    // Saved in a call of its own, since one map cannot hold index 6 twice. The table then has 2 +
    // 1 = 3 rows while the map still has two entries.
    ASSERT_EQ(m_dao->SaveTrendInfo(MapOf({again})), 1);
    EXPECT_EQ(ReadAll(*m_dao).at(6)->WaveName, "CSA again");
    EXPECT_EQ(Query(m_path, "SELECT COUNT(*) FROM TrendInfoTable"), std::vector<std::string>{"3"});
}

TEST_F(CTrendInfoDaoTest, UpdateChangesOnlyLabelColourScalePolarityAndZoom) {
    ASSERT_EQ(m_dao->SaveTrendInfo(MapOf({Trend(6, "CSA"), Trend(8, "HYP")})), 1);
    const std::vector<std::string> before = Query(m_path, "SELECT * FROM TrendInfoTable ORDER BY WaveIndex");
    // No row has index 99: the update returns 1 and the whole table reads as before.
    TrendInfo change = Trend(99, "x");
    EXPECT_EQ(m_dao->UpdateTrendInfo(&change), 1);
    EXPECT_EQ(Query(m_path, "SELECT * FROM TrendInfoTable ORDER BY WaveIndex"), before);

    change = Trend(6, "CSA");
    change.WaveLabel = "central";
    change.Color = 1;
    change.K = 2.0;
    change.Reversal = 1;
    change.Zoom = 3.0;
    // This and the next two assignments must not reach the table. The expected row still has event
    // type 5, wave number -1 and sensitivity -1.0.
    change.EventTypeNumber = 9;
    change.WaveNumber = 12;
    change.Sensitivity = 40;
    ASSERT_EQ(m_dao->UpdateTrendInfo(&change), 1);
    EXPECT_EQ(Query(m_path, "SELECT * FROM TrendInfoTable WHERE WaveIndex = 6"),
              std::vector<std::string>{"CSA|-1|central|6|-1|1|5|2|-|1|0|3.0|1|7|-1.0|2.0|0|0"});
    // Ordered by index, before[0] is row 6 and before[1] is row 8, which the update must leave
    // alone.
    EXPECT_EQ(Query(m_path, "SELECT * FROM TrendInfoTable WHERE WaveIndex = 8")[0], before[1]);
    EXPECT_EQ(m_dao->UpdateTrendInfo(nullptr), 0);
}

// A 0 can mean either that rows exist or that the read failed; the error list tells the two apart.
// Code that fills a table when it is empty will thus not act on one it cannot read.
TEST_F(CTrendInfoDaoTest, IsTableEmptyAnswersNoWhenTheTableCannotBeRead) {
    EXPECT_EQ(m_dao->IsTableEmpty(), 1);
    ASSERT_EQ(m_dao->SaveTrendInfo(MapOf({Trend(1, "Position")})), 1);
    EXPECT_EQ(m_dao->IsTableEmpty(), 0);
    EXPECT_TRUE(Errors().empty());
    Exec(m_path, "DROP TABLE TrendInfoTable;");
    EXPECT_EQ(m_dao->IsTableEmpty(), 0);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(CTrendInfoDaoTest, UpgradeCopiesTheModelNamedTableOfVersionZero) {
    const fs::path old = DbPath("old SingleAnalysis");
    // The old file is made with the model's own DAO, so its rows sit in J8ProTrendTable rather
    // than in TrendInfoTable.
    auto model = CTrendInfoDao::GetTrendInfoDao(kDeviceJ8Pro);
    ASSERT_EQ(model->Open(old), 1);
    ASSERT_EQ(model->CreateTable(), 1);
    // Closed so that this connection no longer holds the file when Upgrade reads it.
    model->Close();
    ASSERT_EQ(m_dao->SaveTrendInfo(MapOf({Trend(6, "stale")})), 1);

    // Neither call copies: the first has version pair 1, 1 and the second a device code for which
    // the factory gives null. Both return 1 and the stale row stays.
    EXPECT_EQ(m_dao->Upgrade(1, 1, old, kDeviceJ8Pro), 1);
    EXPECT_EQ(m_dao->Upgrade(1, 0, old, kFamilyRQ2000 | 1), 1);
    EXPECT_EQ(ReadAll(*m_dao).size(), 1u);

    // The stale row is replaced, not added to, and the copied rows keep their stored order.
    EXPECT_EQ(m_dao->Upgrade(1, 0, old, kDeviceJ8Pro), 1);
    EXPECT_EQ(Query(m_path, "SELECT * FROM TrendInfoTable"), kJ8ProRows);
    // The J8 table is not in the old file: nothing changes, the failure is reported.
    EXPECT_EQ(m_dao->Upgrade(1, 0, old, kDeviceJ8), 0);
    EXPECT_EQ(Query(m_path, "SELECT * FROM TrendInfoTable"), kJ8ProRows);
    // One entry for the J8 attempt, so the two skipped upgrades above reported nothing.
    EXPECT_EQ(Errors().size(), 1u);
}

} // namespace
