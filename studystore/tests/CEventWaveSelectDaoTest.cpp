/*
 * Checks which default channel rows each model's DAO writes into EventTypeNumberToWaveNumberTable,
 * and how the shared reads and flag updates treat those rows. ModelCases pairs a factory for each
 * DAO with an ordered list of keys into kRows, and the parameterized test turns that list into the
 * expected table content. The remaining tests mostly get a DAO and its table from CreateFor,
 * change the rows through the DAO and read them back with Flags, which queries the database
 * directly. CreateFor and Flags must build the same path from the model name, or the flags would
 * be read from another database.
 */
#include "studystore/CEventWaveSelectDao.h"
#include "studystore/CJ8EliteEventWaveSelectDao.h"
#include "studystore/CJ8EventWaveSelectDao.h"
#include "studystore/CJ8PlusEventWaveSelectDao.h"
#include "studystore/CJ8ProEventWaveSelectDao.h"
#include "studystore/CRQ1000CEventWaveSelectDao.h"
#include "studystore/CRQ600AEventWaveSelectDao.h"
#include "studystore/CRQ600BEventWaveSelectDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CEventWaveSelectDao;
using QEL::VY7::Entity::CharacteristicWaveSelect;

namespace {

// Every channel row the models use, by a short name; "Chest0"/"Abdomen0" are
// the J8 Elite's forms that may not be chosen as main channel.
const std::map<std::string, std::string> kRows = {
    {"C4-M1", "ArousalEvent|3|C4-M1|1025|1|0|1|0|1"},
    {"C3-M2", "ArousalEvent|3|C3-M2|770|1|0|0|0|0"},
    {"F3-M2", "ArousalEvent|3|F3-M2|1282|1|0|0|0|0"},
    {"F4-M1", "ArousalEvent|3|F4-M1|1537|1|0|0|0|0"},
    {"O1-M2", "ArousalEvent|3|O1-M2|1794|1|0|0|0|0"},
    {"O2-M1", "ArousalEvent|3|O2-M1|2049|1|0|0|0|0"},
    {"SpO2", "SpO2Event|4|SpO2|21|1|0|1|0|1"},
    {"Flow", "RespirationEvent|5|Flow|6|1|0|1|0|1"},
    {"Chest/Abdomen", "RespirationEvent|5|Chest/Abdomen|17|1|0|1|0|1"},
    {"Flow-T", "RespirationEvent|5|Flow-T|26|1|0|1|0|1"},
    {"Chest0", "RespirationEvent|5|Chest|7|0|0|1|0|1"},
    {"Abdomen0", "RespirationEvent|5|Abdomen|8|0|0|1|0|1"},
    {"Chest", "RespirationEvent|5|Chest|7|1|0|1|0|1"},
    {"Abdomen", "RespirationEvent|5|Abdomen|8|1|0|1|0|1"},
    {"LL-RA", "ECGEvent|7|LL-RA|4882|1|0|1|0|1"},
    {"LA-RA", "ECGEvent|7|LA-RA|4370|1|0|0|0|0"},
    {"V-RA", "ECGEvent|7|V-RA|5650|1|0|0|0|0"},
    {"Snore", "SnoreEvent|6|Snore|18|1|0|1|0|1"},
    {"Sound", "SnoreEvent|6|Sound|27|1|0|0|0|0"},
    {"L1", "LegMoveEvent|8|L1+ - L1-|3342|1|0|1|0|1"},
    {"L2", "LegMoveEvent|8|L2+ - L2-|3856|1|0|1|0|1"},
    {"EOG1", "EyeMoveEvent|11|EOG1-M2|2306|1|0|1|0|1"},
    {"EOG2", "EyeMoveEvent|11|EOG2-M2|2562|1|0|1|0|1"},
};

using Maker = std::function<std::unique_ptr<CEventWaveSelectDao>(const fs::path&)>;

// Wraps a concrete DAO in a factory that yields a base-class pointer, so one list can hold
// different models. Dao must be constructible from a path and its unique_ptr must convert to one
// of CEventWaveSelectDao; std::function does that conversion on return.
template <class Dao>
Maker Make() {
    return [](const fs::path& p) { return std::make_unique<Dao>(p); };
}

struct ModelCase {
    const char* name;
    Maker make;
    // Keys into kRows in the expected rowid order. A key missing from kRows makes kRows.at throw
    // inside the test, so a new channel needs its row there first.
    std::vector<std::string> order;
};

// The order within a list matters as much as its content, because rows are compared by rowid.
// Chest0 and Chest both carry wave number 7 and differ only in the main flag, 0 against 1, so
// using the wrong key fails on that one field.
std::vector<ModelCase> ModelCases() {
    using namespace QEL::VY7::DAL;
    return {
        {"J8",
         Make<CJ8EventWaveSelectDao>(),
         {"SpO2", "Flow", "Flow-T", "Chest", "Abdomen", "Snore", "Sound"}},
        {"J8Plus",
         Make<CJ8PlusEventWaveSelectDao>(),
         {"SpO2", "Flow", "Flow-T", "Chest", "Abdomen", "LL-RA", "LA-RA", "V-RA", "Snore", "Sound"}},
        {"J8Elite",
         Make<CJ8EliteEventWaveSelectDao>(),
         {"C4-M1", "C3-M2", "SpO2", "Flow", "Flow-T", "Chest0", "Abdomen0", "LL-RA", "Snore", "Sound", "L1",
          "EOG1", "EOG2"}},
        {"J8Pro",
         Make<CJ8ProEventWaveSelectDao>(),
         {"C4-M1", "C3-M2", "F3-M2", "F4-M1", "O1-M2", "O2-M1", "SpO2", "Flow", "Flow-T", "Chest", "Abdomen",
          "LL-RA", "LA-RA", "Snore", "Sound", "L1", "L2", "EOG1", "EOG2"}},
        {"RQ600A", Make<CRQ600AEventWaveSelectDao>(), {"SpO2", "Flow", "Snore"}},
        {"RQ600B", Make<CRQ600BEventWaveSelectDao>(), {"SpO2", "Flow", "Chest/Abdomen", "Snore"}},
        {"RQ1000C", Make<CRQ1000CEventWaveSelectDao>(), {"SpO2", "Flow", "Chest", "Abdomen", "Snore"}},
    };
}

class CEventWaveSelectDaoTest : public CDatabaseTestFixture {
protected:
    // Finds the model by name, creates its table and hands the DAO to the caller. The name must
    // match a ModelCase exactly: an unknown one gives null, and the tests dereference the result
    // without checking it.
    std::unique_ptr<CEventWaveSelectDao> CreateFor(const char* name) {
        for (const ModelCase& m : ModelCases())
            if (std::string(m.name) == name) {
                auto dao = m.make(DbPath(std::string(name) + "-SingleAnalysis"));
                // EXPECT is needed here because the ASSERT macros return without a value and so
                // only compile in functions returning void.
                EXPECT_EQ(dao->CreateTable(), 1);
                return dao;
            }
        return nullptr;
    }
    // Returns the wave numbers, as text in insertion order, of the rows of one event type whose
    // flag column is 1. The column name is pasted into the SQL, so it must be a real column of the
    // table.
    std::vector<std::string> Flags(const char* model, const std::string& column, int type) {
        return Query(DbPath(std::string(model) + "-SingleAnalysis"),
                     "SELECT WaveNameNumber FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = " +
                         std::to_string(type) + " AND " + column + " = 1 ORDER BY rowid");
    }
};

// Adds the model parameter to the common fixture, so CreateFor and Flags also work in TEST_P
// bodies.
class CEventWaveSelectModelTest : public CEventWaveSelectDaoTest,
                                  public ::testing::WithParamInterface<ModelCase> {};

TEST_P(CEventWaveSelectModelTest, HoldsExactlyTheModelsDefaultRows) {
    auto dao = CreateFor(GetParam().name);
    std::vector<std::string> expected;
    for (const std::string& key : GetParam().order)
        expected.push_back(kRows.at(key));
    // The raw table is compared first, so a wrong default row shows up independently of the DAO's
    // own reading code.
    EXPECT_EQ(Query(DbPath(std::string(GetParam().name) + "-SingleAnalysis"),
                    "SELECT * FROM EventTypeNumberToWaveNumberTable ORDER BY rowid"),
              expected);
    std::vector<CharacteristicWaveSelect> rows;
    // Event type -1 selects the rows of every type, in the same order as the table.
    ASSERT_EQ(dao->GetWaveSelectInfo(-1, rows), 1);
    // A size mismatch has to stop the test, since the loop below indexes expected with positions
    // from rows.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rebuilds the record in the kRows layout: type name, type number, wave name, wave number,
        // then the main, assist, current main, current assist and analysed flags. Swapping two
        // flags in the DAO's mapping would show for SpO2, whose flags read 1, 0, 1, 0, 1.
        const auto& r = rows[i];
        EXPECT_EQ(r.EventTypeName + "|" + std::to_string(r.EventTypeNumber) + "|" + r.WaveName + "|" +
                      std::to_string(r.WaveNameNumber) + "|" + std::to_string(r.MainWaveFlag) + "|" +
                      std::to_string(r.AssistWaveFlag) + "|" + std::to_string(r.CurrentMainWaveFlag) + "|" +
                      std::to_string(r.CurrentAssistWaveFlag) + "|" +
                      std::to_string(r.CurrentAnalysedMainWaveFlag),
                  expected[i]);
    }
}

