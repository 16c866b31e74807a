/*
 * Checks a recording kept as a folder: one file per channel, a time file with one entry per
 * second, and a channel list. Open is tried in its modes, where 1 creates, 2 reads and 4 appends,
 * and the tests compare files on disk with what the object returns for time ranges in
 * milliseconds. The time index ties it together, as it turns a range into stored seconds and so
 * into samples of a channel. WriteSeconds stores the number of the second as sample value, so a
 * value read back names its second. Constructor arguments are read cache seconds, write buffer
 * seconds and the tail switch.
 */
#include "buffer/CKXBuffer.h"

#include "buffer/CFileErrorReporter.h"
#include "buffer/tests/RecordingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

using QEL::VY7::Buffer::CFileErrorReporter;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::Continuum;
using namespace BufferTest;

namespace {

// Samples take two bytes, so these channels grow by 200, 100 and 20 bytes a second. The file sizes
// expected below are 512 bytes of head plus these rates times the seconds.
std::vector<FileDataHead> ThreeHeads() {
    return {MakeHead(1, 100, "C3"), MakeHead(2, 50, "EKG"), MakeHead(3, 10, "SpO2")};
}

class CKXBufferTest : public TempFolderTest {};

TEST_F(CKXBufferTest, HeadsAndCountMustComeTogether) {
    auto heads = ThreeHeads();
    CKXBuffer rec(10, 1, 0);
    // Heads without a count, or a count without heads, is refused before anything is created, so
    // the folder must still be absent afterwards.
    EXPECT_EQ(rec.Open(m_dir, 1, heads.data(), 0), 0);
    EXPECT_EQ(rec.Open(m_dir, 1, nullptr, 3), 0);
    EXPECT_FALSE(fs::exists(m_dir));
    // Mode 3 is refused even though heads and count agree here, so the mode value itself is
    // checked.
    EXPECT_EQ(rec.Open(m_dir, 3, heads.data(), 3), 0);
}

// A reader must not create the folder it was asked for, nor any parent of it. The error text has
// to carry the full path so that a user can see which folder was meant.
TEST_F(CKXBufferTest, AReaderOfAMissingFolderMakesNothing) {
    CKXBuffer rec(10, 1, 0);
    const fs::path missing = m_dir / "removed" / "PC_RawData";
    EXPECT_EQ(rec.Open(missing, 2, nullptr, 0), 0);
    EXPECT_EQ(rec.GetError(), CKXBuffer::kErrorFolder);
    EXPECT_NE(rec.GetErrorText().find(missing.string()), std::string::npos) << rec.GetErrorText();
    EXPECT_FALSE(fs::exists(m_dir));
}

TEST_F(CKXBufferTest, CreateMakesChannelFilesTimeFileAndChannelList) {
    auto heads = ThreeHeads();
    CKXBuffer rec(10, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, 1, heads.data(), 3), 1);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(fs::file_size(m_dir / ("Signal" + std::to_string(i) + ".dat")), 512u);
    EXPECT_EQ(fs::file_size(m_dir / "Signal.time"), 512u);
    // The time file uses the same kind of head as a channel: code 0, one entry a second, 8 bytes
    // an entry. Its start time comes from the first channel's head.
    const FileDataHead* t = rec.GetTimeFileHead();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->dataID, 0u);
    EXPECT_EQ(t->frequency, 1);
    EXPECT_EQ(t->bytesPerSample, 8);
    EXPECT_EQ(t->deviceStartTime, heads[0].deviceStartTime);
    int count = 0;
    const std::uint32_t* config = rec.GetChannelConfig(count);
    ASSERT_EQ(count, 3);
    // A config word holds the rate in its upper 16 bits and the channel code in the lower 16. For
    // the second channel that is 50 * 65536 + 2 = 3276802.
    EXPECT_EQ(config[1], (50u << 16) | 2u);
    rec.Close();
    const std::string list = ReadText(m_dir / "SignalCfg.kxft");
    // rfind with position 0 can match only at the very start, so the comparison with 0 tests that
    // the list begins with this text.
    EXPECT_EQ(list.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<channels>\n\t<channel dataID=\"1\" "
                         "dataName=\"C3\" convertCoef=\"0.500000\" zoom=\"16.000000\" frequency=\"100\" "
                         "fileName=\"Signal1.dat\" />",
                         0),
              0u)
        << list;
    EXPECT_NE(list.find("fileName=\"Signal3.dat\""), std::string::npos);
}

