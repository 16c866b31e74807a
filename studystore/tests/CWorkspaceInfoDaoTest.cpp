/*
 * Checks the workspace DAOs, one class per device model, that hold the default channel settings in
 * a table named after the model. Expected rows are put together from shared runs, and one
 * parameterised test creates, reads and re-creates the table for each model. The remaining tests
 * look closer at the J8Pro and RQ600A tables: exact schema, converted values, updates and
 * duplicate rows. Two keys are in play: reading fills a map by WaveNumber, the second column,
 * whereas updates pick their row by WaveIndex, the fourth.
 */
#include "studystore/CJ8EliteWorkspaceInfoDao.h"
#include "studystore/CJ8PlusWorkspaceInfoDao.h"
#include "studystore/CJ8ProWorkspaceInfoDao.h"
#include "studystore/CJ8WorkspaceInfoDao.h"
#include "studystore/CRQ1000CWorkspaceInfoDao.h"
#include "studystore/CRQ600AWorkspaceInfoDao.h"
#include "studystore/CRQ600BWorkspaceInfoDao.h"
#include "studystore/CWorkspaceInfoDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace QEL::VY7::DAL;
using QEL::VY7::Entity::WorkspaceInfo;
using QEL::VY7::Entity::WorkspaceInfoMap;

