// Damaged recording folders: each gives a clear error or a consistent folder,
// and never fewer seconds of channel data than it held.

#include "buffer/CKXBuffer.h"
#include "buffer/tests/DamagedFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using QEL::VY7::Buffer::CKXBuffer;
using namespace BufferTest;

namespace {

// What a case expects of Repair once the first open was refused: no call at all, a success after
// which the same open works, or a refusal that leaves the folder as it was.
enum class Repair { kNotTried, kOpens, kRefused };

struct FaultCase {
    const char* name;
    // Runs before the folder is opened. It may damage files, or change the heads in Heads(), which
    // are what the test hands to Open in create and append mode.
    std::function<void(DamagedFolder&)> damage;
    unsigned mode;
    CKXBuffer::Error error; // of the first open; kErrorNone when it opens
    Repair repair;          // after a refused open
    // The same damage can give different numbers by mode: a time file cut to 4 records reads as 4
    // seconds, while an append first continues it to 10.
    int indexedSeconds;     // once open
    // Runs straight after the successful open, before an append case adds its own seconds, so it
    // sees the folder just as Open left it.
    std::function<void(CKXBuffer&, DamagedFolder&)> check = nullptr;
    const char* says = ""; // in the error text of a refused open
};

// GoogleTest finds this overload by argument lookup and uses it to print a parameter; without it a
// failing case would be shown as a dump of the struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr unsigned kCreate = CKXBuffer::kModeCreate;
constexpr unsigned kRead = CKXBuffer::kModeRead;
constexpr unsigned kAppend = CKXBuffer::kModeAppend;
// The shift is done in uintmax_t because 2 << 30 does not fit a 32-bit int.
constexpr std::uintmax_t kTwoGigabytes = std::uintmax_t{2} << 30;

// One second of a channel in file form: `rate` samples of the same value, two bytes each, low byte
// first. Rate 10 and value 110 give the bytes 6E 00 ten times over.
std::vector<unsigned char> Second(int rate, int value) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < rate; ++i) {
        bytes.push_back(static_cast<unsigned char>(value & 0xFF));
        bytes.push_back(static_cast<unsigned char>(value >> 8));
    }
    return bytes;
}

// Every channel delivers `value` for the second starting at `second`.
void ExpectSecond(CKXBuffer& rec, const std::vector<FileDataHead>& heads, int second, int value) {
    for (const auto& h : heads) {
        int count = 0;
        // The range is in milliseconds and half open, so second 3 is 3000 to 4000 and has to yield
        // exactly one second's worth of samples.
        const std::uint16_t* s = rec.GetData(h.dataID, second * 1000, (second + 1) * 1000, count);
        ASSERT_NE(s, nullptr) << "channel " << h.dataID << " second " << second;
        ASSERT_EQ(count, h.frequency);
        // Each second was written with a value of its own, so comparing the first and last sample
        // is enough to notice data that slipped into a neighbouring second.
        EXPECT_EQ(s[0], value) << "channel " << h.dataID << " second " << second;
        EXPECT_EQ(s[count - 1], value) << "channel " << h.dataID << " second " << second;
    }
}

// The temporary folder fixture is already a test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second test base.
class FolderFaultTest : public TempFolderTest, public ::testing::WithParamInterface<FaultCase> {};