TEST_F(CKXBufferTest, WrittenSecondsReadBackByTime) {
    auto heads = ThreeHeads();
    {
        CKXBuffer rec(10, 2, 1);
        ASSERT_EQ(rec.Open(m_dir, 1, heads.data(), 3), 1);
        WriteSeconds(rec, heads, 0, 5);
        int count = 0;
        // Read while the recording is still open for writing. The range covers the seconds 0, 1
        // and 2, as the one starting at 3000 is left out, hence 300 samples with the last value 2.
        const std::uint16_t* live = rec.GetData(1, 0, 3000, count);
        ASSERT_NE(live, nullptr);
        EXPECT_EQ(count, 300);
        EXPECT_EQ(live[299], 2);
    }
    EXPECT_EQ(fs::file_size(m_dir / "Signal1.dat"), 512u + 5 * 200);
    EXPECT_EQ(fs::file_size(m_dir / "Signal.time"), 512u + 5 * 8);
    CKXBuffer rec(10, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, 2, nullptr, 0), 1);
    int count = 0;
    // At 50 Hz the seconds 1, 2 and 3 give 150 samples. The entry at 4000 closes the range and is
    // not read itself.
    const std::uint16_t* s = rec.GetData(2, 1000, 4000, count);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(count, 150);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[149], 3);
    // Second 0 is the only entry in this range. It would be both the first entry and the excluded
    // last one, so nothing remains and the result is null with count 0.
    EXPECT_EQ(rec.GetData(2, 0, 999, count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rec.GetData(99, 0, 4000, count), nullptr);
    EXPECT_EQ(rec.WriteData(2, s, 2), 0); // read-only
    std::vector<Continuum> spans;
    rec.GetTimeContinuums(0, 100000, spans);
    // A stretch is given by the start times of its first and last second, so five seconds from 0
    // end at 4000 and not at 5000.
    EXPECT_EQ(spans, (std::vector<Continuum>{{0, 4000}}));
    int local0 = 0, local1 = 0;
    // Both ends are drawn inwards to whole seconds: 500 moves up to the entry at 1000 and 2500
    // moves down to the one at 2000.
    EXPECT_EQ(rec.GetLocalTimeByDeviceTime(500, 2500, local0, local1), 500);
    EXPECT_EQ(local0, 1000);
    EXPECT_EQ(local1, 2000);
}

// Every rate a channel head holds is written, read back and, with its head
// lost, read again at the rate the channel list keeps.
TEST_F(CKXBufferTest, EveryRateTheHeadHoldsIsReadBack) {
    std::vector<FileDataHead> heads;
    std::uint32_t code = 1;
    for (int rate : {1, 256, 4096, 4097, 8192, 50000, FileDataHead::kMaxFrequency})
        heads.push_back(MakeHead(code++, static_cast<std::uint16_t>(rate), "R" + std::to_string(rate)));
    {
        CKXBuffer rec(0, 1, 0);
        ASSERT_EQ(rec.Open(m_dir, 1, heads.data(), static_cast<unsigned>(heads.size())), 1);
        WriteSeconds(rec, heads, 0, 4);
    }
    // Hands the number of short files out through a reference because ASSERT macros need a
    // function that returns void. A failed ASSERT leaves only this lambda, and the test itself
    // goes on.
    const auto expectEveryChannel = [&](const char* how, std::size_t& shortFiles) {
        CKXBuffer rec(10, 0, 0);
        ASSERT_EQ(rec.Open(m_dir, 2, nullptr, 0), 1) << how << ": " << rec.GetErrorText();
        shortFiles = rec.GetShortFiles().size();
        for (const FileDataHead& h : heads) {
            int count = 0;
            const std::uint16_t* s = rec.GetData(h.dataID, 1000, 3000, count);
            ASSERT_NE(s, nullptr) << how << ", " << h.frequency << " Hz";
            // Four seconds were written, so 1000 to 3000 covers the seconds 1 and 2, and the count
            // is twice the rate.
            ASSERT_EQ(count, 2 * h.frequency) << how;
            EXPECT_EQ(s[0], 1) << how << ", " << h.frequency << " Hz";
            EXPECT_EQ(s[count - 1], 2) << how << ", " << h.frequency << " Hz";
        }
    };
    // Starts at a value no run can produce, so a lambda that leaves early cannot pass for one that
    // found no short files.
    std::size_t shortFiles = 99;
    expectEveryChannel("as written", shortFiles);
    EXPECT_EQ(shortFiles, 0u);
    for (std::size_t i = 1; i <= heads.size(); ++i) {
        // Opening for both input and output keeps the samples in place. Output alone would empty
        // the file, and only the head is to be overwritten with zeros.
        std::fstream f(m_dir / ("Signal" + std::to_string(i) + ".dat"),
                       std::ios::in | std::ios::out | std::ios::binary);
        f.write(std::string(FileDataHead::kSize, '\0').data(), FileDataHead::kSize);
    }
    expectEveryChannel("heads lost", shortFiles);
    EXPECT_EQ(shortFiles, heads.size()) << "each named as a head rebuilt";
}

TEST_F(CKXBufferTest, CreateRefusesAFolderThatHoldsARecording) {
    auto heads = ThreeHeads();
    fs::create_directories(m_dir);
    // The name differs in case from the files the recorder makes, yet the folder still counts as
    // holding a recording. The file must keep its size after the refused call.
    WriteChannelFile(m_dir / "signal1.DAT", heads[0], 3);
    CKXBuffer rec(10, 1, 0);
    EXPECT_EQ(rec.Open(m_dir, 1, heads.data(), 3), 0);
    EXPECT_EQ(fs::file_size(m_dir / "signal1.DAT"), 512u + 3 * 200);
}

