/*
 * Exercises the event log table through CEventsLogDao: its schema, inserts, reads, updates,
 * deletes and the import of rows from an older file. The fixture opens one DAO on a created table
 * for each test, Event builds records from a few numbers, and StoredIds reduces the table to its
 * IDs so that most checks compare short lists. Two parameterized suites cover the rules with many
 * variants, namely which overlapping events a batch insert drops and which events a batch delete
 * removes. Return value 1 means the call ran, even when it matched or wrote no row.
 */
#include "studystore/CEventsLogDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CEventsLogDao;
using QEL::VY7::Entity::EventsLog;

namespace {

// Builds a record whose frame index follows from its start, counting 30-second frames from 1: a
// start of 29999 ms falls in frame 1 and 60000 ms in frame 3. Detail is derived from the ID, so a
// test can tell whose text a row holds.
EventsLog Event(int id, int type, int subtype, int wave, int startMs, int durationMs, int flag = 0) {
    EventsLog e;
    e.ID = id;
    e.ConfirmedFlag = flag;
    e.FrameIndex = startMs / 30000 + 1;
    e.EventSubtypeNum = subtype;
    e.StartTime = startMs;
    e.Duration = durationMs;
    e.EventTypeNum = type;
    e.WaveNumber = wave;
    e.Detail = "d" + std::to_string(id);
    return e;
}

std::vector<int> Ids(const std::vector<EventsLog>& events) {
    std::vector<int> ids;
    for (const auto& e : events)
        ids.push_back(e.ID);
    return ids;
}

class CEventsLogDaoTest : public CDatabaseTestFixture {
protected:
    // The base SetUp runs before DbPath is used. If creating the table fails, GoogleTest skips the
    // test body, so tests can rely on m_dao.
    void SetUp() override {
        CDatabaseTestFixture::SetUp();
        m_path = DbPath("SingleAnalysis");
        m_dao = std::make_unique<CEventsLogDao>(m_path);
        ASSERT_EQ(m_dao->CreateTable(), 1);
    }
    // Releases the DAO before the base fixture tears down, so it does not outlive what that
    // fixture provides.
    void TearDown() override {
        m_dao.reset();
        CDatabaseTestFixture::TearDown();
    }
    // Lists the IDs in the order the DAO returns them, which the tests expect to be insertion
    // order rather than ID order.
    std::vector<int> StoredIds() {
        std::vector<EventsLog> all;
        EXPECT_EQ(m_dao->GetAllEventLog(all), 1);
        return Ids(all);
    }
    fs::path m_path;
    std::unique_ptr<CEventsLogDao> m_dao;
};

TEST_F(CEventsLogDaoTest, CreatesTheTableWithItsExactDefinition) {
    // Compares the stored definition character by character, so a change in column order, quoting
    // or default text fails here.
    EXPECT_EQ(
        SchemaOf(m_path, "EventsLogTable"),
        "CREATE TABLE 'EventsLogTable' ('ID' INTEGER DEFAULT (null),'EventsLog_ConfirmedFlag' BOOL DEFAULT "
        "(null),'EventsLog_FrameIndex' INTEGER DEFAULT (null),'EventsLog_EventSubtypeNum' INTEGER DEFAULT "
        "(null),'StartTime' LONG DEFAULT (null),'Duration' LONG DEFAULT (null),'Detail' TEXT DEFAULT "
        "(null),'EventsLog_MarkerType' INTEGER DEFAULT (null),'EventsLog_EventTypeNum' INTEGER DEFAULT "
        "(null),'EventsLog_WaveNumber' INTEGER DEFAULT (null))");
    // Creating the table again when it already exists must still succeed.
    EXPECT_EQ(m_dao->CreateTable(), 1);
}

struct ConflictCase {
    const char* name;
    EventsLog stored;
    EventsLog incoming;
    // True when the batch insert is expected to store the incoming event beside the stored one.
    bool written;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the case name in failure
// messages, so it must stay in the same namespace as the struct.
void PrintTo(const ConflictCase& c, std::ostream* os) {
    *os << c.name;
}

class CEventsLogConflictTest : public CEventsLogDaoTest,
                               public ::testing::WithParamInterface<ConflictCase> {};

// The cases define an overlap with both ends included: an event from 60000 lasting 10000 still
// blocks one starting at 70000, but not one at 70001. Only events of the same main type compete.
// Types 1, 8 and 11 must also share the channel, type 10 must share the subtype whatever the
// channel, and type 5 conflicts across subtypes and channels.
TEST_P(CEventsLogConflictTest, AddManyDropsOnlyEventsOverlappingTheSameKind) {
    const ConflictCase& c = GetParam();
    ASSERT_EQ(m_dao->AddOneEventLog(c.stored), 1);
    ASSERT_EQ(m_dao->AddManyEventLog(&c.incoming, 1), 1);
    // Counts rows instead of comparing IDs, because IdenticalCopy uses ID 1 for both events.
    EXPECT_EQ(StoredIds().size(), c.written ? 2u : 1u);
    // The single insert never tests for conflicts.
    EXPECT_EQ(m_dao->AddOneEventLog(c.incoming), 1);
    // Dropping a conflicting event is a normal outcome and must not be logged as an error.
    EXPECT_TRUE(Errors().empty());
}

// Stored events have ID 1, new ones ID 2.
const ConflictCase kConflicts[] = {
    {"BadDataTouchingEndSameChannel", Event(1, 1, 0, 770, 10000, 5000), Event(2, 1, 0, 770, 15000, 1000),
     false},
    {"BadDataTouchingStartSameChannel", Event(1, 1, 0, 770, 10000, 5000), Event(2, 1, 0, 770, 9000, 1000),
     false},
    {"BadDataOtherChannel", Event(1, 1, 0, 770, 10000, 5000), Event(2, 1, 0, 1025, 15000, 1000), true},
    {"LegMovementSameChannel", Event(1, 8, 1, 12, 0, 2000), Event(2, 8, 2, 12, 1000, 2000), false},
    {"LegMovementOtherChannel", Event(1, 8, 1, 12, 0, 2000), Event(2, 8, 1, 13, 1000, 2000), true},
    {"EyeMovementSameChannel", Event(1, 11, 1, 5, 0, 2000), Event(2, 11, 1, 5, 500, 100), false},
    {"EyeMovementOtherChannel", Event(1, 11, 1, 5, 0, 2000), Event(2, 11, 1, 6, 500, 100), true},
    {"RespiratoryOtherSubtypeAndChannel", Event(1, 5, 1, 40, 60000, 10000), Event(2, 5, 3, 41, 65000, 20000),
     false},
    {"RespiratoryAfterTheEnd", Event(1, 5, 1, 40, 60000, 10000), Event(2, 5, 1, 40, 70001, 5000), true},
    {"KComplexOverSpindle", Event(1, 10, 2, 1, 0, 3000), Event(2, 10, 1, 1, 1000, 1000), true},
    {"KComplexOverKComplexOtherChannel", Event(1, 10, 1, 1, 0, 3000), Event(2, 10, 1, 2, 1000, 1000), false},
    {"ZeroLengthAtStoredStart", Event(1, 4, 1, 9, 5000, 3000), Event(2, 4, 1, 9, 5000, 0), false},
    {"ZeroLengthAtStoredEnd", Event(1, 4, 1, 9, 5000, 3000), Event(2, 4, 1, 9, 8000, 0), false},
    {"ZeroLengthInside", Event(1, 4, 1, 9, 5000, 3000), Event(2, 4, 1, 9, 6000, 0), false},
    {"ZeroLengthJustAfter", Event(1, 4, 1, 9, 5000, 3000), Event(2, 4, 1, 9, 8001, 0), true},
    {"ZeroLengthStoredInside", Event(1, 4, 1, 9, 6000, 0), Event(2, 4, 1, 9, 5000, 3000), false},
    {"WhollyInside", Event(1, 6, 1, 3, 0, 90000), Event(2, 6, 1, 3, 30000, 1000), false},
    {"WhollyContaining", Event(1, 6, 1, 3, 30000, 1000), Event(2, 6, 1, 3, 0, 90000), false},
    {"IdenticalCopy", Event(1, 3, 1, 3, 30000, 1000), Event(1, 3, 1, 3, 30000, 1000), false},
    {"OtherMainType", Event(1, 5, 1, 40, 60000, 10000), Event(2, 4, 1, 40, 60000, 10000), true},
    {"OtherTypeSameChannel", Event(1, 8, 1, 770, 0, 5000), Event(2, 1, 0, 770, 0, 5000), true},
};

// The case names become test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, CEventsLogConflictTest, ::testing::ValuesIn(kConflicts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CEventsLogDaoTest, AddManyTestsOnlyAgainstStoredEvents) {
    const EventsLog twoOverlapping[] = {Event(1, 5, 1, 1, 0, 10000), Event(2, 5, 1, 1, 5000, 10000)};
    // The second event starts at 5000, inside the first one's 0 to 10000, yet both are stored
    // because events of one batch are not tested against each other.
    EXPECT_EQ(m_dao->AddManyEventLog(twoOverlapping, 2), 1);
    EXPECT_EQ(StoredIds(), (std::vector<int>{1, 2}));
    // Everything in conflict: nothing written, still success.
    const EventsLog again[] = {Event(3, 5, 2, 2, 1000, 10), Event(4, 5, 1, 1, 14000, 5000)};
    // Event 3 lies inside stored event 1, and event 4 starts at 14000, before stored event 2 ends
    // at 15000.
    EXPECT_EQ(m_dao->AddManyEventLog(again, 2), 1);
    EXPECT_EQ(StoredIds(), (std::vector<int>{1, 2}));
    // A null pointer is accepted together with a count of 0; a negative count is refused and
    // accounts for the single logged error.
    EXPECT_EQ(m_dao->AddManyEventLog(nullptr, 0), 1);
    EXPECT_EQ(m_dao->AddManyEventLog(again, -1), 0);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(CEventsLogDaoTest, AddManyIsAllOrNothing) {
    // The trigger makes the third insert fail after two have passed. In SQLite, ABORT undoes only
    // the failing statement and leaves an open transaction open, so rows inserted by earlier
    // statements vanish only if the whole batch is rolled back.
    Exec(m_path, "CREATE TRIGGER Refuse BEFORE INSERT ON EventsLogTable WHEN NEW.ID = 3 "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    std::vector<EventsLog> batch;
    // Starts are 60000 ms apart and each event lasts 1000 ms, so no event can be missing because
    // of an overlap.
    for (int id = 1; id <= 4; ++id)
        batch.push_back(Event(id, 5, 1, 1, id * 60000, 1000));
    EXPECT_EQ(m_dao->AddManyEventLog(batch.data(), 4), 0);
    EXPECT_TRUE(StoredIds().empty());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "EventsLogDao");
    EXPECT_NE(Errors()[0].function.find("AddManyEventLog"), std::string::npos);
    // The text raised by the trigger must reach the error log unchanged.
    EXPECT_EQ(Errors()[0].message, "refused");
    // The connection is usable afterwards.
    batch[2].ID = 30;
    // The trigger is still in place but fires only for ID 3, so the batch passes once that record
    // is numbered 30. The result keeps batch order, with 30 before 4.
    EXPECT_EQ(m_dao->AddManyEventLog(batch.data(), 4), 1);
    EXPECT_EQ(StoredIds(), (std::vector<int>{1, 2, 30, 4}));
}

TEST_F(CEventsLogDaoTest, ReadsUpdatesAndDeletesByIdAndType) {
    int maxId = -1;
    EXPECT_EQ(m_dao->GetMaxID(maxId), 1);
    // An empty table gives 0, although SQL's MAX yields NULL there.
    EXPECT_EQ(maxId, 0);
    EventsLog withText = Event(1, 5, 1, 40, 1000, 2000, 1);
    // Quotes, a comment marker and non-ASCII letters must come back unchanged, which they would
    // not if the text were pasted into the statement.
    withText.Detail = "it's \"obstructive\"; DROP TABLE x; -- Größe";
    ASSERT_EQ(m_dao->AddOneEventLog(withText), 1);
    ASSERT_EQ(m_dao->AddOneEventLog(Event(2, 5, 2, 40, 9000, 2000)), 1);
    ASSERT_EQ(m_dao->AddOneEventLog(Event(7, 4, 1, 40, 9000, 2000)), 1);
    // Writes the NULL directly, because the DAO stored the text d2 for this row; reading it back
    // must give an empty string.
    Exec(m_path, "UPDATE EventsLogTable SET Detail = NULL WHERE ID = 2");

    EXPECT_EQ(m_dao->GetMaxID(maxId), 1);
    EXPECT_EQ(maxId, 7);
    EventsLog read;
    EXPECT_EQ(m_dao->GetEventLogByID(1, read), 1);
    EXPECT_EQ(read.Detail, withText.Detail);
    EXPECT_EQ(read.FrameIndex, 1);
    EXPECT_EQ(read.EventTypeNum, 5);
    EXPECT_EQ(m_dao->GetEventLogByID(2, read), 1);
    EXPECT_EQ(read.Detail, "");
    EventsLog untouched = Event(99, 9, 9, 9, 9, 9);
    // An unknown ID also returns 1 and leaves the record as it was, so callers must check the
    // record itself to learn whether a row was found.
    EXPECT_EQ(m_dao->GetEventLogByID(55, untouched), 1);
    EXPECT_EQ(untouched.ID, 99);

    std::vector<EventsLog> out;
    // A subtype of -1 means any subtype of the given type.
    EXPECT_EQ(m_dao->GetAllEventLog(out, 5, -1), 1);
    EXPECT_EQ(Ids(out), (std::vector<int>{1, 2}));
    // Emptied by hand, so the next check does not depend on whether the call clears the vector.
    out.clear();
    EXPECT_EQ(m_dao->GetAllEventLog(out, 5, 2), 1);
    EXPECT_EQ(Ids(out), (std::vector<int>{2}));

    EventsLog changed = Event(2, 5, 3, 41, 12000, 500, 1);
    EXPECT_EQ(m_dao->UpdateEventLogByID(changed), 1);
    EXPECT_EQ(m_dao->GetEventLogByID(2, read), 1);
    EXPECT_EQ(read.EventSubtypeNum, 3);
    EXPECT_EQ(read.StartTime, 12000);
    EXPECT_EQ(read.Detail, "d2");
    // Updating an ID that is not stored succeeds without adding a row; the later list of 2 and 7
    // confirms it.
    EXPECT_EQ(m_dao->UpdateEventLogByID(Event(42, 5, 3, 41, 12000, 500)), 1);

    EXPECT_EQ(m_dao->DeleteEventLogByID(1), 1);
    EXPECT_EQ(m_dao->DeleteEventLogByID(1), 1);
    EXPECT_EQ(StoredIds(), (std::vector<int>{2, 7}));
    EXPECT_TRUE(Errors().empty());
}

struct DeleteCase {
    const char* name;
    // For subtype and flag, -1 matches any value; the type is always given.
    int type, subtype, flag;
    std::vector<int> left;
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.name;
}

class CEventsLogDeleteTest : public CEventsLogDaoTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(CEventsLogDeleteTest, BatchDeleteRemovesOnlyTheChosenEvents) {
    // IDs: 1 resp/1 unconfirmed, 2 resp/2 unconfirmed, 3 resp/1 confirmed, 4 SpO2 unconfirmed.
    const EventsLog events[] = {Event(1, 5, 1, 1, 0, 1), Event(2, 5, 2, 1, 0, 1), Event(3, 5, 1, 1, 0, 1, 1),
                                Event(4, 4, 1, 1, 0, 1)};
    for (const auto& e : events)
        ASSERT_EQ(m_dao->AddOneEventLog(e), 1);
    const DeleteCase& c = GetParam();
    // With type 5, subtype -1 and flag 0, events 1 and 2 go, 3 stays because it is confirmed, and
    // 4 stays because its type is 4.
    EXPECT_EQ(m_dao->BatchDeleteEvent(c.type, c.subtype, c.flag), 1);
    EXPECT_EQ(StoredIds(), c.left);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CEventsLogDeleteTest,
                         ::testing::Values(DeleteCase{"UnconfirmedOfEverySubtype", 5, -1, 0, {3, 4}},
                                           DeleteCase{"EitherFlagEverySubtype", 5, -1, -1, {4}},
                                           DeleteCase{"ConfirmedOfOneSubtype", 5, 1, 1, {1, 2, 4}},
                                           DeleteCase{"EitherFlagOneSubtype", 5, 1, -1, {2, 4}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CEventsLogDaoTest, DeleteByWaveNumberKeepsOtherChannels) {
    ASSERT_EQ(m_dao->AddOneEventLog(Event(1, 8, 1, 12, 0, 1)), 1);
    ASSERT_EQ(m_dao->AddOneEventLog(Event(2, 8, 1, 13, 0, 1)), 1);
    ASSERT_EQ(m_dao->AddOneEventLog(Event(3, 8, 1, 12, 0, 1, 1)), 1);
    // Flag 0 removes only event 1: event 2 is on channel 13 and event 3 is confirmed. The second
    // call, with -1, then removes event 3 as well.
    EXPECT_EQ(m_dao->DeleteEventByWavenumber(8, 1, 12, 0), 1);
    EXPECT_EQ(StoredIds(), (std::vector<int>{2, 3}));
    EXPECT_EQ(m_dao->DeleteEventByWavenumber(8, 1, 12, -1), 1);
    EXPECT_EQ(StoredIds(), (std::vector<int>{2}));
}

TEST_F(CEventsLogDaoTest, UpgradeReplacesRowsWithTheOldFilesRows) {
    const fs::path old = DbPath("PersonalDB");
    {
        // The inner scope destroys this DAO before Upgrade reads the old file.
        CEventsLogDao oldDao(old);
        ASSERT_EQ(oldDao.CreateTable(), 1);
        ASSERT_EQ(oldDao.AddOneEventLog(Event(5, 5, 1, 1, 0, 1)), 1);
    }
    ASSERT_EQ(m_dao->AddOneEventLog(Event(1, 5, 1, 1, 0, 1)), 1);
    // Rows already in the new table are discarded, not merged: event 1 disappears and only event 5
    // from the old file remains.
    EXPECT_EQ(m_dao->Upgrade(1, 0, old), 1);
    EXPECT_EQ(StoredIds(), (std::vector<int>{5}));
}

} // namespace