namespace {

// The default rows as SQLite keeps them ('|' between columns, table order).
// Runs of rows that several models share, written once; each model joins its runs in table order.
const std::vector<std::string> kSnoreToSound = {
    "Snore|18|Snore|12|2326528|0|1|1|25|25|10|10|0|1|12|200.0|0",
    "Sound|27|Sound|13|20000|0|1|1|25|25|10|10|0|1|13|200.0|0",
};
// The '-' entries fill the four filter columns of a channel without filter settings; they read
// back as 0.0.
const std::vector<std::string> kCPAP = {"CPAP|16|CPAP|14|700|0|1|8960|-|-|-|-|0|1|14|-1.0|0"};
const std::vector<std::string> kFlowToAbdomen = {
    "Flow|6|Flow|15|0|0|1|1|15|15|0.1|0.1|0|1|15|1280.0|0",
    "Flow-T|26|Flow-T|16|0|0|1|1|15|15|0.1|0.1|0|1|16|80.0|0",
    "Chest|7|Chest|17|0|0|1|1|15|15|0.1|0.1|0|1|17|2560.0|0",
    "Abdomen|8|Abdomen|18|0|0|1|1|15|15|0.1|0.1|0|1|18|2560.0|0",
};
const std::vector<std::string> kSpO2 = {"SpO2|21|SpO2|20|128|0|1|25670|-|-|-|-|0|1|20|-1.0|0"};
// Zoom is '-' as well here and also reads as 0.0.
const std::vector<std::string> kPosition = {"Position|19|Position|21|0|0|1|-|-|-|-|-|0|1|21|-1.0|0"};
const std::vector<std::string> kPulse = {"Pulse|12|Pulse|22|128|0|1|1|-|-|-|-|0|1|22|200.0|0"};
const std::vector<std::string> kPR = {"PR|31|PR|23|128|0|1|38400|-|-|-|-|0|1|23|-1.0|0"};
// Index 10 is stored ahead of LL-RA with index 9; the rows are compared in stored order, so keep
// it.
const std::vector<std::string> kLARA = {"LA-RA|4370|LA-RA|10|192|0|1|1|70|70|0.3|0.3|0|1|10|1600.0|0"};
// Separate from LA-RA because J8Elite has this channel without the other.
const std::vector<std::string> kLLRA = {"LL-RA|4882|LL-RA|9|192|0|1|1|70|70|0.3|0.3|0|1|9|1600.0|0"};
const std::vector<std::string> kEOG1M2ToEOG2M2 = {
    "EOG1-M2|2306|EOG1-M2|0|7895160|1|1|1|35|35|0.3|0.3|0|1|0|200.0|0",
    "EOG2-M2|2562|EOG2-M2|1|7895160|1|1|1|35|35|0.3|0.3|0|1|1|200.0|0",
};
// J8Pro puts F3 and F4 before this pair and O1 and O2 after it, so it cannot be merged with the
// EOG run.
const std::vector<std::string> kC3M2ToC4M1 = {
    "C3-M2|770|C3-M2|4|7895160|1|1|1|35|35|0.3|0.3|0|1|4|150.0|0",
    "C4-M1|1025|C4-M1|5|7895160|1|1|1|35|35|0.3|0.3|0|1|5|150.0|0",
};
const std::vector<std::string> kEMG = {
    "EMG+ - EMG-|3083|EMG+ - EMG-|8|7895160|0|1|1|100|100|10|10|0|1|8|200.0|0"};
const std::vector<std::string> kL1 = {
    "L1+ - L1-|3342|L1+ - L1-|24|7895160|0|1|1|100|100|10|10|0|1|24|200.0|0"};
// Not interchangeable with the Snore row in kSnoreToSound: the RQ models have '-' for the filters
// and a sensitivity of 20.0 instead of 200.0.
const std::vector<std::string> kSnore = {"Snore|18|Snore|12|2326528|0|1|1|-|-|-|-|0|1|12|20.0|0"};
// Shared by RQ600A and RQ600B. RQ1000C writes its own Flow row because its sensitivity is 160.0,
// not 200.0.
const std::vector<std::string> kFlow = {"Flow|6|Flow|15|0|0|1|1|-|-|-|-|0|1|15|200.0|0"};
// The sensor channels every J8 model ends its table with.
const std::vector<std::string> kJ8Sensors =
    CDatabaseTestFixture::JoinRuns({kSnoreToSound, kCPAP, kFlowToAbdomen, kSpO2, kPosition, kPulse, kPR});
// J8
const std::vector<std::string> kJ8Rows = kJ8Sensors;
// J8 Plus
const std::vector<std::string> kJ8PlusRows = CDatabaseTestFixture::JoinRuns(
    {kLARA, kLLRA, {"V-RA|5650|V-RA|11|192|0|1|1|70|70|0.3|0.3|0|1|11|1600.0|0"}, kJ8Sensors});
// J8 Elite
const std::vector<std::string> kJ8EliteRows =
    CDatabaseTestFixture::JoinRuns({kEOG1M2ToEOG2M2, kC3M2ToC4M1, kEMG, kLLRA, kL1, kJ8Sensors});
// J8 Pro
const std::vector<std::string> kJ8ProRows = CDatabaseTestFixture::JoinRuns(
    {kEOG1M2ToEOG2M2,
     {"F3-M2|1282|F3-M2|2|7895160|1|1|1|35|35|0.3|0.3|0|1|2|150.0|0",
      "F4-M1|1537|F4-M1|3|7895160|1|1|1|35|35|0.3|0.3|0|1|3|150.0|0"},
     kC3M2ToC4M1,
     {"O1-M2|1794|O1-M2|6|7895160|1|1|1|35|35|0.3|0.3|0|1|6|150.0|0",
      "O2-M1|2049|O2-M1|7|7895160|1|1|1|35|35|0.3|0.3|0|1|7|150.0|0"},
     kEMG,
     kLARA,
     kLLRA,
     kL1,
     {"L2+ - L2-|3856|L2+ - L2-|25|7895160|0|1|1|100|100|10|10|0|1|25|200.0|0",
      "X1-M2|6402|X1-M2|27|7895160|0|1|1|35|35|0.3|0.3|0|2|-1|150.0|0",
      "X2-M1|6913|X2-M1|28|7895160|0|1|1|35|35|0.3|0.3|0|2|-1|150.0|0",
      "X3+ - X3-|5912|X3+ - X3-|29|7895160|0|1|1|35|35|0.3|0.3|0|2|-1|200.0|0"},
     kJ8Sensors});
// RQ-600A
const std::vector<std::string> kRQ600ARows =
    CDatabaseTestFixture::JoinRuns({kSnore, kFlow, kSpO2, kPR, kCPAP});
// RQ-600B
const std::vector<std::string> kRQ600BRows =
    CDatabaseTestFixture::JoinRuns({kSnore,
                                    kFlow,
                                    {"Chest/Abdomen|17|Chest/Abdomen|19|0|0|1|1|-|-|-|-|0|1|19|200.0|0"},
                                    kSpO2,
                                    kPosition,
                                    kPR,
                                    kCPAP});
// RQ-1000C
const std::vector<std::string> kRQ1000CRows =
    CDatabaseTestFixture::JoinRuns({kSnore,
                                    {"Flow|6|Flow|15|0|0|1|1|-|-|-|-|0|1|15|160.0|0"},
                                    kSpO2,
                                    kPR,
                                    kCPAP,
                                    {"Chest|7|Chest|17|0|0|1|1|-|-|-|-|0|1|17|160.0|0",
                                     "Abdomen|8|Abdomen|18|0|0|1|1|-|-|-|-|0|1|18|160.0|0"},
                                    kPosition});

// One model's expectations, along with a way to build its DAO, since each model has its own class
// here.
struct ModelCase {
    const char* name;
    // Called inside the test, so every test gets a fresh DAO instead of sharing one.
    std::function<std::unique_ptr<CWorkspaceInfoDao>()> make;
    const char* table;
    // Not owned; points to a list at namespace scope.
    const std::vector<std::string>* rows;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside ModelCase.
// Without it, a failing case would be printed as raw bytes.
void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds a DAO without a path, which therefore starts closed, and returns it as the base type so
// that all models fit one function signature.
template <class Dao>
std::unique_ptr<CWorkspaceInfoDao> Make() {
    return std::make_unique<Dao>();
}

// The names also serve as test name suffixes, so they may hold only letters, digits and
// underscores.
const ModelCase kModels[] = {
    {"J8", Make<CJ8WorkspaceInfoDao>, "J8WorkspacePropertyTableDefault", &kJ8Rows},
    {"J8Plus", Make<CJ8PlusWorkspaceInfoDao>, "J8PlusWorkspacePropertyTableDefault", &kJ8PlusRows},
    {"J8Elite", Make<CJ8EliteWorkspaceInfoDao>, "J8EliteWorkspacePropertyTableDefault", &kJ8EliteRows},
    {"J8Pro", Make<CJ8ProWorkspaceInfoDao>, "J8ProWorkspacePropertyTableDefault", &kJ8ProRows},
    {"RQ600A", Make<CRQ600AWorkspaceInfoDao>, "RQ600AWorkspacePropertyTableDefault", &kRQ600ARows},
    {"RQ600B", Make<CRQ600BWorkspaceInfoDao>, "RQ600BWorkspacePropertyTableDefault", &kRQ600BRows},
    {"RQ1000C", Make<CRQ1000CWorkspaceInfoDao>, "RQ1000CWorkspacePropertyTableDefault", &kRQ1000CRows},
};

// Supplies just the path; each test creates its own DAO, as the class differs from test to test.
class CWorkspaceInfoDaoTest : public CDatabaseTestFixture {
protected:
    void SetUp() override {
        CDatabaseTestFixture::SetUp();
        m_sys = DbPath("SysDB");
    }
    fs::path m_sys;
};

class CWorkspaceInfoModelTest : public CWorkspaceInfoDaoTest,
                                public ::testing::WithParamInterface<ModelCase> {};

TEST_P(CWorkspaceInfoModelTest, CreatesTheModelTableOnceWithItsDefaultRows) {
    const ModelCase& c = GetParam();
    std::unique_ptr<CWorkspaceInfoDao> dao = c.make();
    EXPECT_STREQ(dao->GetTableName(), c.table);
    EXPECT_EQ(dao->IsOpen(), 0);
    ASSERT_EQ(dao->Open(m_sys), 1);
    ASSERT_EQ(dao->CreateTable(), 1);
    EXPECT_EQ(Query(m_sys, std::string("SELECT * FROM ") + c.table), *c.rows);

    WorkspaceInfoMap map;
    ASSERT_EQ(dao->GetAllWSInfo(map), 1);
    EXPECT_EQ(map.size(), c.rows->size());
    // The key is the WaveNumber: 21 is SpO2, whose WaveIndex is 20. Looking up by index would mix
    // it up with Position, which has number 19 and index 21.
    const WorkspaceInfo& spo2 = *map.at(21);
    EXPECT_EQ(spo2.Zoom, 25670.0);
    EXPECT_EQ(spo2.LowPassFilterRecommend, 0.0);
    EXPECT_EQ(spo2.Voltmeter, 1);

    // A second creation is refused with 0 and one error, and the default rows are not inserted
    // again.
    EXPECT_EQ(dao->CreateTable(), 0);
    EXPECT_EQ(Query(m_sys, std::string("SELECT * FROM ") + c.table), *c.rows);
    EXPECT_EQ(Errors().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Models, CWorkspaceInfoModelTest, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CWorkspaceInfoDaoTest, J8ProRecordsCarryTheStoredSettings) {
    // Given a path, the constructor opens the database itself, so no Open call is needed.
    CJ8ProWorkspaceInfoDao dao(m_sys);
    ASSERT_EQ(dao.CreateTable(), 1);
    // The text must match letter for letter. SQLite derives a column's affinity from parts of the
    // type name: INTERGER and INTEGET contain INT and act as integer columns, while FLOAT(0,3)
    // gives a real one, which is why a sensitivity prints as 200.0. Zoom and the filters are TEXT
    // and can therefore hold '-'.
    EXPECT_EQ(
        SchemaOf(m_sys, "J8ProWorkspacePropertyTableDefault"),
        "CREATE TABLE 'J8ProWorkspacePropertyTableDefault' ( 'WaveName' TEXT DEFAULT (null), 'WaveNumber' "
        "INTERGER DEFAULT (null), 'WaveLabel' TEXT DEFAULT (null), 'WaveIndex' INTERGER DEFAULT (null), "
        "'Color' INTERGER DEFAULT (null), 'Reversal' bool DEFAULT false, 'Voltmeter' BOOL DEFAULT (null), "
        "'Zoom' TEXT DEFAULT (null), 'LowPassFilterRecommend' TEXT DEFAULT (null), 'LowPassFrequencyCurrent' "
        "TEXT DEFAULT (null), 'HighPassFilterRecommend' TEXT DEFAULT (null), 'HighPassFrequencyCurrent' TEXT "
        "DEFAULT (null), 'NotchFilterFlagCurrent' BOOL DEFAULT (null), 'ShowFlag' INTEGET DEFAULT (null), "
        "'WaveOrder' INTERGER DEFAULT (null), 'Sensitivity' FLOAT(0,3) DEFAULT (1.000), 'AutoAdjust' BOOL "
        "DEFAULT FALSE)");
    WorkspaceInfoMap map;
    ASSERT_EQ(dao.GetAllWSInfo(map), 1);
    // 16 channels of J8Pro's own plus the 11 shared sensor rows. The map is keyed by WaveNumber,
    // so 27 entries also mean that no number repeats.
    ASSERT_EQ(map.size(), 27u);
    const WorkspaceInfo& x1 = *map.at(6402);
    EXPECT_EQ(x1.WaveName, "X1-M2");
    // The X channels differ from the others in having ShowFlag 2 and no place in the order, given
    // as -1.
    EXPECT_EQ(x1.ShowFlag, 2);
    EXPECT_EQ(x1.WaveOrder, -1);
    EXPECT_EQ(x1.HighPassFilterRecommend, 0.3);
    const WorkspaceInfo& cpap = *map.at(16);
    EXPECT_EQ(cpap.Zoom, 8960.0);
    EXPECT_EQ(cpap.LowPassFrequencyCurrent, 0.0);
    EXPECT_EQ(cpap.Sensitivity, -1);
    const WorkspaceInfo& position = *map.at(19);
    EXPECT_EQ(position.Zoom, 0.0);
    const WorkspaceInfo& eog = *map.at(2306);
    EXPECT_EQ(eog.Reversal, 1);
    EXPECT_EQ(eog.Color, 7895160);
    EXPECT_EQ(eog.LowPassFilterRecommend, 35.0);
    EXPECT_EQ(eog.Sensitivity, 200);
}

TEST_F(CWorkspaceInfoDaoTest, UpdateChangesOneChannelsLabelColourPolarityAndZoom) {
    CJ8ProWorkspaceInfoDao dao(m_sys);
    ASSERT_EQ(dao.CreateTable(), 1);
    WorkspaceInfo change;
    // No channel has index 99, so the update succeeds without touching a row.
    change.WaveIndex = 99;
    change.WaveLabel = "nowhere";
    EXPECT_EQ(dao.UpdateWSInfo(&change), 1);
    EXPECT_EQ(Query(m_sys, "SELECT * FROM J8ProWorkspacePropertyTableDefault"), kJ8ProRows);

    // Index 5 is C4-M1, which is also the sixth row stored, hence expected[5] below.
    change.WaveIndex = 5;
    change.WaveLabel = "C4";
    change.Color = 255;
    // Stored as 1: here the flag is reduced on writing, as the raw row below shows.
    change.Reversal = 7;
    change.Zoom = 2.5;
    // Not among the updated columns; the row keeps its 150.0.
    change.Sensitivity = 1;
    ASSERT_EQ(dao.UpdateWSInfo(&change), 1);
    std::vector<std::string> expected = kJ8ProRows;
    expected[5] = "C4-M1|1025|C4|5|255|1|1|2.5|35|35|0.3|0.3|0|1|5|150.0|0";
    EXPECT_EQ(Query(m_sys, "SELECT * FROM J8ProWorkspacePropertyTableDefault"), expected);
    EXPECT_EQ(dao.UpdateWSInfo(nullptr), 0);
}

TEST_F(CWorkspaceInfoDaoTest, LaterRowOfTheSameCodeWinsAndEmptyTableGivesNothing) {
    CRQ600AWorkspaceInfoDao dao(m_sys);
    ASSERT_EQ(dao.CreateTable(), 1);
    // CreateTable has already put in the default rows, so they must go before the empty case can
    // be tested. An empty table reads as success with an empty map.
    Exec(m_sys, "DELETE FROM RQ600AWorkspacePropertyTableDefault;");
    WorkspaceInfoMap map;
    EXPECT_EQ(dao.GetAllWSInfo(map), 1);
    EXPECT_TRUE(map.empty());
    // Both rows have number 18 and so share one map entry, which the second takes over. Its
    // Reversal of 3 reads as 1, and the columns left out of the insert cause no error.
    Exec(m_sys, "INSERT INTO RQ600AWorkspacePropertyTableDefault (WaveName, WaveNumber, Reversal) "
                "VALUES ('first', 18, 0), ('second', 18, 3);");
    ASSERT_EQ(dao.GetAllWSInfo(map), 1);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at(18)->WaveName, "second");
    EXPECT_EQ(map.at(18)->Reversal, 1);
    EXPECT_TRUE(Errors().empty());
}

} // namespace
