/*
 * Tests the channel table of a study and the default tables of seven device models. The literal
 * rows at the top are the expected defaults; runs that models share are joined per model, and
 * kModels feeds them to one parameterised test that gets a DAO from the factory, opens it, creates
 * the table and compares it. The other tests mostly use the study DAO that CChannelInfoDaoTest
 * opens: they write through it or by raw SQL, then check the stored text or a ChannelInfoMap keyed
 * by WaveNumber. A recurring concern is that zoom and filter values are numbers kept as text. The
 * upgrade tests add an old file whose table is named after the model.
 */
#include "studystore/CChannelInfoDao.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CChannelInfoDao;
using QEL::VY7::Entity::ChannelInfo;
using QEL::VY7::Entity::ChannelInfoMap;

namespace {

// The default rows as SQLite keeps them ('|' between columns, table order):
// numbers of the text columns as their text, REAL columns with a decimal point.
// Runs of rows that several models share, written once; each model joins its runs in table order.
const std::vector<std::string> kSnoreToVtltLeak = {
    "Snore|18|Snore|12|AirflowTube|50|2326528|6|-|0|1|1|25|25|10|10|0|1|12|200.0|1.0|32768|0|0",
    "Sound|27|Sound|13|Micphone|50|20000|6|-|0|1|1|25|25|10|10|0|1|13|200.0|1.0|32768|0|0",
    "CPAP|16|CPAP|14|AirflowTube|1|700|0|hPa|0|1|8960|-|-|-|-|0|1|14|-1.0|1.0|32768|0|0",
    "Flow|6|Flow|15|AirflowTube|50|0|5|-|0|1|1|15|15|0.1|0.1|0|1|15|1280.0|1.0|32768|0|0",
    "Flow-T|26|Flow-T|16|ThermistorTube|50|0|5|-|0|1|1|15|15|0.1|0.1|0|1|16|80.0|1.0|32768|0|0",
    "Chest|7|Chest|17|ChestBandage|50|0|5|-|0|1|1|15|15|0.1|0.1|0|1|17|2560.0|1.0|32768|0|0",
    "Abdomen|8|Abdomen|18|AbdomenBandage|50|0|5|-|0|1|1|15|15|0.1|0.1|0|1|18|2560.0|1.0|32768|0|0",
    "SpO2|21|SpO2|20|OxygenFinger|1|128|4|%|0|1|25670|-|-|-|-|0|1|20|-1.0|1.0|32768|0|0",
    "Position|19|Position|21|Host|1|0|0|-|0|1|1|-|-|-|-|0|1|21|-1.0|1.0|32768|0|0",
    "Pulse|12|Pulse|22|OxygenFinger|50|128|0|-|0|1|1|-|-|-|-|0|1|22|200.0|1.0|32768|0|0",
    "PR|31|PR|23|OxygenFinger|1|128|0|Bpm|0|1|38400|-|-|-|-|0|1|23|-1.0|1.0|32768|0|0",
    "Vtlt Press|67|Vtlt Press|30|Vtlt Press|25|0|0|cmH2O|0|1|7684|-|-|-|-|0|1|30|-1.0|1.0|168|0|0",
    "Vtlt Flow|65|Vtlt Flow|31|Vtlt Flow|25|0|0|LPM|0|1|1|-|-|-|-|0|1|31|1200.0|1.0|0|0|0",
    "Vtlt Leak|66|Vtlt Leak|32|Vtlt Leak|1|0|0|LPM|0|1|1|-|-|-|-|0|1|32|500.0|1.0|52|0|0",
};
// LL-RA and LA-RA are separate runs because their order varies: J8 Plus lists LL-RA first, J8 Pro
// lists LA-RA first, and J8 Elite has LL-RA alone.
const std::vector<std::string> kLLRA = {
    "LL-RA|4882|LL-RA|9|EEG28Box|250|192|7|mV|0|1|1|70|70|0.3|0.3|0|1|9|1600.0|1.0|32768|0|0"};
const std::vector<std::string> kLARA = {
    "LA-RA|4370|LA-RA|10|EEG28Box|250|192|7|mV|0|1|1|70|70|0.3|0.3|0|1|10|1600.0|1.0|32768|0|0"};
const std::vector<std::string> kEOG1M2ToEOG2M2 = {
    "EOG1-M2|2306|EOG1-M2|0|EEG28Box|250|7895160|11|uV|1|1|1|35|35|0.3|0.3|0|1|0|200.0|1.0|32768|0|0",
    "EOG2-M2|2562|EOG2-M2|1|EEG28Box|250|7895160|11|uV|1|1|1|35|35|0.3|0.3|0|1|1|200.0|1.0|32768|0|0",
};
// Kept apart from the EOG run because J8 Elite lists the two back to back, while J8 Pro puts F3
// and F4 between them and O1 and O2 after this one.
const std::vector<std::string> kC3M2ToC4M1 = {
    "C3-M2|770|C3-M2|4|EEG28Box|250|7895160|3|uV|1|1|1|35|35|0.3|0.3|0|1|4|150.0|1.0|32768|0|0",
    "C4-M1|1025|C4-M1|5|EEG28Box|250|7895160|3|uV|1|1|1|35|35|0.3|0.3|0|1|5|150.0|1.0|32768|0|0",
};
const std::vector<std::string> kEMG = {
    "EMG+ - EMG-|3083|EMG+ - EMG-|8|EEG28Box|250|7895160|0|uV|0|1|1|100|100|10|10|0|1|8|200.0|1.0|32768|0|0"};
const std::vector<std::string> kL1 = {
    "L1+ - L1-|3342|L1+ - L1-|24|EEG28Box|250|7895160|8|uV|0|1|1|100|100|10|10|0|1|24|200.0|1.0|32768|0|0"};
// Same names and codes as in kSnoreToVtltLeak but other settings, so the RQ models cannot reuse
// that run: 25 Hz instead of 50, "-" in all four filter columns, and -1 instead of 32768 as base
// value.
const std::vector<std::string> kSnoreToFlow = {
    "Snore|18|Snore|12|AirflowTube|25|2326528|6|-|0|1|1|-|-|-|-|0|1|12|20.0|1.0|-1|0|0",
    "Flow|6|Flow|15|AirflowTube|25|0|5|-|0|1|1|-|-|-|-|0|1|15|200.0|1.0|-1|0|0",
};
// A run of its own because RQ-600A goes straight on to PR, while RQ-600B and RQ-1000C have
// Position in between.
const std::vector<std::string> kSpO2 = {
    "SpO2|21|SpO2|20|OxygenFinger|1|128|4|%|0|1|25670|-|-|-|-|0|1|20|-1.0|1.0|-1|0|0"};
const std::vector<std::string> kPRToCPAP = {
    "PR|31|PR|23|OxygenFinger|1|128|0|Bpm|0|1|38400|-|-|-|-|0|1|23|-1.0|1.0|-1|0|0",
    "CPAP|16|CPAP|14|AirflowTube|1|700|0|hPa|0|1|8960|-|-|-|-|0|1|14|-1.0|1.0|-1|0|0",
};
const std::vector<std::string> kPosition = {
    "Position|19|Position|21|Host|1|0|0|-|0|1|1|-|-|-|-|0|1|21|-1.0|1.0|-1|0|0"};
// J8
const std::vector<std::string> kJ8Rows = CDatabaseTestFixture::JoinRuns({kSnoreToVtltLeak});
// J8 Plus
const std::vector<std::string> kJ8PlusRows = CDatabaseTestFixture::JoinRuns(
    {kLLRA,
     kLARA,
     {"V-RA|5650|V-RA|11|EEG28Box|250|192|7|mV|0|1|1|70|70|0.3|0.3|0|1|11|1600.0|1.0|32768|0|0"},
     kSnoreToVtltLeak});
// J8 Elite
const std::vector<std::string> kJ8EliteRows =
    CDatabaseTestFixture::JoinRuns({kEOG1M2ToEOG2M2, kC3M2ToC4M1, kEMG, kLLRA, kL1, kSnoreToVtltLeak});
// J8 Pro
const std::vector<std::string> kJ8ProRows = CDatabaseTestFixture::JoinRuns(
    {kEOG1M2ToEOG2M2,
     {"F3-M2|1282|F3-M2|2|EEG28Box|250|7895160|3|uV|1|1|1|35|35|0.3|0.3|0|1|2|150.0|1.0|32768|0|0",
      "F4-M1|1537|F4-M1|3|EEG28Box|250|7895160|3|uV|1|1|1|35|35|0.3|0.3|0|1|3|150.0|1.0|32768|0|0"},
     kC3M2ToC4M1,
     {"O1-M2|1794|O1-M2|6|EEG28Box|250|7895160|3|uV|1|1|1|35|35|0.3|0.3|0|1|6|150.0|1.0|32768|0|0",
      "O2-M1|2049|O2-M1|7|EEG28Box|250|7895160|3|uV|1|1|1|35|35|0.3|0.3|0|1|7|150.0|1.0|32768|0|0"},
     kEMG,
     kLARA,
     kLLRA,
     kL1,
     {"L2+ - L2-|3856|L2+ - L2-|25|EEG28Box|250|7895160|8|uV|0|1|1|100|100|10|10|0|1|25|200.0|1.0|32768|0|0",
      "X1-M2|6402|X1-M2|27|EEG28Box|250|7895160|0|uV|0|1|1|35|35|0.3|0.3|0|2|27|150.0|1.0|32768|0|0",
      "X2-M1|6913|X2-M1|28|EEG28Box|250|7895160|0|uV|0|1|1|35|35|0.3|0.3|0|2|28|150.0|1.0|32768|0|0",
      "X3+ - X3-|5912|X3+ - X3-|29|EEG28Box|250|7895160|0|uV|0|1|1|35|35|0.3|0.3|0|2|29|200.0|1.0|32768|0|0"},
     kSnoreToVtltLeak});
// RQ-600A
const std::vector<std::string> kRQ600ARows = CDatabaseTestFixture::JoinRuns({kSnoreToFlow, kSpO2, kPRToCPAP});
// RQ-600B
const std::vector<std::string> kRQ600BRows =
    CDatabaseTestFixture::JoinRuns({kSnoreToFlow,
                                    {"Chest/Abdomen|17|Chest/Abdomen|19|Chest/"
                                     "AbdomenBandage|25|0|0|-|0|1|1|-|-|-|-|0|1|19|200.0|1.0|-1|0|0"},
                                    kSpO2,
                                    kPosition,
                                    kPRToCPAP});
// RQ-1000C
const std::vector<std::string> kRQ1000CRows = CDatabaseTestFixture::JoinRuns(
    {{"Snore|18|Snore|12|Micphone|25|2326528|6|-|0|1|1|-|-|-|-|0|1|12|20.0|1.0|-1|0|0",
      "Flow|6|Flow|15|AirflowTube|25|0|5|-|0|1|1|-|-|-|-|0|1|15|160.0|1.0|-1|0|0",
      "Chest|7|Chest|17|ChestBandage|25|0|5|-|0|1|1|-|-|-|-|0|1|17|160.0|1.0|-1|0|0",
      "Abdomen|8|Abdomen|18|AbdomenBandage|25|0|5|-|0|1|1|-|-|-|-|0|1|18|160.0|1.0|-1|0|0"},
     kSpO2,
     kPosition,
     kPRToCPAP});

using ModelCase = CDatabaseTestFixture::ModelTable;

// Each case points to its row list instead of copying it. That works because objects in one source
// file are initialised in the order they are defined, so the lists, and the runs they are joined
// from, have to stay above this array.
const ModelCase kModels[] = {
    {"J8", kDeviceJ8, "J8ChannelInfoTable", &kJ8Rows},
    {"J8Plus", kDeviceJ8Plus, "J8PlusChannelInfoTable", &kJ8PlusRows},
    {"J8Elite", kDeviceJ8Elite, "J8EliteChannelInfoTable", &kJ8EliteRows},
    {"J8Pro", kDeviceJ8Pro, "J8ProChannelInfoTable", &kJ8ProRows},
    {"RQ600A", kDeviceRQ600A, "RQ600AChannelInfoTable", &kRQ600ARows},
    {"RQ600B", kDeviceRQ600B, "RQ600BChannelInfoTable", &kRQ600BRows},
    {"RQ1000C", kDeviceRQ1000C, "RQ1000CChannelInfoTable", &kRQ1000CRows},
};

// Builds a filled-in record in which WaveIndex 3, WaveOrder 4 and ShowFlag 2 differ, so that
// swapping those columns would show. LowPassFrequencyCurrent is -1.0, the value that stands for no
// filter, to take that case through saving and reading as well.
ChannelInfo Channel(int code, const std::string& name) {
    ChannelInfo c;
    c.WaveNumber = code;
    c.WaveIndex = 3;
    c.WaveOrder = 4;
    c.WaveName = name;
    c.WaveLabel = name + " label";
    c.DataUnit = "uV";
    c.Color = 192;
    c.WaveSampleFrequency = 250;
    c.Reversal = 1;
    c.ShowFlag = 2;
    c.Voltmeter = 1;
    c.NotchFilterFlagCurrent = 1;
    c.Sensitivity = 150;
    c.BaseValue = 32768;
    c.Zoom = 2.0;
    c.K = 0.5;
    c.LowPassFilterRecommend = 35.0;
    c.LowPassFrequencyCurrent = -1.0;
    c.HighPassFilterRecommend = 0.3;
    c.HighPassFrequencyCurrent = 0.3;
    c.EventNumber = 3;
    c.AutoAdjust = 1;
    c.BadDataSettedFlag = 0;
    c.WaveProtocolConfigItem = "EEG28Box";
    return c;
}

class CChannelInfoDaoTest : public CDatabaseTestFixture {
protected:
    void SetUp() override {
        CDatabaseTestFixture::SetUp();
        m_path = DbPath("SingleAnalysis");
        m_dao = std::make_unique<CChannelInfoDao>(m_path);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_dao
        // and the table without checking them again.
        ASSERT_EQ(m_dao->CreateTable(), 1);
    }
    void TearDown() override {
        m_dao.reset();
        CDatabaseTestFixture::TearDown();
    }
    // A row written behind the DAO's back: the 24 columns in table order.
    void InsertRaw(const std::string& values) {
        // The values go into the statement as SQL text, which lets a test store forms such as NULL
        // or 'abc' in a column that the DAO fills with numbers.
        Exec(m_path, "INSERT INTO ChannelInfoTable VALUES (" + values + ");");
    }
    ChannelInfoMap ReadAll() {
        ChannelInfoMap map;
        // EXPECT and not ASSERT: a fatal assertion returns without a value and compiles only in
        // functions returning void. After a failed read the test goes on with whatever the map
        // holds.
        EXPECT_EQ(m_dao->GetAllChnnelInfo(map), 1);
        return map;
    }
    fs::path m_path;
    std::unique_ptr<CChannelInfoDao> m_dao;
};

// Builds on the study fixture because each model table is compared with the study's own schema.
class CChannelInfoModelTest : public CChannelInfoDaoTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(CChannelInfoModelTest, FactoryGivesTheModelTableWithItsDefaultRows) {
    const ModelCase& c = GetParam();
    std::unique_ptr<CChannelInfoDao> dao = CChannelInfoDao::GetChannelInfoDao(c.deviceType);
    ASSERT_NE(dao, nullptr);
    EXPECT_STREQ(dao->GetTableName(), c.table);
    // The factory returns a DAO without a connection, so Open has to come before any call that
    // touches a table.
    EXPECT_EQ(dao->IsOpen(), 0);