TEST_F(CKXBufferTest, CreateFailsAndReleasesEverythingWhenTheTimeFileCannotBeMade) {
    std::vector<std::string> ops;
    // The handler refers to a local vector, so it has to be removed again before this function
    // ends. No ASSERT stands between the two SetHandler calls, as one would skip the removal.
    CFileErrorReporter::SetHandler([&](const fs::path&, const char* op, int, int) { ops.push_back(op); });
    auto heads = ThreeHeads();
    fs::create_directories(m_dir / "Signal.time"); // a folder where the file must go
    CKXBuffer rec(10, 1, 0);
    EXPECT_EQ(rec.Open(m_dir, 1, heads.data(), 3), 0);
    CFileErrorReporter::SetHandler({});
    // A failed create has to leave nothing behind: no open state, no channels, no folder name, and
    // no channel file on disk. Otherwise a second attempt would find a recording in the folder and
    // be refused.
    EXPECT_EQ(rec.IsOpen(), 0);
    EXPECT_EQ(rec.HasChannel(1), 0);
    EXPECT_TRUE(rec.GetFolder().empty());
    EXPECT_FALSE(fs::exists(m_dir / "Signal1.dat"));
    EXPECT_EQ(ops, std::vector<std::string>{"open"});
}

TEST_F(CKXBufferTest, AppendAlignsUnequalChannelsAndContinuesAfterTheShortest) {
    auto heads = ThreeHeads();
    fs::create_directories(m_dir);
    // The three channels hold 100, 101 and 99 seconds and the time file 100. The shortest, channel
    // 3, decides, so everything else is cut to 99 seconds.
    WriteChannelFile(m_dir / "Signal1.dat", heads[0], 100);
    WriteChannelFile(m_dir / "Signal2.dat", heads[1], 101, 30);
    WriteChannelFile(m_dir / "Signal3.dat", heads[2], 99);
    std::vector<std::int32_t> times(100);
    for (int i = 0; i < 100; ++i)
        times[static_cast<std::size_t>(i)] = i;
    WriteTimeFile(m_dir / "Signal.time", heads[0], times);
    WriteText(m_dir / "SignalCfg.kxft",
              ChannelList(ChannelElement(3, 10, "Signal3.dat") + ChannelElement(1, 100, "Signal1.dat") +
                          ChannelElement(2, 50, "Signal2.dat")));
    {
        CKXBuffer rec(10, 1, 0);
        ASSERT_EQ(rec.Open(m_dir, 4, heads.data(), 3), 1); // other order still matches
        EXPECT_EQ(fs::file_size(m_dir / "Signal1.dat"), 512u + 99 * 200);
        EXPECT_EQ(fs::file_size(m_dir / "Signal2.dat"), 512u + 99 * 100);
        EXPECT_EQ(fs::file_size(m_dir / "Signal.time"), 512u + 99 * 8);
        int count = 0;
        rec.GetDeviceTime(count);
        EXPECT_EQ(count, 99);
        // Second 99 takes the place right behind the cut, so each channel has 100 seconds again.
        // The read further down gets second 98 alone, closed by the new entry at 99000.
        WriteSeconds(rec, heads, 99, 1);
    }
    EXPECT_EQ(fs::file_size(m_dir / "Signal3.dat"), 512u + 100 * 20);
    CKXBuffer rec(10, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, 2, nullptr, 0), 1);
    int count = 0;
    const std::uint16_t* s = rec.GetData(1, 98000, 99000, count);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s[0], 98);
    EXPECT_EQ(count, 100);
}

TEST_F(CKXBufferTest, AppendWithAnotherFrequencyFailsWithoutTouchingTheFolder) {
    auto heads = ThreeHeads();
    {
        CKXBuffer rec(10, 1, 0);
        ASSERT_EQ(rec.Open(m_dir, 1, heads.data(), 3), 1);
        WriteSeconds(rec, heads, 0, 3);
    }
    // The channel was recorded at 50 Hz. Adding samples at 64 Hz would break the fixed number of
    // bytes per second, so the append is refused before any file is cut or extended.
    heads[1].frequency = 64;
    CKXBuffer rec(10, 1, 0);
    EXPECT_EQ(rec.Open(m_dir, 4, heads.data(), 3), 0);
    EXPECT_EQ(fs::file_size(m_dir / "Signal2.dat"), 512u + 3 * 100);
    // Three channels are stored but two heads are given. An append has to name the full set of
    // channels.
    EXPECT_EQ(rec.Open(m_dir, 4, heads.data(), 2), 0);
}

// Without a time file the index has to come from the channel files. The shortest holds 6 seconds,
// so the index runs from 0 to 5000, and the 2 missing seconds are the distance to the longest
// channel with 8.
TEST_F(CKXBufferTest, MissingTimeFileAndChannelListAreRebuiltInMemoryByAReader) {
    auto heads = ThreeHeads();
    fs::create_directories(m_dir);
    WriteChannelFile(m_dir / "Signal1.dat", heads[0], 7);
    WriteChannelFile(m_dir / "Signal2.dat", heads[1], 6);
    WriteChannelFile(m_dir / "Signal10.dat", heads[2], 8);
    // The folder's bytes are kept for comparison after the reader has closed, since opening and
    // closing are both occasions on which a file could be written.
    const auto before = FolderBytes(m_dir);
    CKXBuffer rec(10, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, 2, nullptr, 0), 1);
    EXPECT_TRUE(rec.IsTimeIndexRebuilt());
    const auto shortFiles = rec.GetShortFiles();
    ASSERT_EQ(shortFiles.size(), 1u);
    EXPECT_EQ(shortFiles[0].fileName, "Signal.time");
    EXPECT_TRUE(shortFiles[0].rebuilt);
    EXPECT_EQ(shortFiles[0].heldSeconds, 6);
    EXPECT_EQ(shortFiles[0].missingSeconds, 2);
    int count = 0;
    const int* t = rec.GetDeviceTime(count);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(t[5], 5000);
    const std::uint32_t* config = rec.GetChannelConfig(count);
    ASSERT_EQ(count, 3);
    // Folder-search order: Signal1, Signal10, Signal2.
    EXPECT_EQ(config[0] & 0xFFFF, 1u);
    // Without a list the names sort as text, so Signal10 comes before Signal2 and its code 3
    // stands second. Callers must look channels up by code and not rely on the position.
    EXPECT_EQ(config[1] & 0xFFFF, 3u);
    EXPECT_EQ(config[2] & 0xFFFF, 2u);
    rec.Close();
    EXPECT_EQ(FolderBytes(m_dir), before) << "a reader wrote into the folder it read";

    // An append is a writer: it rebuilds both files on disk.
    ASSERT_EQ(rec.Open(m_dir, 4, heads.data(), 3), 1);
    rec.Close();
    EXPECT_EQ(fs::file_size(m_dir / "Signal.time"), 512u + 6 * 8);
    EXPECT_NE(ReadText(m_dir / "SignalCfg.kxft").find("fileName=\"Signal10.dat\""), std::string::npos);
}