// Runs each case through one sequence: damage the folder, note what it still holds, open it,
// repair and reopen it if the case says so, then check the result. Append cases also write two
// seconds and read them back. Whatever path was taken, the channel files must end with no fewer
// whole seconds than they had after the damage.
TEST_P(FolderFaultTest, GivesAClearErrorOrAConsistentFolderAndKeepsEveryRecordedSecond) {
    const FaultCase& c = GetParam();
    DamagedFolder folder(m_dir, m_root / "outside");
    c.damage(folder);
    // Has to come after the damage, since some cases change a channel code in these heads to see
    // Open refuse it.
    std::vector<FileDataHead> heads = folder.Heads();
    // Both baselines describe the folder as damaged, not as first written: seconds that the damage
    // itself removed are not asked for at the end.
    const auto secondsBefore = folder.WholeSeconds();
    const auto contentsBefore = folder.Contents();
    // A reader is given no heads, so it has to learn the channels from the folder. Create and
    // append are told which channels the caller wants.
    const FileDataHead* given = c.mode == kRead ? nullptr : heads.data();
    const unsigned count = c.mode == kRead ? 0 : static_cast<unsigned>(heads.size());

    CKXBuffer rec(20, 1, 0);
    int opened = rec.Open(m_dir, c.mode, given, count);
    if (c.error != CKXBuffer::kErrorNone) {
        ASSERT_EQ(opened, 0);
        EXPECT_EQ(rec.GetError(), c.error) << rec.GetErrorText();
        EXPECT_FALSE(rec.GetErrorText().empty());
        EXPECT_NE(rec.GetErrorText().find(c.says), std::string::npos) << rec.GetErrorText();
        EXPECT_EQ(folder.Contents(), contentsBefore) << "a refused open changed files";
        if (c.repair == Repair::kNotTried)
            return;
        // Uses the object whose Open has just failed, so a refused open must leave it fit for
        // Repair and for another Open.
        const int repaired = rec.Repair(m_dir);
        EXPECT_FALSE(repaired == 0 && rec.GetErrorText().empty());
        if (c.repair == Repair::kRefused) {
            EXPECT_EQ(repaired, 0);
            EXPECT_EQ(folder.Contents(), contentsBefore) << "a refused repair changed files";
            return;
        }
        ASSERT_EQ(repaired, 1) << rec.GetErrorText();
        // The second attempt has the arguments of the first, and from here a repaired folder
        // passes through the same checks as one that opened at once.
        opened = rec.Open(m_dir, c.mode, given, count);
    }
    ASSERT_EQ(opened, 1) << rec.GetErrorText();
    int indexed = 0;
    rec.GetDeviceTime(indexed);
    EXPECT_EQ(indexed, c.indexedSeconds);
    if (c.check)
        c.check(rec, folder);

    if (c.mode == kAppend) {
        // Channels and time index have one length, and new seconds follow it.
        for (const auto& h : heads)
            EXPECT_EQ((rec.GetChannelByID(h.dataID)->GetLength() - 512) / (h.frequency * 2), indexed)
                << h.dataID;
        // Two seconds are written because a range reads only up to the start of the last indexed
        // second. After 10 old seconds these are 10 and 11 with values 110 and 111; second 10 can
        // then be read back, while second 11 only closes it.
        for (int s = indexed; s < indexed + 2; ++s) {
            rec.WriteTime(s, s * 1000);
            for (const auto& h : heads) {
                auto bytes = Second(h.frequency, 100 + s);
                ASSERT_EQ(rec.WriteData(h.dataID, bytes.data(), static_cast<int>(bytes.size())), 1);
            }
        }
        // Closing and opening for reading makes the checks below look at what reached the files,
        // not at what the writer still had in memory.
        rec.Close();
        ASSERT_EQ(rec.Open(m_dir, kRead, nullptr, 0), 1) << rec.GetErrorText();
        rec.GetDeviceTime(indexed);
        EXPECT_EQ(indexed, c.indexedSeconds + 2);
        // The folder's original second s holds the value s. Reading the first old second, the last
        // old one and the first new one shows that nothing moved and that the append begins right
        // at the join.
        ExpectSecond(rec, heads, 0, 0);
        ExpectSecond(rec, heads, c.indexedSeconds - 1, c.indexedSeconds - 1);
        ExpectSecond(rec, heads, c.indexedSeconds, 100 + c.indexedSeconds);
    }
    rec.Close();
    // Only cases that opened at the first attempt are compared, because a repair is allowed to
    // change files.
    if (c.mode == kRead && c.error == CKXBuffer::kErrorNone) {
        EXPECT_EQ(folder.Contents(), contentsBefore) << "a reader changed files";
    }
    const auto secondsAfter = folder.WholeSeconds();
    // Each channel file known before must still be there. The comparison is "at least" because an
    // append adds seconds of its own.
    for (const auto& [channel, seconds] : secondsBefore) {
        ASSERT_EQ(secondsAfter.count(channel), 1u);
        EXPECT_GE(secondsAfter.at(channel), seconds) << "channel file " << channel << " lost seconds";
    }
}

