/*
 * Checks the event catalogue that each recorder model's DAO writes into EventTypeToEventSubtype.
 * Expected rows are not listed per model but built by ExpectedRows from three parts: main types,
 * built-in sub-types and the model's own order. The parameterised tests run over every entry of
 * ModelCases and compare whole tables; the single tests then cover lookups, updates and the base
 * class. CreateTable succeeds only while the table is absent, so a test that changes model must
 * first remove the file.
 */
#include "studystore/CEventTypeToSubTypeDao.h"
#include "studystore/CJ8EliteEventTypeToSubTypeDao.h"
#include "studystore/CJ8EventTypeToSubTypeDao.h"
#include "studystore/CJ8PlusEventTypeToSubTypeDao.h"
#include "studystore/CJ8ProEventTypeToSubTypeDao.h"
#include "studystore/CRQ1000CTypeToSubTypeDao.h"
#include "studystore/CRQ600AEventTypeToSubTypeDao.h"
#include "studystore/CRQ600BEventTypeToSubTypeDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CEventTypeToSubTypeDao;
using QEL::VY7::Entity::EventTypetoSubType;

namespace {

// The catalogue as the product defines it: main types, built-in sub-types,
// and per model the order of sub-types (kUser stands for 51 to 55).
struct MainType {
    // Key of the main type. The numbers have gaps: 2 and 9 are not in use.
    int number;
    const char* name;
    // Put before a built-in sub-type's name to form its label key; user-defined rows do not use
    // it.
    const char* prefix;
    // Start of the type's message ids. Built-in ids run up from here and the user-defined ones
    // begin 50 higher, so type 4 has 1425 and then 1475 to 1479.
    int firstMessageId;
    // One colour for each of the five user-defined sub-types, or empty for types that have none.
    // ExpectedRows reads it with at(), so adding kUser to the order of an empty type throws.
    std::vector<int> userColours;
};

// A sub-type with a fixed meaning, found by type and sub together, since sub numbers start again
// at 1 in each type.
struct BuiltIn {
    int type;
    int sub;
    const char* name;
    // Listed explicitly because it does not always follow sub: for type 7, sub 5 has 1728 and sub
    // 6 has 1727.
    int messageId;
    int colour;
};

constexpr int kUser = -1;

const std::vector<MainType> kMainTypes = {
    {1, "BadDataEvent", "BADDATA_EVENT_SUBTYPE_", 1225, {}},
    {3, "ArousalEvent", "AROUSAL_EVENT_SUBTYPE_", 1325, {1502, 1503, 1504, 1505, 1506}},
    {4, "SpO2Event", "SPO2_EVENT_SUBTYPE_", 1425, {1502, 1503, 1504, 1505, 1506}},
    {5, "RespirationEvent", "RESPIRATION_EVENT_SUBTYPE_", 1525, {6506, 6506, 6506, 6506, 6506}},
    {6, "SnoreEvent", "SNORE_EVENT_SUBTYPE_", 1625, {1502, 1503, 1504, 1505, 1506}},
    {7, "ECGEvent", "ECG_EVENT_SUBTYPE_", 1725, {2506, 2507, 2508, 2509, 2510}},
    {8, "LegMoveEvent", "LEG_MOVEMENT_EVENT_SUBTYPE_", 1825, {1502, 1503, 1504, 1505, 1506}},
    {10, "CharacteristicWave", "CHARICTERISTIC_SUBTYPE_", 1925, {}},
    {11, "EyeMoveEvent", "EYE_MOVEMENT_EVENT_SUBTYPE_", 2025, {1502, 1503, 1504, 1505, 1506}},
};

// Holds the union over all models. A model uses only the entries its Order names, in that order,
// so the sequence here does not matter.
const std::vector<BuiltIn> kBuiltIns = {
    {1, 1, "BadData", 1225, 500},
    {3, 1, "Arousal", 1325, 8388736},
    {4, 1, "SPO2", 1425, 2502},
    {5, 1, "OSA", 1525, 12624127},
    {5, 2, "CSA", 1526, 9861300},
    {5, 3, "MixSA", 1527, 16734162},
    {5, 4, "HYPOPNEA", 1528, 32896},
    {5, 5, "AIRSTOP", 1529, 6506},
    {5, 6, "AIRDROP", 1530, 6506},
    {5, 7, "AIRLIMITED", 1531, 6506},
    {5, 8, "APN", 1532, 32896},
    {5, 9, "RERA", 1533, 32896},
    {5, 10, "CSBS", 1534, 32896},
    {6, 1, "Snore", 1625, 10551295},
    {7, 1, "Bradycardia", 1725, 5767005},
    {7, 2, "Tachycardia", 1726, 17151},
    {7, 5, "WideComplexTachycardia", 1728, 33023},
    {7, 6, "NarrowComplexTachycardia", 1727, 12648352},
    {7, 7, "HeartPause", 1729, 12648352},
    {8, 1, "left", 1825, 12590336},
    {8, 2, "right", 1826, 16744448},
    {8, 3, "PLMS", 1828, 12623104},
    {10, 1, "JudgeK", 1925, 12590336},
    {10, 2, "JudgeSpindle", 1926, 13612014},
    {11, 1, "Rapid", 2025, 12590336},
    {11, 2, "Slow", 2026, 16744448},
    {11, 3, "Other", 2027, 12623104},
};

using Order = std::vector<std::pair<int, std::vector<int>>>;

// What one model is expected to hold, together with the way to construct its DAO.
struct ModelCase {
    const char* name;
    // A factory rather than a DAO, because each test has its own folder and the path is known only
    // once the test runs.
    std::function<std::unique_ptr<CEventTypeToSubTypeDao>(const fs::path&)> make;
    Order order;
    // Counted by hand, independently of order, so that a slip in the tables above is noticed. For
    // J8 it is 1 + 6 + 13 + 6 = 26, with kUser counting as five.
    std::size_t rowCount;
    // Main types in the order GetDistinctMainTypeInfo must return them.
    std::vector<int> mainTypes;
    // Set for the model that has one sub-type for both legs: number 1 of type 8 is then called
    // LeftOrRight.
    bool legIsLeftOrRight = false;
};

// Wraps the constructor of a concrete DAO in one common function type, so that models of different
// classes fit in one vector.
template <class Dao>
std::function<std::unique_ptr<CEventTypeToSubTypeDao>(const fs::path&)> Maker() {
    return [](const fs::path& p) { return std::make_unique<Dao>(p); };
}

const Order kJ8 = {{1, {1}}, {4, {1, kUser}}, {5, {1, 2, 3, 4, 5, 6, 7, 8, kUser}}, {6, {1, kUser}}};
// Same main types as kJ8, but fewer respiration sub-types, with 8 placed before 4. Rows are
// inserted in this sequence, so the lists must not be sorted.
const Order kRQ600B = {{1, {1}}, {4, {1, kUser}}, {5, {1, 2, 3, 8, 4, kUser}}, {6, {1, kUser}}};

// Takes base by value, so the shared constant passed in stays as it was.
Order Extend(Order base, const Order& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// The two models differ only in the leg movement list: {1, 3} for Elite and {1, 2, 3} for Pro,
// which accounts for 61 rows against 62.
Order EliteOrPro(std::vector<int> leg) {
    return {{1, {1}},
            {3, {1, kUser}},
            {4, {1, kUser}},
            {5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kUser}},
            {6, {1, kUser}},
            {7, {1, 2, 5, 6, 7, kUser}},
            {8, std::move(leg)},
            {10, {1, 2}},
            {11, {1, 2, 3, kUser}}};
}

std::vector<ModelCase> ModelCases() {
    return {
        {"J8", Maker<QEL::VY7::DAL::CJ8EventTypeToSubTypeDao>(), kJ8, 26, {1, 4, 5, 6}},
        {"J8Plus",
         Maker<QEL::VY7::DAL::CJ8PlusEventTypeToSubTypeDao>(),
         Extend(kJ8, {{7, {1, 2, 5, 6, 7, kUser}}}),
         36,
         {1, 4, 5, 6, 7}},
        {"J8Elite",
         Maker<QEL::VY7::DAL::CJ8EliteEventTypeToSubTypeDao>(),
         EliteOrPro({1, 3, kUser}),
         61,
         {1, 3, 4, 5, 6, 7, 8, 10, 11},
         true},
        {"J8Pro",
         Maker<QEL::VY7::DAL::CJ8ProEventTypeToSubTypeDao>(),
         EliteOrPro({1, 2, 3, kUser}),
         62,
         {1, 3, 4, 5, 6, 7, 8, 10, 11}},
        {"RQ600A",
         Maker<QEL::VY7::DAL::CRQ600AEventTypeToSubTypeDao>(),
         {{1, {1}}, {4, {1, kUser}}, {5, {8, 4, kUser}}, {6, {1, kUser}}},
         20,
         {1, 4, 5, 6}},
        {"RQ600B", Maker<QEL::VY7::DAL::CRQ600BEventTypeToSubTypeDao>(), kRQ600B, 23, {1, 4, 5, 6}},
        {"RQ1000C", Maker<QEL::VY7::DAL::CRQ1000CTypeToSubTypeDao>(), kRQ600B, 23, {1, 4, 5, 6}},
    };
}

// The reference points into the constant kMainTypes and stays valid. An unknown number throws,
// since it can only come from a mistake in an Order.
const MainType& MainOf(int type) {
    for (const MainType& m : kMainTypes)
        if (m.number == type)
            return m;
    throw std::logic_error("no main type");
}

// The rows a model's table must hold, as "col|col|..." in insertion order.
std::vector<std::string> ExpectedRows(const ModelCase& model) {
    std::vector<std::string> rows;
    for (const auto& [type, subs] : model.order) {
        const MainType& main = MainOf(type);
        for (int sub : subs) {
            if (sub == kUser) {
                // Expands kUser into five rows. For type 7 and n = 2 this gives sub-type 52,
                // message id 1725 + 49 + 2 = 1776, marker 1 and colour 2507.
                for (int n = 1; n <= 5; ++n)
                    rows.push_back(std::string(main.name) + "|" + std::to_string(type) + "|Userdefined" +
                                   std::to_string(n) + "|" + std::to_string(50 + n) +
                                   "|PublicText_Userdefined" + std::to_string(n) + "||" +
                                   std::to_string(main.firstMessageId + 49 + n) + "|1|" +
                                   std::to_string(main.userColours.at(n - 1)));
                continue;
            }
            // A sub-type missing from kBuiltIns adds no row here; the comparison with rowCount is
            // what reveals it.
            for (const BuiltIn& b : kBuiltIns) {
                if (b.type != type || b.sub != sub)
                    continue;
                std::string name = b.name;
                // The new name goes into both the name and the label key, while message id 1825
                // and the colour stay the same as for "left".
                if (type == 8 && sub == 1 && model.legIsLeftOrRight)
                    name = "LeftOrRight";
                // The "||" is the empty label column, which holds text only after an update. The 0
                // after the message id marks a built-in row, where user-defined ones have 1.
                rows.push_back(std::string(main.name) + "|" + std::to_string(type) + "|" + name + "|" +
                               std::to_string(sub) + "|" + main.prefix + name + "||" +
                               std::to_string(b.messageId) + "|0|" + std::to_string(b.colour));
            }
        }
    }
    return rows;
}

class CEventTypeToSubTypeDaoTest : public CDatabaseTestFixture {
protected:
    std::unique_ptr<CEventTypeToSubTypeDao> CreateFor(const ModelCase& model) {
        auto dao = model.make(DbPath("SingleAnalysis"));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions that
        // return void.
        EXPECT_EQ(dao->CreateTable(), 1);
        return dao;
    }
    // Shortcut for tests that need one particular model. An unknown name gives a null pointer, so
    // callers must use a name from ModelCases.
    std::unique_ptr<CEventTypeToSubTypeDao> CreateFor(const char* name) {
        for (const ModelCase& m : ModelCases())
            if (std::string(m.name) == name)
                return CreateFor(m);
        return nullptr;
    }
};

// Adds the model as a parameter while keeping the CreateFor helpers.
class CEventCatalogueModelTest : public CEventTypeToSubTypeDaoTest,
                                 public ::testing::WithParamInterface<ModelCase> {};

TEST_P(CEventCatalogueModelTest, HoldsExactlyTheModelsDefaultRows) {
    const ModelCase& model = GetParam();
    auto dao = CreateFor(model);
    const std::vector<std::string> expected = ExpectedRows(model);
    // Checks the test's own tables before they are used to judge the DAO.
    ASSERT_EQ(expected.size(), model.rowCount);
    // Ordering by rowid compares the insertion order as well as the content.
    EXPECT_EQ(Query(DbPath("SingleAnalysis"), "SELECT * FROM EventTypeToEventSubtype ORDER BY rowid"),
              expected);
    // Message ids must be unique within a model, otherwise a lookup by id could return several
    // rows.
    EXPECT_EQ(
        Query(DbPath("SingleAnalysis"), "SELECT COUNT(DISTINCT MessageID) FROM EventTypeToEventSubtype"),
        std::vector<std::string>{std::to_string(model.rowCount)});
}

TEST_P(CEventCatalogueModelTest, ReadsBackEveryRowAndTheDistinctMainTypes) {
    const ModelCase& model = GetParam();
    auto dao = CreateFor(model);
    std::vector<EventTypetoSubType> all;
    // Here -1 asks for all types; it has nothing to do with kUser.
    ASSERT_EQ(dao->GetEventDetailInfoByType(-1, all), 1);
    const std::vector<std::string> expected = ExpectedRows(model);
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const EventTypetoSubType& r = all[i];
        // Rebuilds the row text from the record's fields, so a column read into the wrong field no
        // longer matches.
        EXPECT_EQ(r.EventType_Type + "|" + std::to_string(r.EventType_Number) + "|" + r.EventType_Subtype +
                      "|" + std::to_string(r.EventType_SubtypeNumber) + "|" + r.EventType_SubtypeLabelIni +
                      "|" + r.EventType_SubtypeLabel + "|" + std::to_string(r.MessageID) + "|" +
                      std::to_string(r.MarkerType) + "|" + std::to_string(r.EventType_SubtypeColor),
                  expected[i]);
    }
    std::vector<EventTypetoSubType> mains;
    ASSERT_EQ(dao->GetDistinctMainTypeInfo(mains), 1);
    std::vector<int> numbers;
    for (const EventTypetoSubType& m : mains) {
        numbers.push_back(m.EventType_Number);
        EXPECT_EQ(m.EventType_Type, MainOf(m.EventType_Number).name);
    }
    EXPECT_EQ(numbers, model.mainTypes);
}