TEST_F(CKXBufferTest, ChannelListEntriesThatReadersIgnore) {
    auto heads = ThreeHeads();
    fs::create_directories(m_dir);
    fs::create_directories(m_root / "outside");
    // This file is a proper channel file, so entry 7 below can only be refused for its path
    // leading out of the folder, not because the file is missing or unreadable.
    WriteChannelFile(m_root / "outside" / "Signal9.dat", heads[0], 3);
    WriteChannelFile(m_dir / "Signal1.dat", heads[0], 3);
    WriteChannelFile(m_dir / "Signal2.dat", heads[1], 3);
    WriteTimeFile(m_dir / "Signal.time", heads[0], {0, 1, 2});
    // This entry lacks the zoom attribute. Together with code 0, rate 0, a relative path out of
    // the folder, an absolute path and another file ending, it makes six entries that must not
    // become channels.
    const std::string noZoom =
        "\t<channel dataID=\"5\" convertCoef=\"1\" frequency=\"100\" fileName=\"Signal1.dat\"/>\n";
    WriteText(m_dir / "SignalCfg.kxft",
              ChannelList(ChannelElement(1, 100, "Signal1.dat") + ChannelElement(0, 100, "Signal1.dat") +
                          ChannelElement(6, 0, "Signal1.dat") + noZoom +
                          ChannelElement(7, 100, "../outside/Signal9.dat") +
                          ChannelElement(8, 100, "/etc/passwd") + ChannelElement(9, 100, "Signal1.dat.bak") +
                          ChannelElement(4, 50, "Signal4.dat")));
    CKXBuffer rec(10, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, 2, nullptr, 0), 1);
    int count = 0;
    // Two channels are left, 1 and 4. An entry with a proper name is kept even if its file does
    // not exist, so the gap can be reported instead of passing unseen.
    rec.GetChannelConfig(count);
    EXPECT_EQ(count, 2);
    for (std::uint32_t refused : {0u, 5u, 6u, 7u, 8u, 9u})
        EXPECT_EQ(rec.HasChannel(refused), 0) << refused;
    // Known, but its file is missing: listed without data, and named.
    EXPECT_EQ(rec.HasChannel(4), 1);
    EXPECT_EQ(rec.GetData(4, 0, 2000, count), nullptr);
    const auto shortFiles = rec.GetShortFiles();
    ASSERT_EQ(shortFiles.size(), 1u);
    EXPECT_EQ(CKXBuffer::DescribeShortFile(shortFiles[0]),
              "Signal4.dat (channel 4) is missing; none of it is read as signal");
    // A missing file of one channel must not keep the others from being read.
    EXPECT_NE(rec.GetData(1, 0, 2000, count), nullptr);
}

TEST_F(CKXBufferTest, OldLayoutOpensReadOnly) {
    auto heads = ThreeHeads();
    fs::create_directories(m_dir);
    FileDataHead old = heads[0];
    old.frequency = 0; // not relied on
    WriteChannelFile(m_dir / "Signal1.dat", heads[0], 10);
    { // overwrite the head with the unreliable frequency
        // Opened for input and output so that the ten seconds of samples behind the head survive
        // the overwriting.
        std::fstream f(m_dir / "Signal1.dat", std::ios::in | std::ios::out | std::ios::binary);
        auto raw = Encoded(old);
        f.write(reinterpret_cast<const char*>(raw.data()), 512);
    }
    {
        std::ofstream out(m_dir / "Signal.time", std::ios::binary);
        auto raw = Encoded(heads[0]);
        out.write(reinterpret_cast<const char*>(raw.data()), 512);
        const unsigned char date[8] = {0xE8, 0x07, 3, 1, 22, 0, 0, 0}; // 2024-03-01 22:00:00
        out.write(reinterpret_cast<const char*>(date), 8);
        // The date and these zeros make 80 bytes, room for ten entries of 8 bytes. The zeros carry
        // no times, yet the index must rise by 1000 for each of the ten seconds.
        out.write(std::string(72, '\0').data(), 72);
    }
    WriteText(m_dir / "SignalCfg.xml", ChannelList(ChannelElement(1, 100, "Signal1.dat")));
    CKXBuffer rec(10, 1, 0);
    // A folder in this layout cannot be continued; only the reading mode opens it.
    EXPECT_EQ(rec.Open(m_dir, 4, heads.data(), 1), 0);
    ASSERT_EQ(rec.Open(m_dir, 2, nullptr, 0), 1);
    int count = 0;
    const int* t = rec.GetDeviceTime(count);
    ASSERT_EQ(count, 10);
    EXPECT_EQ(t[9], 9000);
    // Times are day numbers with the time of day as fraction: 45352 is 1 March 2024 counted from
    // 30 December 1899, and 22:00 adds 22/24. The tolerance of 1e-9 days is under a tenth of a
    // millisecond.
    EXPECT_NEAR(rec.GetDeviceStartTime(), 45352.0 + 22.0 / 24.0, 1e-9);
    // The head on disk says 0, so the 100 has to come from the channel list. Without it the number
    // of samples per second would be unknown.
    EXPECT_EQ(rec.GetChannelFileHead(1)->frequency, 100);
    const std::uint16_t* s = rec.GetData(1, 2000, 4000, count);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(count, 200);
    EXPECT_EQ(s[0], 2);
}