// Compares the reports in order, field by field, apart from the sixth member, which the expected
// entries leave at its default. The time file is reported with channel code 0.
void ExpectShortFiles(const CKXBuffer& rec, const std::vector<CKXBuffer::ShortFile>& expected) {
    const auto found = rec.GetShortFiles();
    // Stops the helper when the sizes differ, since the loop indexes both lists by the same
    // position.
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].fileName, expected[i].fileName);
        EXPECT_EQ(found[i].dataID, expected[i].dataID);
        EXPECT_EQ(found[i].heldSeconds, expected[i].heldSeconds);
        EXPECT_EQ(found[i].missingSeconds, expected[i].missingSeconds);
        EXPECT_EQ(found[i].rebuilt, expected[i].rebuilt);
    }
}

// A channel without usable data stays listed: HasChannel still says 1, and only GetData shows the
// loss by returning null.
void NoChannelData(CKXBuffer& rec, std::uint32_t code) {
    int count = 0;
    EXPECT_EQ(rec.HasChannel(code), 1);
    EXPECT_EQ(rec.GetData(code, 0, 5000, count), nullptr);
}

// Channel file i (code i) is refused: no head, no data, and the one short
// file named holds the file's name and why; the other channels read.
void ExpectRefused(CKXBuffer& rec, DamagedFolder& f, int i, const std::string& why) {
    const auto code = static_cast<std::uint32_t>(i);
    NoChannelData(rec, code);
    EXPECT_EQ(rec.GetChannelFileHead(code), nullptr);
    int count = 0;
    const std::uint32_t* config = rec.GetChannelConfig(count);
    ASSERT_EQ(count, 3) << "the channel stays listed";
    // An entry packs the rate into the upper 16 bits and the channel code into the lower 16.
    // Channel 3 at 10 Hz is (10 << 16) | 3 = 655363. The rate has to be the list's even when the
    // file's head claims another.
    EXPECT_EQ(config[i - 1],
              (static_cast<std::uint32_t>(f.Heads()[static_cast<std::size_t>(i - 1)].frequency) << 16) | code)
        << "with the list's rate";
    const auto shortFiles = rec.GetShortFiles();
    ASSERT_EQ(shortFiles.size(), 1u);
    EXPECT_EQ(shortFiles[0].dataID, code);
    // The file may be full of bytes, but without an accepted head none of them count as seconds of
    // signal.
    EXPECT_EQ(shortFiles[0].heldSeconds, 0);
    const std::string text = CKXBuffer::DescribeShortFile(shortFiles[0]);
    EXPECT_NE(text.find(DamagedFolder::ChannelName(i)), std::string::npos) << text;
    EXPECT_NE(text.find(why), std::string::npos) << text;
    // One refused file must not cost the others anything, so each remaining channel is asked for
    // its first five seconds.
    for (const auto& h : f.Heads()) {
        if (h.dataID != code) {
            EXPECT_NE(rec.GetData(h.dataID, 0, 5000, count), nullptr) << h.dataID;
        }
    }
}