    const fs::path sys = DbPath("SysDB");
    ASSERT_EQ(dao->Open(sys), 1);
    // Opening alone must not create the model table; that is left to CreateTable.
    ASSERT_EQ(dao->IsTableExist(c.table), 0);
    ASSERT_EQ(dao->CreateTable(), 1);
    // Without ORDER BY, SQLite scans this table in rowid order, so the comparison covers the order
    // of the rows as well as their contents.
    EXPECT_EQ(Query(sys, std::string("SELECT * FROM ") + c.table), *c.rows);
    // The study's table has the same columns in the same order.
    std::string modelSchema = SchemaOf(sys, c.table);
    const std::string studySchema = SchemaOf(m_path, "ChannelInfoTable");
    // The names before the parenthesis differ, so only the text from there on is compared. It has
    // to match character for character, which includes types and constraints.
    EXPECT_EQ(modelSchema.substr(modelSchema.find('(')), studySchema.substr(studySchema.find('(')));

    ChannelInfoMap map;
    ASSERT_EQ(dao->GetAllChnnelInfo(map), 1);
    // The map holds one record per code, so equal sizes also prove that no code occurs twice among
    // a model's defaults.
    EXPECT_EQ(map.size(), c.rows->size());
    // Code 21 is in the default rows of all seven models, so at() finds it in each case. Its
    // filter columns hold "-", which reads as -1.0, and its Zoom text "25670" reads as 25670.0.
    const ChannelInfo& spo2 = *map.at(21);
    EXPECT_EQ(spo2.Zoom, 25670.0);
    EXPECT_EQ(spo2.Sensitivity, -1);
    EXPECT_EQ(spo2.LowPassFilterRecommend, -1.0);
    EXPECT_EQ(spo2.HighPassFrequencyCurrent, -1.0);
    EXPECT_EQ(spo2.K, 1.0);