TEST_F(CKXBufferTest, FilesWithoutTheMagicAreNotRecordingFiles) {
    auto heads = ThreeHeads();
    fs::create_directories(m_dir);
    FileDataHead bad = heads[0];
    // The rest of the head and the data stay proper, so the wrong magic alone makes Open fail. A
    // refused folder must not receive a rebuilt time file either.
    bad.magic = 0x12345678;
    WriteChannelFile(m_dir / "Signal1.dat", bad, 5);
    CKXBuffer rec(10, 1, 0);
    EXPECT_EQ(rec.Open(m_dir, 2, nullptr, 0), 0);
    EXPECT_FALSE(fs::exists(m_dir / "Signal.time"));
}

TEST_F(CKXBufferTest, ShortTimeFileFailsAndBareHeadOpensEmpty) {
    auto heads = ThreeHeads();
    fs::create_directories(m_dir);
    WriteChannelFile(m_dir / "Signal1.dat", heads[0], 0);
    WriteText(m_dir / "SignalCfg.kxft", ChannelList(ChannelElement(1, 100, "Signal1.dat")));
    WriteTimeFile(m_dir / "Signal.time", heads[0], {});
    CKXBuffer rec(10, 1, 0);
    // Heads without any samples are a proper, empty recording: it opens, has no index, and ends at
    // the moment it starts.
    ASSERT_EQ(rec.Open(m_dir, 2, nullptr, 0), 1);
    int count = 0;
    EXPECT_EQ(rec.GetDeviceTime(count), nullptr);
    EXPECT_EQ(rec.GetDeviceEndTime(), rec.GetDeviceStartTime());
    rec.Close();
    // 100 bytes cannot hold the 512-byte head. Such a time file makes Open fail, whereas an absent
    // one is rebuilt.
    fs::resize_file(m_dir / "Signal.time", 100);
    EXPECT_EQ(rec.Open(m_dir, 2, nullptr, 0), 0);
}

// deviceSeconds goes in through WriteTime, indexMs is the index expected from it, and continuums
// lists the gap-free stretches as the first and last entry of each.
struct GapCase {
    const char* name;
    std::vector<std::int32_t> deviceSeconds; // as stored, in ms / 1000 granularity of the case
    std::vector<std::int32_t> indexMs;
    std::vector<Continuum> continuums;
};

class TimeIndexTest : public TempFolderTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(TimeIndexTest, BuildsRisingIndexAndContinuums) {
    const GapCase& c = GetParam();
    auto heads = ThreeHeads();
    CKXBuffer rec(10, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, 1, heads.data(), 1), 1);
    // Written through the record form the stored device parts are whole seconds,
    // so the cases that need sub-second steps patch the index in the file.
    for (std::int32_t s : c.deviceSeconds)
        rec.WriteTime(static_cast<std::int64_t>(s));
    // The stretches are worked out here and not in WriteTime, so this call has to come before
    // GetTimeContinuums.
    rec.UpdateTimeContinuum();
    int count = 0;
    const int* t = rec.GetDeviceTime(count);
    ASSERT_EQ(count, static_cast<int>(c.indexMs.size()));
    EXPECT_EQ(std::vector<int>(t, t + count), c.indexMs);
    std::vector<Continuum> spans;
    rec.GetTimeContinuums(INT32_MIN, INT32_MAX, spans);
    EXPECT_EQ(spans, c.continuums);
}