// Channel file i lost its head to a crash (all zero bytes): its head is the
// channel list's channel (code, rate, coefficient, zoom, name) of the
// recording's device, each of its seconds reads as written, and one short
// file names it as rebuilt.
void ExpectHeadRebuiltFromList(CKXBuffer& rec, DamagedFolder& f, int i) {
    // The expectation comes from the heads the folder was built with. Zeroing the head in the file
    // does not touch them.
    const FileDataHead& written = f.Heads()[static_cast<std::size_t>(i - 1)];
    const FileDataHead* head = rec.GetChannelFileHead(written.dataID);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->magic, FileDataHead::kMagic);
    EXPECT_EQ(head->dataID, written.dataID);
    EXPECT_EQ(head->frequency, written.frequency);
    EXPECT_EQ(head->bytesPerSample, 2);
    EXPECT_EQ(head->convertCoef, written.convertCoef);
    EXPECT_EQ(head->zoom, written.zoom);
    EXPECT_EQ(head->GetLabel(), written.GetLabel());
    // The case that zeroes all three channel heads expects the device as well, and then the time
    // file's head is the only one left to take it from.
    EXPECT_EQ(head->deviceType, DamagedFolder::kDeviceType) << "the device of the recording's other heads";
    EXPECT_EQ(head->timeKind, written.timeKind);
    // A range reads up to the start of its last indexed second.
    for (int s = 0; s + 1 < DamagedFolder::kSeconds; ++s) {
        int count = 0;
        const std::uint16_t* samples = rec.GetData(written.dataID, s * 1000, (s + 1) * 1000, count);
        ASSERT_EQ(count, written.frequency) << "second " << s;
        // Looks at each sample, not just the ends: a head rebuilt with a wrong rate would split
        // the seconds elsewhere and mix the values of two of them.
        EXPECT_TRUE(std::all_of(samples, samples + count, [s](std::uint16_t v) { return v == s; }))
            << "second " << s;
    }
    const auto shortFiles = rec.GetShortFiles();
    // Searched by channel code instead of position, because several files can be reported at once,
    // as when all three heads are lost.
    const auto named =
        std::find_if(shortFiles.begin(), shortFiles.end(),
                     [&](const CKXBuffer::ShortFile& file) { return file.dataID == written.dataID; });
    ASSERT_NE(named, shortFiles.end());
    EXPECT_TRUE(named->rebuilt);
    // Losing the head costs no samples, so the report counts the full recording as held and
    // nothing as missing; only the rebuilt flag and the text tell of the loss.
    EXPECT_EQ(named->heldSeconds, DamagedFolder::kSeconds);
    EXPECT_EQ(named->missingSeconds, 0);
    const std::string text = CKXBuffer::DescribeShortFile(*named);
    EXPECT_NE(text.find(DamagedFolder::ChannelName(i) + " (channel " + std::to_string(i) + ") lost its head"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("rebuilt from the channel list"), std::string::npos) << text;
}