TEST_P(CEventCatalogueModelTest, CreateOnAnExistingTableFailsAndWritesNothing) {
    const ModelCase& model = GetParam();
    auto dao = CreateFor(model);
    // Unlike the first call, this one must fail with one logged error; inserting the defaults
    // again would double the count below.
    EXPECT_EQ(dao->CreateTable(), 0);
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Query(DbPath("SingleAnalysis"), "SELECT COUNT(*) FROM EventTypeToEventSubtype"),
              std::vector<std::string>{std::to_string(model.rowCount)});
}

// Uses the model name as the test's suffix. gtest requires these to be unique and free of
// punctuation, which new entries in ModelCases have to respect.
INSTANTIATE_TEST_SUITE_P(Models, CEventCatalogueModelTest, ::testing::ValuesIn(ModelCases()),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<int> SubNumbers(const std::vector<EventTypetoSubType>& rows) {
    std::vector<int> numbers;
    for (const auto& r : rows)
        numbers.push_back(r.EventType_SubtypeNumber);
    return numbers;
}

TEST_F(CEventTypeToSubTypeDaoTest, ByTypeGivesBuiltInSubtypesBeforeUserDefinedOnes) {
    auto pro = CreateFor("J8Pro");
    std::vector<EventTypetoSubType> rows;
    ASSERT_EQ(pro->GetEventDetailInfoByType(5, rows), 1);
    EXPECT_EQ(SubNumbers(rows), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 51, 52, 53, 54, 55}));
    // Appends: a second read doubles the content.
    ASSERT_EQ(pro->GetEventDetailInfoByType(5, rows), 1);
    EXPECT_EQ(rows.size(), 30u);
}