// The index has to rise even if the device clock falls back: after 5000 a stored second 4 becomes
// 6000, one second on. Such a step does not split a stretch, while the jump from 2000 to 10000
// does. A single entry spans no time and so gives no stretch.
INSTANTIATE_TEST_SUITE_P(
    Gaps, TimeIndexTest,
    ::testing::Values(
        GapCase{"GapSplits", {0, 1, 2, 10, 11}, {0, 1000, 2000, 10000, 11000}, {{0, 2000}, {10000, 11000}}},
        GapCase{"BackwardsAfterGap", {0, 1, 5, 4}, {0, 1000, 5000, 6000}, {{0, 1000}, {5000, 6000}}},
        GapCase{"JumpBackIsNoGap", {5, 0}, {5000, 6000}, {{5000, 6000}}},
        GapCase{"OneSecondHasNone", {3}, {3000}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CKXBufferTest, FilledSecondsAreMarkedBesideTheIndexAndBreakTheStretches) {
    auto heads = ThreeHeads();
    {
        CKXBuffer rec(10, 1, 0);
        ASSERT_EQ(rec.Open(m_dir, 1, heads.data(), 1), 1);
        for (int s = 0; s <= 20; ++s)
            rec.WriteTime(s, s * 1000LL);
        // Marks take the first second and the number of seconds, so these cover 6 to 8 and 19 to
        // 20. They have to be on disk when the writer is gone, as the reader below gets them from
        // the folder.
        EXPECT_EQ(rec.MarkFilled(6, 3), 1);
        EXPECT_EQ(rec.MarkFilled(19, 2), 1);
        EXPECT_EQ(rec.MarkFilled(3, 0), 0) << "no seconds, no mark";
    }
    CKXBuffer rec(10, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeRead, nullptr, 0), 1) << rec.GetErrorText();
    EXPECT_EQ(rec.GetFilledStretches(), (std::vector<CKXBuffer::FilledStretch>{{6, 3}, {19, 2}}));
    EXPECT_EQ(rec.MarkFilled(1, 1), 0) << "a reader never writes";
    rec.UpdateTimeContinuum();
    std::vector<Continuum> spans;
    rec.GetTimeContinuums(INT32_MIN, INT32_MAX, spans);
    // The index itself has no gap from 0 to 20000. The marks alone end the first stretch at 5000,
    // start the next at 9000 and end it at 18000.
    EXPECT_EQ(spans, (std::vector<Continuum>{{0, 5000}, {9000, 18000}}))
        << "seconds 6 to 8 and 19 to 20 are no data";
}

TEST_F(CKXBufferTest, IncrementalContinuumsFollowTheRecording) {
    auto heads = ThreeHeads();
    CKXBuffer rec(10, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, 1, heads.data(), 1), 1);
    for (int s : {0, 1, 2})
        rec.WriteTime(s, 0);
    rec.UpdateTimeContinuum();
    // Second 3 follows the last one of the first update, so the existing stretch must grow to 4000
    // instead of a new one starting at 3000. The jump from 4 to 9 then opens the second stretch.
    for (int s : {3, 4, 9, 10})
        rec.WriteTime(s, 0);
    rec.UpdateTimeContinuum();
    std::vector<Continuum> spans;
    rec.GetTimeContinuums(0, 100000, spans);
    EXPECT_EQ(spans, (std::vector<Continuum>{{0, 4000}, {9000, 10000}}));
    spans.clear();
    // The last second of the first stretch runs from 4000 up to 5000, and the range ends where the
    // next stretch begins. Touching at either edge is no overlap, so the result is empty.
    rec.GetTimeContinuums(5000, 9000, spans);
    EXPECT_TRUE(spans.empty());
    spans.clear();
    rec.GetTimeContinuums(4500, 5000, spans);
    EXPECT_EQ(spans, (std::vector<Continuum>{{0, 4000}})) << "a stretch holds its last second";
}

// A range read up to the last second before a gap, and the recording's last
// second: GetData stops before its last index entry, GetSecondsIn does not.
TEST_F(CKXBufferTest, SecondsInARangeReachTheLastSecondBeforeAGapAndTheRecordingsLast) {
    auto heads = ThreeHeads();
    {
        CKXBuffer rec(10, 1, 0);
        ASSERT_EQ(rec.Open(m_dir, 1, heads.data(), 3), 1);
        WriteSeconds(rec, heads, 0, 5);
        WriteSeconds(rec, heads, 9, 3);
    }
    CKXBuffer rec(30, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeRead, nullptr, 0), 1);
    // The two lists differ where the last entry in the range belongs to the data asked for. For
    // 2000 to 6000 that entry is second 4: GetSecondsIn returns it, GetData stops before it.
    struct Range {
        int from;
        int to;
        std::vector<std::uint16_t> seconds; // the stored seconds read
        std::vector<std::uint16_t> byGetData;
    };
    // With 9000 as the end, second 9 is the closing entry for GetData, so both calls return 2, 3
    // and 4. The last range holds a single second, which leaves GetData with nothing.
    for (const Range& r : {Range{2000, 6000, {2, 3, 4}, {2, 3}}, Range{2000, 9000, {2, 3, 4}, {2, 3, 4}},
                           Range{2000, 10000, {2, 3, 4, 9}, {2, 3, 4, 9}}, Range{9500, 20000, {10, 11}, {10}},
                           Range{11000, 11001, {11}, {}}}) {
        for (const bool through : {true, false}) {
            int count = 0;
            const std::uint16_t* samples =
                through ? rec.GetSecondsIn(3, r.from, r.to, count) : rec.GetData(3, r.from, r.to, count);
            std::vector<std::uint16_t> read;
            // Channel 3 has 10 samples a second, so a step of 10 picks one value from each second.
            // A null result leaves the list empty.
            for (int i = 0; samples != nullptr && i < count; i += 10)
                read.push_back(samples[i]);
            EXPECT_EQ(read, through ? r.seconds : r.byGetData)
                << (through ? "GetSecondsIn " : "GetData ") << r.from << " to " << r.to;
        }
    }
}