    // A default table is made once: a second CreateTable fails and writes nothing.
    EXPECT_EQ(dao->CreateTable(), 0);
    // The second call must neither add the default rows again nor remove the first set.
    EXPECT_EQ(Query(sys, std::string("SELECT COUNT(*) FROM ") + c.table),
              std::vector<std::string>{std::to_string(c.rows->size())});
    EXPECT_EQ(Errors().size(), 1u);
}

// GoogleTest allows only letters, digits and underscores in test names, so the model names are
// spelled without spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(Models, CChannelInfoModelTest, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.name); });

// Several codes sit right beside a valid one, such as kDeviceJ8Pro + 1, and others are a bare
// family or a family with an unused number. The factory therefore has to match whole device codes,
// not a range or a family. No fixture is needed, since it opens no database.
TEST(CChannelInfoDaoFactory, GivesNothingForCodesOutsideTheSevenModels) {
    for (unsigned int code : std::initializer_list<unsigned int>{
             0u, kDeviceVentilator + 1, kDeviceVentilator, kFamilyRQ600 | 3u, kDeviceRQ1000C + 1,
             kDeviceRQ2000A, kFamilyRQ2000 | 1u, kFamilyVY7, kDeviceJ8Pro + 1})
        EXPECT_EQ(CChannelInfoDao::GetChannelInfoDao(code), nullptr) << std::hex << code;
}

TEST_F(CChannelInfoDaoTest, J8ProSpO2RowKeepsItsStoredForms) {
    auto dao = CChannelInfoDao::GetChannelInfoDao(kDeviceJ8Pro);
    const fs::path sys = DbPath("SysDB");
    ASSERT_EQ(dao->Open(sys), 1);
    ASSERT_EQ(dao->CreateTable(), 1);
    // typeof shows the storage behind the number: Zoom is text without a decimal point, exactly as
    // the default row gives it, while Sensitivity is a REAL and so prints as -1.0. A missing
    // filter stays "-" in the table and becomes -1.0 only when read.
    EXPECT_EQ(Query(sys,
                    "SELECT Zoom, typeof(Zoom), Sensitivity, typeof(Sensitivity), LowPassFilterRecommend, "
                    "HighPassFrequencyCurrent FROM J8ProChannelInfoTable WHERE WaveNumber = 21"),
              std::vector<std::string>{"25670|text|-1.0|real|-|-"});
}

// Row A puts "-", empty text and NULL into three filter columns, and each has to read as -1.0. Its
// fourth filter, "0.3", shows that ordinary text beside them still reads as a number.
TEST_F(CChannelInfoDaoTest, FilterTextsReadAsNumbersWithDashEmptyAndNullForNoFilter) {
    //         name   code  label index sensor Hz color ev unit rev volt zoom   LPR   LPC  HPR    HPC
    InsertRaw("'A', 1025, 'A', 5, 'EEG28Box', 250, 0, 3, 'uV', 0, 1, '25670', '-', '', NULL, '0.3', "
              "0, 1, 5, 150.0, 1.0, 32768, 2, 3");
    // Row B covers text that is not one of the forms for no filter. "abc" and "x" hold no number
    // and read as 0.0, not -1.0; the space in " 10" is skipped, giving 10.0; and "-1.0" reads as
    // the number it is, which equals the value for no filter.
    InsertRaw("'B', 770, 'B', 4, 'EEG28Box', 250, 0, 3, 'uV', 0, 1, 'abc', '35', 'x', ' 10', '-1.0', "
              "0, 1, 4, 200.0, 1.0, 32768, 0, 0");
    const ChannelInfoMap map = ReadAll();
    ASSERT_EQ(map.size(), 2u);
    const ChannelInfo& a = *map.at(1025);
    EXPECT_EQ(a.Zoom, 25670.0);
    EXPECT_EQ(a.LowPassFilterRecommend, -1.0);
    EXPECT_EQ(a.LowPassFrequencyCurrent, -1.0);
    EXPECT_EQ(a.HighPassFilterRecommend, -1.0);
    EXPECT_EQ(a.HighPassFrequencyCurrent, 0.3);
    EXPECT_EQ(a.Sensitivity, 150);
    // Flags are taken as stored.
    EXPECT_EQ(a.BadDataSettedFlag, 2);
    EXPECT_EQ(a.AutoAdjust, 3);
    const ChannelInfo& b = *map.at(770);
    EXPECT_EQ(b.Zoom, 0.0);
    EXPECT_EQ(b.LowPassFilterRecommend, 35.0);
    EXPECT_EQ(b.LowPassFrequencyCurrent, 0.0);
    EXPECT_EQ(b.HighPassFilterRecommend, 10.0);
    EXPECT_EQ(b.HighPassFrequencyCurrent, -1.0);
}

TEST_F(CChannelInfoDaoTest, SavedRecordsRoundTripAndStoreDoublesAsText) {
    const std::vector<ChannelInfo> channels = {Channel(1025, "C4-M1"), Channel(18, "Snore")};
    ASSERT_EQ(m_dao->SaveChnnelInfo(channels), 1);
    // The DAO writes a whole number with its decimal point, 2.0 as "2.0", and stores no filter as
    // "-1.0" rather than the "-" of the default rows. Both forms read back as -1.0.
    EXPECT_EQ(Query(m_path,
                    "SELECT Zoom, LowPassFilterRecommend, LowPassFrequencyCurrent, HighPassFilterRecommend "
                    "FROM ChannelInfoTable WHERE WaveNumber = 1025"),
              std::vector<std::string>{"2.0|35.0|-1.0|0.3"});
    ChannelInfoMap map = ReadAll();
    ASSERT_EQ(map.size(), 2u);
    const ChannelInfo& c = *map.at(1025);
    const ChannelInfo expected = channels[0];
    EXPECT_EQ(c.WaveIndex, expected.WaveIndex);
    EXPECT_EQ(c.WaveOrder, expected.WaveOrder);
    EXPECT_EQ(c.WaveName, expected.WaveName);
    EXPECT_EQ(c.WaveLabel, expected.WaveLabel);
    EXPECT_EQ(c.DataUnit, expected.DataUnit);
    EXPECT_EQ(c.Color, expected.Color);
    EXPECT_EQ(c.WaveSampleFrequency, expected.WaveSampleFrequency);
    EXPECT_EQ(c.Reversal, expected.Reversal);
    EXPECT_EQ(c.ShowFlag, expected.ShowFlag);
    EXPECT_EQ(c.Voltmeter, expected.Voltmeter);
    EXPECT_EQ(c.NotchFilterFlagCurrent, expected.NotchFilterFlagCurrent);
    EXPECT_EQ(c.Sensitivity, expected.Sensitivity);
    EXPECT_EQ(c.BaseValue, expected.BaseValue);
    EXPECT_EQ(c.Zoom, expected.Zoom);
    EXPECT_EQ(c.K, expected.K);
    EXPECT_EQ(c.LowPassFilterRecommend, expected.LowPassFilterRecommend);
    EXPECT_EQ(c.LowPassFrequencyCurrent, -1.0);
    EXPECT_EQ(c.HighPassFilterRecommend, expected.HighPassFilterRecommend);
    EXPECT_EQ(c.HighPassFrequencyCurrent, expected.HighPassFrequencyCurrent);
    EXPECT_EQ(c.EventNumber, expected.EventNumber);
    EXPECT_EQ(c.AutoAdjust, expected.AutoAdjust);
    EXPECT_EQ(c.WaveProtocolConfigItem, expected.WaveProtocolConfigItem);

    // Saving appends; the map overload saves the records it holds.
    ASSERT_EQ(m_dao->SaveChnnelInfo(channels), 1);
    ASSERT_EQ(m_dao->SaveChnnelInfo(map), 1);
    // Two saves of the vector and one of the map make three rows for each code. The table does not
    // force codes to be unique, so saving an edited set again piles up rows; ReplaceChnnelInfo is
    // the call that avoids this.
    EXPECT_EQ(Query(m_path, "SELECT WaveNumber, COUNT(*) FROM ChannelInfoTable GROUP BY WaveNumber"),
              (std::vector<std::string>{"18|3", "1025|3"}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CChannelInfoDaoTest, LaterRowOfTheSameCodeWins) {
    ChannelInfo first = Channel(18, "Snore");
    ChannelInfo second = Channel(18, "Snore 2");
    second.Color = 255;
    // Both records are stored, since saving does not look for an existing code. It is the read
    // that settles on one: the map has a single entry for 18, and the row stored later supplies
    // it.
    ASSERT_EQ(m_dao->SaveChnnelInfo(std::vector<ChannelInfo>{first, second}), 1);
    const ChannelInfoMap map = ReadAll();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at(18)->WaveName, "Snore 2");
    EXPECT_EQ(map.at(18)->Color, 255);

    ChannelInfoMap empty;
    ASSERT_EQ(m_dao->ClearTable(), 1);
    // Reading an empty table is a success that leaves the map empty, not an error.
    EXPECT_EQ(m_dao->GetAllChnnelInfo(empty), 1);
    EXPECT_TRUE(empty.empty());
}

// Replacing writes one row per code however often it runs, leaves the rows
// of other codes alone and, when a row cannot be written, changes nothing.
TEST_F(CChannelInfoDaoTest, ReplaceKeepsOneRowPerCode) {
    // Begins with two rows of code 18. Updating in place would leave two, so replacing has to
    // remove all the rows of a code before it writes the new one.
    ASSERT_EQ(m_dao->SaveChnnelInfo(
                  std::vector<ChannelInfo>{Channel(18, "Snore"), Channel(18, "Snore"), Channel(12, "Pulse")}),
              1);
    ChannelInfo flow = Channel(1025, "C4-M1");
    ChannelInfo snore = Channel(18, "Snore 2");
    // The first round adds code 1025 and reduces 18 to one row; the next two must find nothing
    // left to change. Pulse, code 12, is not in the list and stays.
    for (int round = 0; round < 3; ++round)
        ASSERT_EQ(m_dao->ReplaceChnnelInfo({flow, snore}), 1) << round;
    EXPECT_EQ(Query(m_path, "SELECT WaveNumber, WaveName FROM ChannelInfoTable ORDER BY WaveNumber"),
              (std::vector<std::string>{"12|Pulse", "18|Snore 2", "1025|C4-M1"}));

    // Taken in rowid order, so the comparison after the failure covers the order of the rows too.
    const std::vector<std::string> before = Query(m_path, "SELECT * FROM ChannelInfoTable ORDER BY rowid");
    // The trigger refuses code 1025 alone, while code 18 in the same call could be written. The
    // table can equal the earlier snapshot only if the work on both codes is undone together.
    Exec(m_path, "CREATE TRIGGER refuse BEFORE INSERT ON ChannelInfoTable WHEN NEW.WaveNumber = 1025 "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(m_dao->ReplaceChnnelInfo({snore, flow}), 0);
    EXPECT_EQ(Query(m_path, "SELECT * FROM ChannelInfoTable ORDER BY rowid"), before);
    EXPECT_FALSE(Errors().empty());
}

TEST_F(CChannelInfoDaoTest, UpdateChangesOnlyTheUserSettingsOfTheCode) {
    ASSERT_EQ(m_dao->SaveChnnelInfo(std::vector<ChannelInfo>{Channel(1025, "C4-M1"), Channel(18, "Snore")}),
              1);
    const std::vector<std::string> before = Query(m_path, "SELECT * FROM ChannelInfoTable");

    // No row has code 4242. The update returns 1 and inserts nothing, so a result of 1 does not
    // prove that a row was found.
    ChannelInfo change = Channel(4242, "Renamed");
    EXPECT_EQ(m_dao->UpdateChnnelInfo(&change), 1);
    EXPECT_EQ(Query(m_path, "SELECT * FROM ChannelInfoTable"), before);

    // The code selects the row; it is not itself a setting to change. WaveName is still "Renamed"
    // from above and must not reach the table.
    change.WaveNumber = 1025;
    change.WaveLabel = "new label";
    // Sensitivity 7 and, on the next line, the recommended low pass of 99.0 are set in order to be
    // ignored: the row below keeps 150.0 and 35.0. Label, color, reversal, zoom, both current
    // filter frequencies, the notch flag, K and the bad-data flag do take the new values.
    change.Sensitivity = 7;
    change.LowPassFilterRecommend = 99.0;
    change.LowPassFrequencyCurrent = 15.0;
    change.HighPassFrequencyCurrent = -1.0;
    change.Color = 1;
    change.K = 4.0;
    change.Reversal = 0;
    change.Zoom = 8.0;
    change.NotchFilterFlagCurrent = 0;
    change.BadDataSettedFlag = 1;
    ASSERT_EQ(m_dao->UpdateChnnelInfo(&change), 1);
    EXPECT_EQ(Query(m_path, "SELECT * FROM ChannelInfoTable WHERE WaveNumber = 1025"),
              std::vector<std::string>{
                  "C4-M1|1025|new label|3|EEG28Box|250|1|3|uV|0|1|8.0|35.0|15.0|0.3|-1.0|0|2|4|"
                  "150.0|4.0|32768|1|1"});
    // before[1] is the Snore row, because it was saved second and the snapshot is in table order.
    EXPECT_EQ(Query(m_path, "SELECT * FROM ChannelInfoTable WHERE WaveNumber = 18")[0], before[1]);
    // A null record is reported as a failure, in contrast to an unknown code, which counts as
    // success.
    EXPECT_EQ(m_dao->UpdateChnnelInfo(nullptr), 0);
}

TEST_F(CChannelInfoDaoTest, VentilatorChannelsAreFoundInTheStudyTableOnly) {
    EXPECT_EQ(m_dao->IsHasVtltInfo(), 0);
    // An ordinary Flow channel, code 6, must not be mistaken for the ventilator's flow, code 65.
    ASSERT_EQ(m_dao->SaveChnnelInfo(std::vector<ChannelInfo>{Channel(6, "Flow")}), 1);
    EXPECT_EQ(m_dao->IsHasVtltInfo(), 0);
    // Any one of the three codes is enough. The table is cleared in each round, so the answer
    // cannot come from a code saved earlier.
    for (int code : {65, 66, 67}) {
        ASSERT_EQ(m_dao->ClearTable(), 1);
        ASSERT_EQ(m_dao->SaveChnnelInfo(std::vector<ChannelInfo>{Channel(code, "Vtlt")}), 1);
        EXPECT_EQ(m_dao->IsHasVtltInfo(), 1) << code;
    }
    EXPECT_TRUE(Errors().empty());

    // A model object asks the study's table too: missing in the system database.
    auto model = CChannelInfoDao::GetChannelInfoDao(kDeviceJ8);
    ASSERT_EQ(model->Open(DbPath("SysDB")), 1);
    ASSERT_EQ(model->CreateTable(), 1);
    EXPECT_EQ(model->IsHasVtltInfo(), 0);
    // The 0 above comes from a failed query and is logged, whereas the 0 for a study without such
    // channels is not. The return value alone does not tell the two apart.
    EXPECT_EQ(Errors().size(), 1u);
}

class CChannelInfoUpgradeTest : public CChannelInfoDaoTest {
protected:
    void SetUp() override {
        CChannelInfoDaoTest::SetUp();
        m_old = DbPath("old SingleAnalysis");
        // Version 0 named the study's table after the model; other column
        // names prove that rows travel by position.
        std::string columns;
        // Yields "c1, c2, ..., c24". The columns have no declared type, so SQLite keeps each value
        // as it is given: the quoted filter values as text, 1280 as an integer.
        for (int i = 1; i <= 24; ++i)
            columns += (i > 1 ? ", c" : "c") + std::to_string(i);
        Exec(m_old, "CREATE TABLE J8WaveNumberToWaveIndexTable (" + columns + ");");
        Exec(m_old, "INSERT INTO J8WaveNumberToWaveIndexTable VALUES ('Flow', 6, 'Flow', 15, 'AirflowTube', "
                    "50, 0, 5, "
                    "'-', 0, 1, '1', '15', '15', '0.1', '0.1', 0, 1, 15, 1280, 1, 32768, 0, 0);");
        Exec(m_old, "INSERT INTO J8WaveNumberToWaveIndexTable VALUES ('Snore', 18, 'Snore', 12, "
                    "'AirflowTube', 50, 0, "
                    "6, '-', 0, 1, '1', '25', '25', '10', '10', 0, 1, 12, 200, 1, 32768, 0, 0);");
        // Gives the study table a row of its own, so a test can tell the outcomes apart: still
        // C4-M1 means untouched, Flow and Snore alone mean replaced, and all three would mean
        // appended.
        ASSERT_EQ(m_dao->SaveChnnelInfo(std::vector<ChannelInfo>{Channel(1025, "C4-M1")}), 1);
    }
    std::vector<std::string> Names() { return Query(m_path, "SELECT WaveName FROM ChannelInfoTable"); }
    fs::path m_old;
};

TEST_F(CChannelInfoUpgradeTest, J8VersionZeroTableReplacesTheStudyTableByPosition) {
    // The device type is what leads to the old table's name; the study's own table is called
    // ChannelInfoTable for each model.
    EXPECT_EQ(m_dao->Upgrade(1, 0, m_old, kDeviceJ8), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Flow", "Snore"}));
    const ChannelInfoMap map = ReadAll();
    // The text '0.1' stands fifteenth in the old row, where the study table has the recommended
    // high pass; the Snore row's 200 stands twentieth, in the place of Sensitivity. Both arrive
    // although the old columns are called c15 and c20.
    EXPECT_EQ(map.at(6)->HighPassFilterRecommend, 0.1);
    EXPECT_EQ(map.at(18)->Sensitivity, 200);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CChannelInfoUpgradeTest, OtherVersionsAndModelsChangeNothing) {
    EXPECT_EQ(m_dao->Upgrade(1, 1, m_old, kDeviceJ8), 1);
    EXPECT_EQ(m_dao->Upgrade(2, 0, m_old, kDeviceJ8), 1);
    // The low 32 bits of this version are 1. If it were cut to 32 bits on the way, it would pass
    // for version 1 and start the copy, so the full 64 bits have to be compared.
    EXPECT_EQ(m_dao->Upgrade(0x100000001ull, 0, m_old, kDeviceJ8), 1);
    // A device code without an old table to copy from counts as nothing to do, not as a failure.
    EXPECT_EQ(m_dao->Upgrade(1, 0, m_old, 0x12345), 1);
    EXPECT_EQ(Names(), std::vector<std::string>{"C4-M1"});
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CChannelInfoUpgradeTest, FailedCopyReportsAndKeepsTheTable) {
    // J8 Pro's version-0 table is missing in the old file.
    EXPECT_EQ(m_dao->Upgrade(1, 0, m_old, kDeviceJ8Pro), 0);
    // The missing file has to be reported without being created by the attempt to open it.
    EXPECT_EQ(m_dao->Upgrade(1, 0, DbPath("no such file"), kDeviceJ8), 0);
    EXPECT_FALSE(fs::exists(DbPath("no such file")));
    // A row that does not fit rolls the whole copy back.
    Exec(m_old, "CREATE TABLE J8PlusWaveNumberToWaveIndexTable (a, b);");
    // Two values cannot fill 24 columns, so this copy fails even though the old table exists and
    // has a row.
    Exec(m_old, "INSERT INTO J8PlusWaveNumberToWaveIndexTable VALUES (1, 2);");
    EXPECT_EQ(m_dao->Upgrade(1, 0, m_old, kDeviceJ8Plus), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"C4-M1"});
    // One error for each failed upgrade: the missing table, the missing file and the row that does
    // not fit.
    EXPECT_EQ(Errors().size(), 3u);
    // The old file is detached again: a later upgrade works.
    EXPECT_EQ(m_dao->Upgrade(1, 0, m_old, kDeviceJ8), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Flow", "Snore"}));
}

} // namespace