// The model name becomes part of the test name, so it must be unique and hold only characters that
// GoogleTest accepts there; a hyphen, for example, is not allowed.
INSTANTIATE_TEST_SUITE_P(Models, CEventWaveSelectModelTest, ::testing::ValuesIn(ModelCases()),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> Names(const std::vector<CharacteristicWaveSelect>& rows) {
    std::vector<std::string> names;
    for (const auto& r : rows)
        names.push_back(r.WaveName);
    return names;
}

TEST_F(CEventWaveSelectDaoTest, RespirationRowsComeInTableOrderAndReplaceTheVector) {
    auto pro = CreateFor("J8Pro");
    // Starts with three blank records to prove that the call replaces the content: appending would
    // give seven rows instead of four.
    std::vector<CharacteristicWaveSelect> rows(3);
    ASSERT_EQ(pro->GetWaveSelectInfo(5, rows), 1);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"Flow", "Flow-T", "Chest", "Abdomen"}));
    auto rq = CreateFor("RQ600B");
    // Reuses the vector that still holds four rows, so a shorter result must also drop the old
    // ones.
    ASSERT_EQ(rq->GetWaveSelectInfo(5, rows), 1);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"Flow", "Chest/Abdomen"}));
}

TEST_F(CEventWaveSelectDaoTest, AnalysedChannelsStopAtTheCallersCapacity) {
    auto elite = CreateFor("J8Elite");
    std::array<int, 3> waves{-1, -1, -1};
    int count = -1;
    // Type 11 has two analysed channels, 2306 and 2562. With room for three, count becomes 2 and
    // the third slot keeps its -1.
    ASSERT_EQ(elite->GetCurrentAnalysedWaveByEvent(11, waves.data(), 3, count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(waves, (std::array<int, 3>{2306, 2562, -1}));

    // Room for one: the second code is not written past the end.
    waves = {-1, -1, -1};
    ASSERT_EQ(elite->GetCurrentAnalysedWaveByEvent(11, waves.data(), 1, count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(waves, (std::array<int, 3>{2306, -1, -1}));

    auto j8 = CreateFor("J8");
    // The J8 list has no row of type 3. That counts as success with a count of 0, not as a
    // failure.
    ASSERT_EQ(j8->GetCurrentAnalysedWaveByEvent(3, waves.data(), 3, count), 1);
    EXPECT_EQ(count, 0);
}

TEST_F(CEventWaveSelectDaoTest, MovingAFlagLeavesOneRowOrNoneAndTheOtherFlagAlone) {
    auto pro = CreateFor("J8Pro");
    // By default C4-M1 (1025) holds both flags. Moving the main flag to C3-M2 (770) must clear it
    // on 1025 and leave the analysed flag there.
    ASSERT_EQ(pro->SetNewMainWave(3, 770), 1);
    EXPECT_EQ(Flags("J8Pro", "CurrentMainWaveFlag", 3), std::vector<std::string>{"770"});
    EXPECT_EQ(Flags("J8Pro", "CurrentAnalysedMainWaveFlag", 3), std::vector<std::string>{"1025"});

    ASSERT_EQ(pro->SetNewCurrentAnalysedWave(3, 1282), 1);
    EXPECT_EQ(Flags("J8Pro", "CurrentAnalysedMainWaveFlag", 3), std::vector<std::string>{"1282"});
    EXPECT_EQ(Flags("J8Pro", "CurrentMainWaveFlag", 3), std::vector<std::string>{"770"});

    // No row has wave 9999, yet the call succeeds: the old flag is cleared and no row receives it,
    // so type 3 ends without a current main channel.
    ASSERT_EQ(pro->SetNewMainWave(3, 9999), 1);
    EXPECT_TRUE(Flags("J8Pro", "CurrentMainWaveFlag", 3).empty());
    // Other types keep their flags.
    EXPECT_EQ(Flags("J8Pro", "CurrentMainWaveFlag", 11), (std::vector<std::string>{"2306", "2562"}));
}

TEST_F(CEventWaveSelectDaoTest, DuplicateRowsAreAddedAndWrittenTogether) {
    auto pro = CreateFor("J8Pro");
    CharacteristicWaveSelect vtlt{"RespirationEvent", 5, 0, "Vtlt Flow", 65, 1, 0, 0, 0, 0};
    ASSERT_EQ(pro->AddWaveSelectInfo(vtlt), 1);
    ASSERT_EQ(pro->AddWaveSelectInfo(vtlt), 1);
    // Both copies match type 5 and wave 65, so both get the flag, while the default holders 6, 26,
    // 7 and 8 lose it.
    ASSERT_EQ(pro->SetNewMainWave(5, 65), 1);
    EXPECT_EQ(Flags("J8Pro", "CurrentMainWaveFlag", 5), (std::vector<std::string>{"65", "65"}));

    // Respiration may have several current channels: the batch writes each record's flags.
    CharacteristicWaveSelect flow{"", 5, 0, "", 6, 0, 0, 1, 1, 0};
    CharacteristicWaveSelect vtltOff{"", 5, 0, "", 65, 0, 0, 0, 0, 1};
    // The records carry empty names, so rows are found by type and wave number. The single record
    // for wave 65 updates both duplicates.
    ASSERT_EQ(pro->UpdateWaveSelectInfo({flow, vtltOff}), 1);
    EXPECT_EQ(Flags("J8Pro", "CurrentMainWaveFlag", 5), std::vector<std::string>{"6"});
    EXPECT_EQ(Flags("J8Pro", "CurrentAssistWaveFlag", 5), std::vector<std::string>{"6"});
    // Waves 6, 26, 7 and 8 were analysed by default. The batch clears 6 and sets both rows of 65,
    // leaving 26, 7 and 8 untouched.
    EXPECT_EQ(Flags("J8Pro", "CurrentAnalysedMainWaveFlag", 5),
              (std::vector<std::string>{"26", "7", "8", "65", "65"}));
    EXPECT_EQ(pro->UpdateWaveSelectInfo({}), 1);
}

TEST_F(CEventWaveSelectDaoTest, BaseClassCreatesNothingAndEveryCallFailsWithoutTable) {
    // The base class reports success from CreateTable without making a table, so callers must not
    // take that 1 as proof that the table exists.
    CEventWaveSelectDao dao(DbPath("SingleAnalysis"));
    EXPECT_EQ(dao.CreateTable(), 1);
    EXPECT_EQ(dao.IsTableExist(dao.GetTableName()), 0);
    int waves[2] = {};
    // A non-zero start value shows that the failing read resets count to 0 rather than leaving it
    // stale.
    int count = 7;
    EXPECT_EQ(dao.GetCurrentAnalysedWaveByEvent(3, waves, 2, count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(dao.SetNewMainWave(3, 770), 0);
    // One error for each of the two failed calls; neither CreateTable nor the existence check logs
    // one.
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[0].file, "EventWaveSelectDao");
}

} // namespace