TEST_F(CKXBufferTest, RememberedRangeIsForgottenWhenTheIndexChanges) {
    std::vector<FileDataHead> heads{MakeHead(1, 100)};
    CKXBuffer rec(10, 1, 1);
    ASSERT_EQ(rec.Open(m_dir, 1, heads.data(), 1), 1);
    WriteSeconds(rec, heads, 0, 1);
    int count = 0;
    // With one entry in the index there is no closing entry yet, so the range is empty. The same
    // range is asked again below, and the answer has to follow the longer index, not the
    // remembered result.
    EXPECT_EQ(rec.GetData(1, 0, 5000, count), nullptr);
    WriteSeconds(rec, heads, 1, 5);
    EXPECT_NE(rec.GetData(1, 0, 5000, count), nullptr);
    // The index now runs from 0 to 5000. Entry 5000 closes the range, so the seconds 0 to 4 give
    // 500 samples.
    EXPECT_EQ(count, 500);
}

TEST_F(CKXBufferTest, InMemoryAlignCutsChannelsAndTime) {
    auto heads = ThreeHeads();
    CKXBuffer rec(20, 4, 1);
    ASSERT_EQ(rec.Open(m_dir, 1, heads.data(), 3), 1);
    WriteSeconds(rec, heads, 0, 9);
    std::vector<unsigned char> second(200, 0);
    // Channels 1 and 2 get a tenth second, channel 3 does not, and the index gets two more
    // entries. Align has to go back to the 9 seconds that all of them share.
    rec.WriteData(1, second.data(), 200);
    rec.WriteData(2, second.data(), 100);
    rec.WriteTime(9, 9000);
    rec.WriteTime(10, 10000);
    EXPECT_EQ(rec.Align(), 9);
    int count = 0;
    rec.GetDeviceTime(count);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(rec.GetChannelByID(1)->GetLength(), 512 + 9 * 200);
    rec.Close();
    // The files are measured after Close, when the cut lengths have reached the disk and no byte
    // is left in a write buffer.
    EXPECT_EQ(fs::file_size(m_dir / "Signal.time"), 512u + 9 * 8);
    EXPECT_EQ(fs::file_size(m_dir / "Signal2.dat"), 512u + 9 * 100);
}

TEST_F(CKXBufferTest, WriteTimeWithoutWriteBufferTimeStoresNothing) {
    auto heads = ThreeHeads();
    // The second argument, the write buffer time, is 0. In that state WriteTime drops its entry
    // without a report, so the index stays empty.
    CKXBuffer rec(10, 0, 0);
    ASSERT_EQ(rec.Open(m_dir, 1, heads.data(), 1), 1);
    rec.WriteTime(0, 0);
    int count = 0;
    EXPECT_EQ(rec.GetDeviceTime(count), nullptr);
}

TEST_F(CKXBufferTest, CardRecordingHasNoLocalTimeMapping) {
    auto heads = ThreeHeads();
    // The kind of time is set in the first head before the recording is created. With this kind
    // the mapping is refused with -1, although the index does hold an entry.
    heads[0].timeKind = 2;
    CKXBuffer rec(10, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, 1, heads.data(), 1), 1);
    rec.WriteTime(0, 0);
    int a = 0, b = 0;
    EXPECT_EQ(rec.GetLocalTimeByDeviceTime(0, 1000, a, b), -1);
}

TEST_F(CKXBufferTest, AddChannelSizesBuffersAndReplacesTheOldChannel) {
    CKXBuffer acquisition(1806, 32, 1);
    // The second argument is the channel's bytes per second. Both buffers are that rate times the
    // seconds given to the constructor: 1806 * 1000 for the cache and 32 * 1000 for the write
    // buffer.
    auto* ch = acquisition.AddChannel(7, 1000);
    EXPECT_EQ(ch->GetReadCacheSize(), 1806000);
    EXPECT_EQ(ch->GetWriteBufferSize(), 32000) << "exactly the write-buffer time, not rounded up";
    EXPECT_EQ(ch->GetTailBytes(), 0);
    CKXBuffer review(3602, 1, 0);
    ch = review.AddChannel(7, 1000);
    EXPECT_EQ(ch->GetReadCacheSize(), 3602000);
    EXPECT_EQ(ch->GetWriteBufferSize(), 1000);
    CKXBuffer exact(0, 1, 0);
    EXPECT_EQ(exact.AddChannel(1, 32768)->GetWriteBufferSize(), 32768);
    // A product of 0 is raised to 1, so a channel never ends up with a buffer of no size, whether
    // the rate or the buffer time is 0.
    EXPECT_EQ(exact.AddChannel(1, 0)->GetWriteBufferSize(), 1);
    EXPECT_EQ(exact.AddChannel(1, 0)->GetReadCacheSize(), 1);

    auto heads = ThreeHeads();
    CKXBuffer rec(10, 8, 0);
    ASSERT_EQ(rec.Open(m_dir, 1, heads.data(), 1), 1);
    std::vector<unsigned char> second(200, 1);
    // The write buffer holds 8 seconds, or 1600 bytes, so these 200 bytes are still pending when
    // the channel is replaced. The size of 712 below is the head plus these bytes.
    ASSERT_EQ(rec.WriteData(1, second.data(), 200), 1);
    rec.AddChannel(1, 200); // the old channel writes its pending bytes as it goes
    EXPECT_EQ(fs::file_size(m_dir / "Signal1.dat"), 712u);
    EXPECT_EQ(rec.WriteData(1, second.data(), 200), 0); // the new one has no file open
}