// The sizes in the cases follow from the file layout. Each file starts with a 512-byte head; the
// time file then has 8 bytes per second, a channel file two bytes per sample. The untouched
// recording has three channels and 10 seconds, so a full time file is 512 + 10 * 8 = 592 bytes.
// The seconds expected after an open are counted against these 10.
INSTANTIATE_TEST_SUITE_P(DamagedFolders, FolderFaultTest,
                         ::
                             testing::Values(FaultCase{"MissingListAndUnreadableHeadsRefuseAppend",
                                                       [](DamagedFolder& f) {
                                                           // With the list gone and the heads of all channel
                                                           // files and the time file zeroed, nothing is left to
                                                           // say which channels exist. Append and Repair both
                                                           // have to refuse instead of making up a list. The
                                                           // cases that lose only the list show that the heads
                                                           // are enough to rebuild it.
                                                           f.RemoveChannelList();
                                                           for (int i = 1; i <= 3; ++i)
                                                               f.ZeroHead(f.Channel(i));
                                                           f.ZeroHead(f.Time());
                                                       },
                                                       kAppend, CKXBuffer::kErrorChannelList,
                                                       Repair::kRefused, 0},
                                             FaultCase{"CreateNeverTruncatesARecording",
                                                       [](DamagedFolder& f) { f.RemoveChannelList(); },
                                                       kCreate, CKXBuffer::kErrorRecordingExists,
                                                       Repair::kNotTried, 0},
                                             FaultCase{"MissingListIsRebuiltBeforeAppend",
                                                       [](DamagedFolder& f) { f.RemoveChannelList(); },
                                                       kAppend, CKXBuffer::kErrorNone, Repair::kNotTried, 10},
                                             FaultCase{"HeadOnlyTimeFileIsContinuedBeforeAppend",
                                                       [](DamagedFolder& f) { f.Resize(f.Time(), 512); },
                                                       kAppend, CKXBuffer::kErrorNone, Repair::kNotTried, 10},
                                             FaultCase{"HeadOnlyTimeFileReadsAsNoSecond",
                                                       [](DamagedFolder& f) { f.Resize(f.Time(), 512); },
                                                       kRead, CKXBuffer::kErrorNone, Repair::kNotTried, 0},
                                             FaultCase{
                                                 "CutTimeFileIsNamedWithTheSecondsNotIndexed",
                                                 [](DamagedFolder& f) { f.Resize(f.Time(), 512 + 4 * 8); },
                                                 kRead, CKXBuffer::kErrorNone, Repair::kNotTried, 4,
                                                 [](CKXBuffer& rec, DamagedFolder&) {
                                                     // The channels hold 10 seconds and the index 4,
                                                     // which leaves 6 not indexed. A reader reports this
                                                     // and goes on with 4; it does not extend the file.
                                                     ExpectShortFiles(rec, {{"Signal.time", 0, 4, 6, false, {}}});
                                                 }},
                                             FaultCase{
                                                 "CutChannelFileIsNamedWithTheSecondsMissing",
                                                 [](DamagedFolder& f) {
                                                     // Leaves 599 bytes: the head, four seconds of 10
                                                     // two-byte samples, and 7 bytes of a fifth second
                                                     // that count for nothing.
                                                     f.Resize(f.Channel(3), 512 + 4 * 10 * 2 + 7);
                                                 },
                                                 kRead, CKXBuffer::kErrorNone, Repair::kNotTried, 10,
                                                 [](CKXBuffer& rec, DamagedFolder&) {
                                                     // Four of the 10 indexed seconds are held, so 6 are
                                                     // missing. The index keeps all 10, because the other
                                                     // channels still have them.
                                                     ExpectShortFiles(rec, {{"Signal3.dat", 3, 4, 6, false, {}}});
                                                     const std::string text = CKXBuffer::DescribeShortFile(
                                                         rec.GetShortFiles().at(0));
                                                     EXPECT_NE(text.find("Signal3.dat"), std::string::npos)
                                                         << text;
                                                     EXPECT_NE(text.find("6 s missing"), std::string::npos)
                                                         << text;
                                                 }},
                                             FaultCase{
                                                 "MissingTimeFileIsRebuiltInMemoryOnly",
                                                 [](DamagedFolder& f) { fs::remove(f.Time()); }, kRead,
                                                 CKXBuffer::kErrorNone, Repair::kNotTried, 10,
                                                 [](CKXBuffer& rec, DamagedFolder& f) {
                                                     // A reader may work out the index from the channels,
                                                     // but it must not write the file into the folder.
                                                     // The report shows this as 10 seconds held, none
                                                     // missing, and rebuilt.
                                                     EXPECT_FALSE(fs::exists(f.Time()));
                                                     ExpectShortFiles(rec, {{"Signal.time", 0, 10, 0, true, {}}});
                                                 }},
                                             FaultCase{
                                                 "CutTimeFileIsContinuedInsteadOfCuttingTheChannels",
                                                 [](DamagedFolder& f) { f.Resize(f.Time(), 512 + 4 * 8); },
                                                 kAppend, CKXBuffer::kErrorNone, Repair::kNotTried, 10},
                                             FaultCase{"TornTimeRecordIsCutBeforeAppend",
                                                       [](DamagedFolder& f) {
                                                           // Ten whole records and 3 bytes of an eleventh. The
                                                           // remainder has to go before an append, or each new
                                                           // 8-byte record would start 3 bytes late.
                                                           f.Resize(f.Time(), 512 + 10 * 8 + 3);
                                                       },
                                                       kAppend, CKXBuffer::kErrorNone, Repair::kNotTried, 10},
                                             FaultCase{
                                                 "OversizedTimeFileIsRefusedUntilRepairCutsIt",
                                                 [](DamagedFolder& f) { f.Resize(f.Time(), kTwoGigabytes); },
                                                 kRead, CKXBuffer::kErrorTimeFile, Repair::kOpens, 10,
                                                 [](CKXBuffer&, DamagedFolder& f) {
                                                     // The repair cuts the two gigabytes down to one
                                                     // record for each of the 10 seconds held by the
                                                     // channels, 592 bytes in all.
                                                     EXPECT_EQ(fs::file_size(f.Time()), 512u + 10 * 8);
                                                 }},
                                             FaultCase{
                                                 "OversizedTimeFileRefusesAppendUntilRepaired",
                                                 [](DamagedFolder& f) { f.Resize(f.Time(), kTwoGigabytes); },
                                                 kAppend, CKXBuffer::kErrorTimeFile, Repair::kOpens, 10},
                                             FaultCase{"TimeFileCutInsideItsHeadIsRebuilt",
                                                       [](DamagedFolder& f) { f.Resize(f.Time(), 100); },
                                                       kRead, CKXBuffer::kErrorTimeFile, Repair::kOpens, 10,
                                                       [](CKXBuffer&, DamagedFolder& f) {
                                                           // Repair does not overwrite the file it replaces:
                                                           // the damaged one stays beside it under a new name,
                                                           // still with its 100 bytes.
                                                           EXPECT_EQ(fs::file_size(f.Time().parent_path() /
                                                                                   "Damaged-Signal.time"),
                                                                     100u);
                                                       }},
                                             FaultCase{
                                                 "TimeFileWithoutTheMarkIsRebuilt",
                                                 [](DamagedFolder& f) { f.ZeroHead(f.Time()); },
                                                 kAppend, CKXBuffer::kErrorTimeFile, Repair::kOpens, 10},
                                             // A crash wrote the samples of a channel file but never its
                                             // head: the channel list knows the channel, nothing is lost.
                                             FaultCase{
                                                 "ZeroedChannelHeadStillAlignsTheAppend",
                                                 [](DamagedFolder& f) {
                                                     f.ZeroHead(f.Channel(2));
                                                     // 37 is odd, so the tail ends in the middle of a
                                                     // two-byte sample. If it stayed, later samples would
                                                     // be put together from halves of two neighbours; the
                                                     // list's rate tells where the last whole second
                                                     // ends.
                                                     f.AppendBytes(
                                                         f.Channel(2),
                                                         37); // a torn second the folder scan cannot see
                                                 },
                                                 kAppend, CKXBuffer::kErrorNone, Repair::kNotTried, 10,
                                                 [](CKXBuffer& rec, DamagedFolder& f) {
                                                     // The check runs on the folder opened for append, so
                                                     // a rebuilt head is expected from a writer as well
                                                     // as from a reader.
                                                     ExpectHeadRebuiltFromList(rec, f, 2);
                                                 }},
                                             FaultCase{"ZeroedChannelHeadsAreReadByTheListsRates",
                                                       [](DamagedFolder& f) {
                                                           for (int i = 1; i <= 3; ++i)
                                                               f.ZeroHead(f.Channel(i));
                                                       },
                                                       kRead, CKXBuffer::kErrorNone, Repair::kNotTried, 10,
                                                       [](CKXBuffer& rec, DamagedFolder& f) {
                                                           for (int i = 1; i <= 3; ++i)
                                                               ExpectHeadRebuiltFromList(rec, f, i);
                                                           // One report for each channel file and none for the
                                                           // time file, which is undamaged here.
                                                           EXPECT_EQ(rec.GetShortFiles().size(), 3u);
                                                       }},
                                             // A head that is no head of its channel, as the store
                                             // writes it: the file is named, none of it is signal,
                                             // the rest of the recording opens.
                                             FaultCase{"RandomChannelFileRefusesAppend",
                                                       [](DamagedFolder& f) { f.Randomise(f.Channel(2), 7); },
                                                       kAppend, CKXBuffer::kErrorChannelFile,
                                                       Repair::kNotTried, 0},
                                             FaultCase{"HeadWithoutTheMarkButWithContentIsRefused",
                                                       [](DamagedFolder& f) {
                                                           // Clears only the mark and leaves the other fields.
                                                           // Such a head is refused, while one of nothing but
                                                           // zero bytes counts as never written and is rebuilt
                                                           // from the list.
                                                           f.ChangeHead(2, [](FileDataHead& h) { h.magic = 0; });
                                                       },
                                                       kRead, CKXBuffer::kErrorNone, Repair::kNotTried, 10,
                                                       [](CKXBuffer& rec, DamagedFolder& f) {
                                                           ExpectRefused(rec, f, 2, "no recording mark");
                                                       }},
                                             FaultCase{"RandomChannelFileIsNamedAndNeverReadAsSignal",
                                                       [](DamagedFolder& f) { f.Randomise(f.Channel(2), 7); },
                                                       kRead, CKXBuffer::kErrorNone, Repair::kNotTried, 10,
                                                       [](CKXBuffer& rec, DamagedFolder& f) {
                                                           // Random bytes hardly ever form the mark, so this
                                                           // file fails on the same ground as a head whose mark
                                                           // was cleared. Append, in the case above, refuses
                                                           // the whole folder for the same damage, while
                                                           // reading gives up this one channel.
                                                           ExpectRefused(rec, f, 2, "no recording mark");
                                                       }},
                                             FaultCase{"HeadOfAnotherSizeIsRefused",
                                                       [](DamagedFolder& f) {
                                                           // The samples are expected right behind a head of
                                                           // 512 bytes. A head that claims another size leaves
                                                           // open where the signal begins, so the file is
                                                           // refused and not read from a guessed position.
                                                           f.ChangeHead(2, [](FileDataHead& h) { h.headSize = 1024; });
                                                       },
                                                       kRead, CKXBuffer::kErrorNone, Repair::kNotTried, 10,
                                                       [](CKXBuffer& rec, DamagedFolder& f) {
                                                           ExpectRefused(rec, f, 2, "head size 1024");
                                                       }},
                                             FaultCase{"HeadWithARateOtherThanTheListsIsRefused",
                                                       [](DamagedFolder& f) {
                                                           // The rate decides how many samples make a second,
                                                           // so with a wrong one each second would be cut out
                                                           // at the wrong place. The list's rate counts, and a
                                                           // head that disagrees with it is refused.
                                                           f.ChangeHead(3, [](FileDataHead& h) { h.frequency = 40651; });
                                                       },
                                                       kRead, CKXBuffer::kErrorNone, Repair::kNotTried, 10,
                                                       [](CKXBuffer& rec, DamagedFolder& f) {
                                                           ExpectRefused(rec, f, 3, "rate 40651 Hz");
                                                       }},
                                             FaultCase{"HeadOfAnotherChannelIsRefused",
                                                       [](DamagedFolder& f) {
                                                           // The file name and the list say channel 1, the head
                                                           // says 4370. Reading it would present one channel's
                                                           // signal as another's.
                                                           f.ChangeHead(1, [](FileDataHead& h) { h.dataID = 4370; });
                                                       },
                                                       kRead, CKXBuffer::kErrorNone, Repair::kNotTried, 10,
                                                       [](CKXBuffer& rec, DamagedFolder& f) {
                                                           ExpectRefused(rec, f, 1, "channel code 4370");
                                                       }},
                                             FaultCase{
                                                 "LinkInPlaceOfAChannelFileRefusesAppend",
                                                 [](DamagedFolder& f) { f.ReplaceByLink(f.Channel(2)); },
                                                 kAppend, CKXBuffer::kErrorChannelFile, Repair::kNotTried, 0},
                                             FaultCase{
                                                 "LinkInPlaceOfAChannelFileIsNotFollowed",
                                                 [](DamagedFolder& f) { f.ReplaceByLink(f.Channel(2)); },
                                                 kRead, CKXBuffer::kErrorNone, Repair::kNotTried, 10,
                                                 [](CKXBuffer& rec, DamagedFolder& f) {
                                                     // A reader loses only the channel whose file was
                                                     // replaced by a link, whereas the append case before
                                                     // it refuses to open. Neither reads or writes
                                                     // through the link.
                                                     ExpectRefused(rec, f, 2, "is a symbolic link");
                                                 }},
                                             FaultCase{"LinkInPlaceOfTheTimeFileIsNeverRepaired",
                                                       [](DamagedFolder& f) { f.ReplaceByLink(f.Time()); },
                                                       kRead, CKXBuffer::kErrorTimeFile, Repair::kRefused, 0},
                                             FaultCase{
                                                 "FifoInPlaceOfAChannelFileDoesNotHang",
                                                 [](DamagedFolder& f) { f.ReplaceByFifo(f.Channel(3)); },
                                                 kRead, CKXBuffer::kErrorNone, Repair::kNotTried, 10,
                                                 [](CKXBuffer& rec, DamagedFolder& f) {
                                                     // Opening a FIFO for reading normally blocks until
                                                     // something opens it for writing, so a plain open
                                                     // would never return here. The reader has to report
                                                     // the kind of file and go on with the other
                                                     // channels.
                                                     ExpectRefused(rec, f, 3, "is a FIFO");
                                                 }},
                                             FaultCase{"FifoInPlaceOfANewChannelFileIsNamedOnCreate",
                                                       [](DamagedFolder& f) {
                                                           // The old recording has to go first, or create would
                                                           // be refused with kErrorRecordingExists before it
                                                           // came to the FIFO.
                                                           f.RemoveEverything();
                                                           // The FIFO takes the place of the second channel
                                                           // file. Since a refused open must leave the folder
                                                           // as it was, a first channel file made on the way
                                                           // may not remain either.
                                                           ASSERT_EQ(::mkfifo(f.Channel(2).c_str(), 0600), 0);
                                                       },
                                                       kCreate, CKXBuffer::kErrorFileFailed, Repair::kNotTried,
                                                       0, nullptr,
                                                       "Signal2.dat cannot be created: it is a FIFO"},
                                             FaultCase{"ChannelCode70000IsRefusedOnCreate",
                                                       [](DamagedFolder& f) {
                                                           f.RemoveEverything();
                                                           // The largest code that fits 16 bits is 65535. The
                                                           // folder is emptied first, so the code is the only
                                                           // thing left to refuse.
                                                           f.Heads()[1].dataID = 70000;
                                                       },
                                                       kCreate, CKXBuffer::kErrorChannelCode,
                                                       Repair::kNotTried, 0},
                                             FaultCase{"ChannelCode70000IsRefusedOnAppend",
                                                       [](DamagedFolder& f) { f.Heads()[1].dataID = 70000; },
                                                       kAppend, CKXBuffer::kErrorChannelCode,
                                                       Repair::kNotTried, 0},
                                             FaultCase{"ListedChannelCode70000AliasesNoChannel",
                                                       [](DamagedFolder& f) { f.ListCode(2, 70000); }, kRead,
                                                       CKXBuffer::kErrorNone, Repair::kNotTried, 10,
                                                       [](CKXBuffer& rec, DamagedFolder&) {
                                                           // Cut to 16 bits, 70000 becomes 4464. Neither number
                                                           // may be found, as a truncated code would pass one
                                                           // channel off as another.
                                                           EXPECT_EQ(rec.HasChannel(70000), 0);
                                                           EXPECT_EQ(rec.HasChannel(70000 & 0xFFFF), 0);
                                                           int count = 0;
                                                           rec.GetChannelConfig(count);
                                                           // The entry with the oversized code is dropped from
                                                           // the three listed channels, and the recording opens
                                                           // with the remaining two.
                                                           EXPECT_EQ(count, 2);
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit is checked when a channel is added too: 70000 gives no channel and sets the error,
// while 0xFFFF, the largest 16-bit code, is accepted. The last line makes sure the refused code
// did not slip in as 4464.
TEST(ChannelCodeTest, CodesAbove16BitsGetNoChannel) {
    CKXBuffer rec(10, 1, 0);
    EXPECT_EQ(rec.AddChannel(70000, 200), nullptr);
    EXPECT_EQ(rec.GetError(), CKXBuffer::kErrorChannelCode);
    EXPECT_NE(rec.AddChannel(0xFFFF, 200), nullptr);
    EXPECT_EQ(rec.HasChannel(70000 & 0xFFFF), 0);
}

} // namespace