TEST_F(CEventTypeToSubTypeDaoTest, RQ600AKeepsItsOwnBuiltInOrder) {
    auto rq = CreateFor("RQ600A");
    std::vector<EventTypetoSubType> rows;
    ASSERT_EQ(rq->GetEventDetailInfoByType(5, rows), 1);
    // 8 comes before 4, so the result follows the model's own order and not the sub-type numbers.
    EXPECT_EQ(SubNumbers(rows), (std::vector<int>{8, 4, 51, 52, 53, 54, 55}));
}

TEST_F(CEventTypeToSubTypeDaoTest, TypesWithoutRowsLeaveTheVectorAlone) {
    auto j8 = CreateFor("J8");
    std::vector<EventTypetoSubType> rows(1);
    // 2 and 9 exist in no model, while 7 is a known type that J8 lacks. Finding nothing is still a
    // success.
    for (int type : {2, 9, 7}) {
        EXPECT_EQ(j8->GetEventDetailInfoByType(type, rows), 1) << type;
        EXPECT_EQ(rows.size(), 1u) << type;
    }
}

TEST_F(CEventTypeToSubTypeDaoTest, MessageIdFindsTheModelsLegMovementRow) {
    for (const auto& [model, expected] :
         std::vector<std::pair<const char*, const char*>>{{"J8Pro", "left"}, {"J8Elite", "LeftOrRight"}}) {
        auto dao = CreateFor(model);
        std::vector<EventTypetoSubType> rows;
        // Both models use id 1825 for their first leg movement row, but under different names.
        ASSERT_EQ(dao->GetEventDetailInfoByMsgID(1825, rows), 1);
        ASSERT_EQ(rows.size(), 1u) << model;
        EXPECT_EQ(rows[0].EventType_Subtype, expected);
        rows.clear();
        // 1827 is left out between 1826 and 1828, so no model has a row for it.
        EXPECT_EQ(dao->GetEventDetailInfoByMsgID(1827, rows), 1);
        EXPECT_TRUE(rows.empty());
        // Releases the DAO before its file is deleted. The next model needs a new file, as
        // CreateTable fails on an existing table.
        dao.reset();
        fs::remove(DbPath("SingleAnalysis"));
    }
}

