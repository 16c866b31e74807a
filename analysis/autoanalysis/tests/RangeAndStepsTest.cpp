// The analysed range, the stage check, the deletion of a kind's earlier
// automatic events, the write that never overrides a confirmed event, and
// the one time base of stored results.

#include "AutoTestFixture.h"

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/AutoAnalysisJob.h"
#include "analysis/autoanalysis/PassSteps.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CStudyDatabase.h"

#include "buffer/CKXBuffer.h"
#include "buffer/CLostTime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Auto;

namespace {

// Marker "1" takes the row's epochs and marker "0" the lights markers. Epochs are 30 s, counted
// from the default start: epoch 3 starts at 2000 + 2 * 30000 = 62000 and epoch 10 ends at 2000 +
// 10 * 30000 = 302000. Lights times widen to whole epochs, so 95500 goes down to 92000 and 7000000
// up to 7022000.
TEST(AnalysedRangeTest, SettingsNarrowTheDefaultRange) {
    const AnalysedRange twoHours{2000, 7200000};
    struct Case {
        const char* name;
        std::vector<AnalysisRangeRow> rows;
        // An unset marker leaves its side of the default range as it is, which the "lights on
        // only" case shows for the start.
        std::optional<int> lightsOff, lightsOn;
        AnalysedRange expected;
    } cases[] = {
        {"user epochs 3 to 10", {{"1", "3", "10"}}, std::nullopt, std::nullopt, {62000, 302000}},
        {"user epochs 1 to 2", {{"1", "1", "2"}}, std::nullopt, std::nullopt, {2000, 62000}},
        {"end frame beyond the recording", {{"1", "3", "900"}}, std::nullopt, std::nullopt, {62000, 7200000}},
        {"lights off to lights on", {{"0", "1", "1"}}, 95500, 7000000, {92000, 7022000}},
        {"lights on only", {{"0", "1", "1"}}, std::nullopt, 7000000, {2000, 7022000}},
        {"no markers", {{"0", "1", "1"}}, std::nullopt, std::nullopt, twoHours},
        {"no row", {}, 95500, 7000000, twoHours},
        {"two rows", {{"1", "3", "10"}, {"1", "3", "10"}}, 95500, 7000000, twoHours},
    };
    // The settings count only when there is exactly one row. With none or two the default range
    // comes back, even though both lights times are given.
    for (const Case& c : cases)
        EXPECT_EQ(RangeFromSettings(twoHours, c.rows, c.lightsOff, c.lightsOn), c.expected) << c.name;

    // The default range starts at 2000 here, not at the first time, and ends at the last one.
    const int times[] = {0, 1000, 2000, 3000};
    EXPECT_EQ(DefaultRange(times, 4), (AnalysedRange{2000, 3000}));
    // Two times are too few for a range, so the result equals a default-constructed one.
    EXPECT_EQ(DefaultRange(times, 2), AnalysedRange{});
}

// Stored times are device times less 2000 ms, so 62000 is stored as 60000. Frame numbers are
// one-based, 60000 / 30000 + 1 = 3, and a frame owns its first millisecond but not its end: 29999
// is still in frame 1, 30000 already in frame 2.
TEST(AnalysedRangeTest, StoredTimesAreOnTheReviewAxis) {
    EXPECT_EQ(StoredStartTime(62000, 0), 60000);
    EXPECT_EQ(FrameIndexOf(StoredStartTime(62000, 0)), 3);
    EXPECT_EQ(FrameIndexOf(29999), 1);
    EXPECT_EQ(FrameIndexOf(30000), 2);
}

// The head of a channel of a recording written by the test itself.
QEL::VY7::Buffer::FileDataHead ChannelHead(std::uint32_t code, int rate) {
    QEL::VY7::Buffer::FileDataHead head;
    head.version = 2;
    head.timeKind = 3;
    head.deviceType = 1;
    // The code given here is the one the tests later pass to WriteData and ReadByTimeIndex, so the
    // two must agree.
    head.dataID = code;
    head.frequency = static_cast<std::uint16_t>(rate);
    // Two bytes match the std::uint16_t samples the tests write.
    head.bytesPerSample = 2;
    head.deviceStartTime = {2024, 3, 1, 22, 0, 0, 5};
    head.localStartTime = {2024, 3, 1, 22, 0, 0, 5};
    return head;
}

// At 2 Hz the three unwritten seconds are worth six samples. They are filled with the last value
// before the hole, 41, so that second 8 still begins at position 16 with 80.
TEST(ReadByTimeIndexTest, AHoleInTheIndexKeepsItsLengthSoNothingAfterItMoves) {
    namespace fs = std::filesystem;
    using QEL::VY7::Buffer::CKXBuffer;
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const fs::path dir = fs::path(testing::TempDir()) / ("index-holes-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const QEL::VY7::Buffer::FileDataHead head = ChannelHead(21, 2);
    CKXBuffer recording(10, 1, 0);
    ASSERT_EQ(recording.Open(dir, CKXBuffer::kModeCreate, &head, 1), 1) << recording.GetErrorText();
    // Each value tells its own place: second s holds s * 10 and s * 10 + 1, so 81 can only be the
    // second sample of second 8. A shifted sample therefore shows up in the comparison.
    const auto write = [&](int second) {
        recording.WriteTime(second, second * 1000LL);
        const std::uint16_t samples[] = {static_cast<std::uint16_t>(second * 10),
                                         static_cast<std::uint16_t>(second * 10 + 1)};
        recording.WriteData(21, samples, sizeof(samples));
    };
    // Second 10 is written but not expected below, because the read ends at 10000 and the end is
    // exclusive.
    for (const int second : {0, 1, 2, 3, 4, 8, 9, 10})
        write(second);
    recording.UpdateTimeContinuum();

    int count = 0;
    std::vector<std::uint16_t> storage;
    const std::uint16_t* placed = ReadByTimeIndex(recording, 21, 0, 10000, count, storage);
    ASSERT_NE(placed, nullptr);
    const std::vector<int> expected{0,  1,  10, 11, 20, 21, 30, 31, 40, 41,
                                    41, 41, 41, 41, 41, 41, 80, 81, 90, 91};
    EXPECT_EQ(std::vector<int>(placed, placed + count), expected) << "seconds 5 to 7 are held, 8 stays at 8";

    // Without a hole the samples are GetData's own.
    int direct = 0;
    // The pointers are compared, not just the values: a stretch without a hole must come back as
    // the reader's own data, with no copy into storage.
    const std::uint16_t* plain = recording.GetData(21, 0, 4000, direct);
    EXPECT_EQ(ReadByTimeIndex(recording, 21, 0, 4000, count, storage), plain);
    EXPECT_EQ(count, direct);
    recording.Close();
    fs::remove_all(dir);
}

// 25 s of a 4-Hz wave, seconds 6 to 9 filled and 15 to 17 a hole, through
// a reader whose cache holds 10 s: one read gives the whole stretch, placed
// by the index as a read the cache holds gives it, and a read that starts
// or ends in the hole covers the time it asks for.
TEST(ReadByTimeIndexTest, AReadLongerThanTheReadersCacheComesWholeInPieces) {
    namespace fs = std::filesystem;
    using QEL::VY7::Buffer::CKXBuffer;
    const fs::path dir = fs::path(testing::TempDir()) / ("long-read-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const QEL::VY7::Buffer::FileDataHead head = ChannelHead(6, 4);
    // As in the test above, the value names its place: sample 3 of second 14 is 143, the value
    // held through the hole.
    const auto sample = [](int second, int k) { return static_cast<std::uint16_t>(second * 10 + k); };
    {
        // The writer lives in its own scope and is closed before the reader opens the same folder.
        CKXBuffer writer(10, 1, 0);
        ASSERT_EQ(writer.Open(dir, CKXBuffer::kModeCreate, &head, 1), 1) << writer.GetErrorText();
        for (int second = 0; second < 25; ++second) {
            if (second >= 15 && second <= 17)
                continue;
            writer.WriteTime(second, second * 1000LL);
            std::uint16_t samples[4];
            for (int k = 0; k < 4; ++k)
                samples[k] = sample(second, k);
            ASSERT_EQ(writer.WriteData(6, samples, sizeof samples), 1);
        }
        // Being filled does not change what a wave reads as: the expected list has the stored
        // samples for these seconds too, unlike the hole, where nothing was written.
        ASSERT_EQ(writer.MarkFilled(6, 4), 1);
        writer.Close();
    }
    std::vector<int> expected;
    // Twenty-four seconds at four samples give 96 values, twelve of them the held 143. Second 24
    // is written but lies outside a read that ends at 24000.
    for (int second = 0; second < 24; ++second)
        for (int k = 0; k < 4; ++k)
            expected.push_back(second >= 15 && second <= 17 ? sample(14, 3) : sample(second, k));
    CKXBuffer recording(10, 1, 0);
    ASSERT_EQ(recording.Open(dir, CKXBuffer::kModeRead, nullptr, 0), 1);
    int count = 0;
    std::vector<std::uint16_t> storage;
    // The 24 s asked for are more than twice what the reader's cache holds, so this read cannot be
    // served from one cache load.
    const std::uint16_t* samples = ReadByTimeIndex(recording, 6, 0, 24000, count, storage);
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(std::vector<int>(samples, samples + count), expected);
    // Without a hole, in two pieces.
    samples = ReadByTimeIndex(recording, 6, 0, 14000, count, storage);
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(std::vector<int>(samples, samples + count),
              std::vector<int>(expected.begin(), expected.begin() + 14 * 4));
    // Ending and starting in the hole: the time asked for, held at the samples next to it.
    samples = ReadByTimeIndex(recording, 6, 0, 16000, count, storage);
    ASSERT_NE(samples, nullptr);
    // The read stops one second into the hole, so the 64 values end with four copies of 143.
    EXPECT_EQ(std::vector<int>(samples, samples + count),
              std::vector<int>(expected.begin(), expected.begin() + 16 * 4));
    samples = ReadByTimeIndex(recording, 6, 16000, 20000, count, storage);
    ASSERT_NE(samples, nullptr);
    // Nothing recorded lies between 16000 and the end of the hole, so the two seconds are held at
    // the first sample after it, 180, instead of the last one before it.
    std::vector<int> fromTheHole(8, sample(18, 0));
    for (int second = 18; second < 20; ++second)
        for (int k = 0; k < 4; ++k)
            fromTheHole.push_back(sample(second, k));
    EXPECT_EQ(std::vector<int>(samples, samples + count), fromTheHole);
    recording.Close();
    fs::remove_all(dir);
}

TEST(ReadByTimeIndexTest, ALevelReadsNoValueInLostSecondsAndAWaveKeepsItsFiller) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / ("lost-levels-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // SpO2 held at 96 through the filled seconds 4 and 5, as the recorder path
    // stores it; a 4-Hz wave filled with its stored zero.
    const auto spo2 = [](int s, int) { return static_cast<std::uint16_t>(s == 4 || s == 5 ? 96 : 90 + s); };
    // The 32768 at seconds 4 and 5 differs from every other value written here, so the check below
    // can tell the filler from the wave.
    const auto wave = [](int s, int k) {
        return static_cast<std::uint16_t>(s == 4 || s == 5 ? 32768 : s * 10 + k);
    };
    ViewTest::WriteRecording(dir, 0, 10, {{21, 1, spo2}, {6, 4, wave}}, {{4, 2}});
    QEL::VY7::Buffer::CKXBuffer recording(10, 1, 0);
    ASSERT_EQ(recording.Open(dir, QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0), 1);
    int count = 0;
    std::vector<std::uint16_t> storage;
    // Second 6 has a real 96 right after the filled ones and keeps it: a value becomes 0 because
    // its second is lost, not because of what it is. The nine expected values end at second 8,
    // although the read asks up to 10000.
    const std::uint16_t* levels = ReadByTimeIndex(recording, 21, 0, 10000, count, storage);
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(std::vector<int>(levels, levels + count), (std::vector<int>{90, 91, 92, 93, 0, 0, 96, 97, 98}))
        << "no held 96 in seconds 4 and 5";
    const std::uint16_t* samples = ReadByTimeIndex(recording, 6, 3000, 7000, count, storage);
    // The next check reads samples 4 to 11, which are seconds 4 and 5 of a read that starts at
    // second 3, so the count has to be right first.
    ASSERT_EQ(count, 16);
    EXPECT_EQ(std::vector<int>(samples + 4, samples + 12), std::vector<int>(8, 32768))
        << "the wave as stored";
    recording.Close();
    fs::remove_all(dir);
}

// Losses are half-open: an event starting at 10000 is inside, one starting at 18000 is not. The
// shortest duration applies to what is left after a cut, so event 8 stays with its 1000 ms
// although the limit is 3000.
TEST(RecordedTimeTest, NoEventStartsInLostTimeAndOneRunningIntoItEndsThere) {
    // Lost device time [12000, 20000) and [50000, 80000): review [10000, 18000) and [48000, 78000).
    const QEL::VY7::Buffer::CLostTime lost({{12000, 20000}, {50000, 80000}});
    const std::vector<DetectedEvent> found = {
        {1000, 5000, 1, {}},   // before the loss: as found
        {5000, 5000, 2, {}},   // ends where the loss starts: as found
        {4000, 20000, 3, {}},  // runs into it: ends at 10000
        {8000, 6000, 4, {}},   // runs into it with 2 s left, under the shortest 3 s: dropped
        {10000, 3000, 5, {}},  // starts at the loss: dropped
        {17999, 9000, 6, {}},  // starts in its last ms: dropped
        {18000, 40000, 7, {}}, // starts as the loss ends, runs into the next: ends at 48000
        {90000, 1000, 8, {}},  // after both
    };
    const std::vector<DetectedEvent> kept = InRecordedTime(found, {&lost, 3000});
    std::vector<std::string> texts;
    for (const DetectedEvent& e : kept)
        texts.push_back(std::to_string(e.subtype) + ":" + std::to_string(e.startTime) + "+" +
                        std::to_string(e.duration));
    EXPECT_EQ(texts, (std::vector<std::string>{"1:1000+5000", "2:5000+5000", "3:4000+6000", "7:18000+30000",
                                               "8:90000+1000"}));
    EXPECT_EQ(InRecordedTime(found, {}).size(), found.size()) << "nothing lost, nothing changed";
}

TEST(RecordedTimeTest, BlocksHoldAnHourOfRecordedTimeAndTheClockSkipsTheLosses) {
    // Lost device time [10 min, 30 min) and [90 min, 100 min).
    const QEL::VY7::Buffer::CLostTime lost({{600000, 1800000}, {5400000, 6000000}});
    // The first block has 598000 ms before the loss and needs 3002000 more from 1800000, which
    // gives 4802000. The second would reach 9002000 by the same count and is cut at the range's
    // end.
    EXPECT_EQ(RecordedBlocks({2000, 9000000}, lost),
              (std::vector<AnalysedRange>{{2000, 4802000}, {4802000, 9000000}}))
        << "the first block reaches 20 min past the hour";
    EXPECT_EQ(RecordedBlocks({2000, 9000000}, {}), RawBlocks({2000, 9000000}));
    EXPECT_EQ(RecordedBlocks({700000, 1800000}, lost), std::vector<AnalysedRange>{}) << "all of it lost";

    // The clock turns an offset in recorded time into a device time. 598000 ms fit between 2000
    // and the first loss, so offset 598000 is already 1800000. Another 3600000 use up the stretch
    // to 5400000, so 4198000 lands on 6000000.
    const RecordedClock clock{lost, 2000};
    struct Case {
        long long offset, device;
    } offsets[] = {{0, 2000}, {597999, 599999}, {598000, 1800000}, {600000, 1802000}, {4198000, 6000000}};
    for (const Case& c : offsets)
        EXPECT_EQ(clock.DeviceTime(c.offset), c.device) << c.offset;
    const RecordedClock inLoss{lost, 700000};
    EXPECT_EQ(inLoss.DeviceTime(0), 1800000) << "fed from the loss's end";
    // It starts at device time 592000, stored as 590000. Its end, offset 610000, is 12000 past the
    // loss, device time 1812000 or stored 1810000, hence the duration 1220000.
    const DetectedEvent across = clock.Event(590000, 20000, 3);
    EXPECT_EQ(std::make_pair(across.startTime, across.duration), std::make_pair(590000, 1220000))
        << "recorded time on both sides of the loss: reaches past it, to be cut where it starts";

    std::vector<std::uint16_t> samples{0, 0, 1, 1, 2, 2, 3, 3};
    // At 2 samples a second from 599000, only the first pair lies before the loss at 600000.
    LeaveOutLost(samples, 2, 599000, lost);
    EXPECT_EQ(samples, (std::vector<std::uint16_t>{0, 0})) << "seconds 600 to 602 are lost";
}

class StudyStepsTest : public testing::Test {
protected:
    // Opens the analysis database of this test's own study before handing it out, so a test can
    // call it wherever it needs the database.
    CStudyDatabase& Db() {
        CStudyDatabase& db = m_auto.study.Context().m_db;
        db.OpenAnalysisDb(m_auto.study.Files().AnalysisFolder());
        return db;
    }
    AutoTest::AutoStudy m_auto;
};

TEST_F(StudyStepsTest, RangeIsReadFromTheRecordingAndTheSettings) {
    m_auto.study.Record(0, 400, {ViewTest::SecondValues(21, {95})});
    // The range settings are used only from a single row, so the existing rows must go before the
    // test's own is inserted.
    m_auto.study.Exec("DELETE FROM IniParametersTable");
    m_auto.study.Exec("INSERT INTO IniParametersTable (AnalysisRangeMarker, AnalysisRangeStartFrame, "
                      "AnalysisRangeEndFrame) VALUES (1, 3, 10)");
    EXPECT_EQ(ReadAnalysedRange(m_auto.study.Signals(), Db()), (AnalysedRange{62000, 302000}));
    m_auto.study.Exec("UPDATE IniParametersTable SET AnalysisRangeMarker = 0");
    m_auto.study.Exec("INSERT INTO TechnicianMarkerLogTable VALUES (1, 95500, 102, 0, -1)");
    m_auto.study.Exec("INSERT INTO TechnicianMarkerLogTable VALUES (2, 40000, 102, 0, -1)");
    // The start follows the marker at 95500; the one at 40000 would have given 32000. With no
    // marker for the end, it stays at the last recorded time, 399000.
    EXPECT_EQ(ReadAnalysedRange(m_auto.study.Signals(), Db()), (AnalysedRange{92000, 399000}));
    m_auto.study.Exec("DELETE FROM IniParametersTable");
    EXPECT_EQ(ReadAnalysedRange(m_auto.study.Signals(), Db()), (AnalysedRange{2000, 399000}));
}

// The range covers epochs 3 to 10, eight in all. Epochs 2 to 9 are also eight rows, so counting
// rows would accept them although epoch 10 has no stage. Stages outside the range do no harm.
TEST_F(StudyStepsTest, StageCheckCountsTheRangesOwnEpochs) {
    const AnalysedRange range{62000, 302000};
    struct Case {
        const char* name;
        int first, last;
        bool scored;
    } cases[] = {
        {"epochs 3 to 10", 3, 10, true},
        {"epochs 1 to 10", 1, 10, true},
        {"epochs 2 to 9", 2, 9, false},
        {"epochs 4 to 10", 4, 10, false},
    };
    for (const Case& c : cases) {
        m_auto.study.Exec("DELETE FROM SleepStageLogTable");
        for (int f = c.first; f <= c.last; ++f)
            m_auto.study.Exec("INSERT INTO SleepStageLogTable VALUES (0, " + std::to_string(f) + ", 7, 0)");
        EXPECT_EQ(StagesScored(Db(), range), c.scored) << c.name;
    }
}

// Only event 1 is deleted. Event 2 is confirmed, event 3 has the user-defined sub-type 51, and
// event 4 is of another type.
TEST_F(StudyStepsTest, OldAutoEventsGoConfirmedAndUserDefinedStay) {
    // Clearing the type's sub-types first leaves 1 and 51 as the only ones the deletion can find.
    m_auto.study.Exec("DELETE FROM EventTypeToEventSubtype WHERE EventType_Number = 6");
    m_auto.study.Exec("INSERT INTO EventTypeToEventSubtype VALUES ('T', 6, 'S', 1, 'K', 'L', 0, 0, 255)");
    m_auto.study.Exec("INSERT INTO EventTypeToEventSubtype VALUES ('T', 6, 'S', 51, 'K', 'L', 0, 1, 255)");
    m_auto.Event(1, 6, 1, 1000, 500, 18, 0);
    m_auto.Event(2, 6, 1, 5000, 500, 18, 1);
    m_auto.Event(3, 6, 51, 9000, 500, 18, 0);
    m_auto.Event(4, 5, 1, 20000, 10000, 6, 0);
    ASSERT_EQ(DeleteOldAutoEvents(6, Db()), 1);
    EXPECT_EQ(m_auto.study.Rows("SELECT ID FROM EventsLogTable ORDER BY ID"),
              (std::vector<std::string>{"2", "3", "4"}));
    // A type without built-in sub-types deletes nothing.
    EXPECT_EQ(DeleteOldAutoEvents(99, Db()), 1);
    // The return value 1 means success, not a number of deleted rows: it is the same when nothing
    // was deleted.
    EXPECT_EQ(m_auto.study.Rows("SELECT COUNT(*) FROM EventsLogTable"), std::vector<std::string>{"3"});
}

// A new event is dropped when the start or end of a confirmed one falls within it. The event from
// 11000 to 11500 contains neither 10000 nor 12000, so it is stored although it lies wholly inside
// the confirmed one.
TEST_F(StudyStepsTest, NewEventsNeverGoOverAConfirmedOne) {
    m_auto.Event(7, 6, 1, 10000, 2000, 18, 1); // confirmed 10.0-12.0 s
    m_auto.Event(8, 6, 1, 40000, 1000, 18, 0); // earlier automatic one
    const std::vector<DetectedEvent> found = {
        {9000, 1500, 1, {}},  // ends inside the confirmed one: dropped
        {11000, 500, 1, {}},  // inside it: its start and end are outside this one, kept
        {8000, 6000, 1, {}},  // holds its start: dropped
        {61000, 1000, 1, {}}, // kept, epoch 3
    };
    int written = 0;
    ASSERT_EQ(ReplaceAutoEvents(
                  Db(), {}, 6, 18, false, found,
                  [](CStudyDatabase& db) {
                      // The caller supplies the deletion step, which here removes event 8 and
                      // leaves the confirmed event 7.
                      return db.ExecuteSql("DELETE FROM EventsLogTable WHERE EventsLog_ConfirmedFlag = 0");
                  },
                  &written),
              1);
    EXPECT_EQ(written, 2);
    EXPECT_EQ(m_auto.Events(6), (std::vector<std::string>{"6|1|10000|2000|1|18|1|", "6|1|11000|500|1|18|0|",
                                                          "6|1|61000|1000|3|18|0|"}));
    // Identifiers continue from what is left after the deletion: 7 remains, so the two new events
    // get 8 and 9.
    EXPECT_EQ(m_auto.study.Rows("SELECT MAX(ID) FROM EventsLogTable"), std::vector<std::string>{"9"});
}

// Where a kind's events belong to a channel each, a confirmed event keeps
// out only the new ones of its own channel; an event without a channel of
// its own belongs to the write's.
TEST_F(StudyStepsTest, OnTheirChannelsNewEventsMeetOnlyTheirChannelsConfirmedOnes) {
    m_auto.Event(7, 11, 1, 10000, 2000, 2306, 1); // confirmed on 2306, 10.0-12.0 s
    const std::vector<DetectedEvent> found = {
        {9500, 1000, 1, {}, 2306}, // over it on its channel: dropped
        {9500, 1000, 1, {}, 2562}, // the other channel: kept
        {9500, 1000, 2, {}, -1},   // the write's channel, 2306: dropped
    };
    int written = 0;
    // The true turns on the comparison by channel, and 2306 is the channel used for events that
    // carry -1. The null deletion step means no earlier event is removed.
    ASSERT_EQ(ReplaceAutoEvents(Db(), {}, 11, 2306, true, found, nullptr, &written), 1);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(m_auto.Events(11),
              (std::vector<std::string>{"11|1|9500|1000|1|2562|0|", "11|1|10000|2000|1|2306|1|"}));
}

// Names are accepted with or without the leading b, and "spo2" shows that case does not matter.
TEST(AutoAnalysisJobTest, PassNamesFillTheirFields) {
    AutoAnalysisJob job;
    std::string error;
    ASSERT_TRUE(ParseJobList("spo2,bSnore,BadData", job, error));
    EXPECT_EQ(job.bSpO2, 1);
    EXPECT_EQ(job.bSnore, 1);
    EXPECT_EQ(job.bBadData, 1);
    EXPECT_EQ(job.bEcg, 0);
    // The same job object is parsed into again, so "none" must clear the fields the previous list
    // set.
    ASSERT_TRUE(ParseJobList("none", job, error));
    EXPECT_EQ(job.bSpO2, 0);
    // One unknown name fails the whole list, even after a valid one, and the error text repeats
    // that name.
    EXPECT_FALSE(ParseJobList("spo2,oxygen", job, error));
    EXPECT_NE(error.find("oxygen"), std::string::npos);
    // An empty list is an error; running no pass has to be asked for with "none".
    EXPECT_FALSE(ParseJobList("", job, error));
}

} // namespace