// A channel whose writer's filters moved its samples is read at the times
// they were taken: sample g of a read is stored sample g - shift of the same
// gap-free stretch, that stretch's first or last sample where g - shift
// leaves it; the file's edges count as stretch edges, unshifted channels are
// read as stored.
struct ShiftedReadCase {
    const char* name;
    int startMs;
    int endMs;
};

class ShiftedReadTest : public TempFolderTest, public ::testing::WithParamInterface<ShiftedReadCase> {
protected:
    static constexpr int kRate = 10;
    // Stored seconds 0-3 and 10-12 (a hole between), samples numbered through the file.
    static inline const std::vector<int> kSeconds{0, 1, 2, 3, 10, 11, 12};
    // Channel code n uses entry n - 1: no shift, a shift each way within a second, and one of a
    // whole second, which moves all samples of a second into the next.
    static constexpr int kShifts[] = {0, 3, -4, kRate};

    void SetUp() override {
        // The base class has to run first, because m_dir is used below.
        TempFolderTest::SetUp();
        std::vector<FileDataHead> heads;
        for (std::uint32_t code = 1; code <= std::size(kShifts); ++code) {
            heads.push_back(MakeHead(code, kRate));
            // Channel 1 gets no statement of a shift at all, and the test still expects 0 for it
            // when it asks.
            if (kShifts[code - 1] != 0)
                heads.back().StateSampleShift(kShifts[code - 1]);
        }
        CKXBuffer rec(20, 1, 0);
        ASSERT_EQ(rec.Open(m_dir, 1, heads.data(), static_cast<unsigned>(heads.size())), 1);
        // The numbering runs on from second to second, 0 to 69, also across the hole. A stored
        // value therefore equals its place in the file, which is what Expected calculates with.
        // All channels store the same numbers.
        std::uint16_t next = 0;
        for (int second : kSeconds) {
            rec.WriteTime(second, second * 1000LL);
            std::vector<std::uint16_t> samples(kRate);
            for (auto& v : samples)
                v = next++;
            for (const auto& h : heads)
                ASSERT_EQ(rec.WriteData(h.dataID, samples.data(), 2 * kRate), 1);
        }
    }

    // What the read must give, from the stored numbering alone.
    static std::vector<std::uint16_t> Expected(int shift, int startMs, int endMs) {
        // The stored seconds GetData covers: from the first at or after
        // startMs up to, not including, the last at or before endMs.
        std::vector<int> stored;
        // For 2000 to 12000, first becomes 2 and last becomes 6. The half-open loop then takes the
        // positions 2 to 5, which are the seconds 2, 3, 10 and 11.
        const auto n = static_cast<int>(kSeconds.size());
        int first = 0;
        while (first < n && kSeconds[static_cast<std::size_t>(first)] * 1000 < startMs)
            ++first;
        int last = n - 1;
        while (last >= 0 && kSeconds[static_cast<std::size_t>(last)] * 1000 > endMs)
            --last;
        for (int position = first; position < last; ++position)
            stored.push_back(position);
        std::vector<std::uint16_t> out;
        for (int position : stored) {
            // The stretch of this position: positions 0-3 or 4-6.
            const int first = position < 4 ? 0 : 4;
            const int last = position < 4 ? 3 : 6;
            for (int i = 0; i < kRate; ++i) {
                // With shift 3 the first sample of position 4 is 40 - 3 = 37. That lies before the
                // hole, so it is held at 40, the first of its stretch. With shift -4 the last
                // sample of position 3 is 39 + 4 = 43 and is held at 39.
                const int g = position * kRate + i - shift;
                out.push_back(
                    static_cast<std::uint16_t>(std::clamp(g, first * kRate, (last + 1) * kRate - 1)));
            }
        }
        return out;
    }
};

// Reads the folder made in SetUp through a fresh object, so the shifts have to come from the
// files. Each channel is compared with the same range worked out by Expected for its own shift.
TEST_P(ShiftedReadTest, SamplesComeAtTheTimesTheyWereTaken) {
    const ShiftedReadCase& c = GetParam();
    CKXBuffer rec(20, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeRead, nullptr, 0), 1) << rec.GetErrorText();
    for (std::uint32_t code = 1; code <= std::size(kShifts); ++code) {
        const int shift = kShifts[code - 1];
        EXPECT_EQ(rec.GetChannelSampleShift(code), shift);
        int count = 0;
        const std::uint16_t* got = rec.GetData(code, c.startMs, c.endMs, count);
        const std::vector<std::uint16_t> want = Expected(shift, c.startMs, c.endMs);
        ASSERT_EQ(count, static_cast<int>(want.size())) << "shift " << shift;
        if (want.empty())
            continue;
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::vector<std::uint16_t>(got, got + count), want) << "shift " << shift;
    }
}

// The cases place the edges of the range differently: inside a stretch, where shifted samples
// exist on both sides, at the start of the file, across the hole, at the start of the second
// stretch, and past the last entry. The final case still stops before second 12, the closing
// entry.
INSTANTIATE_TEST_SUITE_P(Reads, ShiftedReadTest,
                         ::testing::Values(ShiftedReadCase{"InsideAStretch", 1000, 3000},
                                           ShiftedReadCase{"FromTheFirstSample", 0, 2000},
                                           ShiftedReadCase{"AcrossTheHole", 2000, 12000},
                                           ShiftedReadCase{"TheLastStretch", 10000, 12000},
                                           ShiftedReadCase{"TheWholeRecording", 0, 13000}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