TEST_F(CEventTypeToSubTypeDaoTest, UpdateWritesLabelAndColourOnlyByKey) {
    auto pro = CreateFor("J8Pro");
    EventTypetoSubType osa;
    osa.EventType_Number = 5;
    osa.EventType_SubtypeNumber = 1;
    osa.EventType_SubtypeLabel = "O'Brien's apnoea";
    osa.EventType_SubtypeColor = 255;
    osa.MessageID = 9999; // ignored
    // Key 5/42 matches no row. The call must still succeed, and must not insert one.
    EventTypetoSubType missing = osa;
    missing.EventType_SubtypeNumber = 42;
    ASSERT_EQ(pro->UpdateEventDetailInfo({osa, missing}), 1);
    // All labels start out empty, so this filter finds exactly the rows that were changed: one,
    // whose message id is still 1525.
    EXPECT_EQ(Query(DbPath("SingleAnalysis"),
                    "SELECT EventType_SubtypeLabel, EventType_SubtypeColor, MessageID FROM "
                    "EventTypeToEventSubtype WHERE EventType_SubtypeLabel <> ''"),
              std::vector<std::string>{"O'Brien's apnoea|255|1525"});
    EXPECT_EQ(pro->UpdateEventDetailInfo({}), 1);
}

TEST_F(CEventTypeToSubTypeDaoTest, BaseClassCreatesNothingAndFailsWithoutTable) {
    CEventTypeToSubTypeDao dao(DbPath("SingleAnalysis"));
    // The base class reports success although it has no table to create, so a return of 1 does not
    // prove that the table exists.
    EXPECT_EQ(dao.CreateTable(), 1);
    EXPECT_EQ(dao.IsTableExist("EventTypeToEventSubtype"), 0);
    std::vector<EventTypetoSubType> rows;
    EXPECT_EQ(dao.GetEventDetailInfoByType(-1, rows), 0);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "EventTypeToSubTypeDao");
}

TEST_F(CEventTypeToSubTypeDaoTest, TableIsDeclaredAsTheReviewProgramExpects) {
    auto j8 = CreateFor("J8");
    // SQLite keeps the text of the statement, so this also compares quotes, spacing and the runs
    // of tabs. Reformatting the SQL in the DAO is enough to make it fail.
    EXPECT_EQ(
        SchemaOf(DbPath("SingleAnalysis"), "EventTypeToEventSubtype"),
        "CREATE TABLE 'EventTypeToEventSubtype' ('EventType_Type' TEXT DEFAULT (null), 'EventType_Number' "
        "INTEGER DEFAULT (null), \t\t\t\t\t\t\t'EventType_Subtype' TEXT DEFAULT (null), "
        "'EventType_SubtypeNumber' INTEGER DEFAULT (null), 'EventType_SubtypeLabelIni' TEXT DEFAULT "
        "(null), \t\t\t\t\t\t\t'EventType_SubtypeLabel' TEXT DEFAULT (null), 'MessageID' INTEGER "
        "DEFAULT (null), 'MarkerType' INTEGER DEFAULT (null), \t\t\t\t\t\t\t'EventType_SubtypeColor' "
        "INTEGER DEFAULT (null))");
}

} // namespace
