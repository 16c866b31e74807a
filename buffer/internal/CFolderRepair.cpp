/*
 * Works out how many whole seconds the files of a recording hold, and uses that to cut files or to
 * rebuild the time file; the channel list is rebuilt from the same file heads. A scan takes a
 * file's length less its head and divides by its bytes per second: the shortest channel sizes a
 * rebuilt time file, the longest bounds an existing one. RepairTimeFile chooses between keeping,
 * cutting, setting aside and rebuilding, and leaves the writing to TryRecoveryTimeFile. Nothing is
 * remembered between calls, so results follow the files present at that moment.
 */
#include "buffer/internal/CFolderRepair.h"

#include "buffer/CFileErrorReporter.h"
#include "buffer/CKXBuffer.h"
#include "buffer/FileDataHead.h"
#include "buffer/internal/CChannelList.h"
#include "buffer/internal/CPlainFile.h"
#include "buffer/internal/CRecordingFolder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace QEL::VY7::Buffer::internal {

namespace fs = std::filesystem;

namespace {

// Bytes 0 to 3 hold the device time, low byte first; bytes 4 to 7 hold the local time, left at 0
// here.
constexpr int kTimeRecordSize = 8;
constexpr int kRecordsPerBlock = 8192;

// Writes a time file of `records` records (device time i, local time 0) into a
// new file; removes what it wrote when that fails, so no half index stays.
int WriteTimeFile(const fs::path& path, const FileDataHead& head, std::int64_t records) {
    CPlainFile f;
    // kCreateNew makes the open fail when the name is taken, and that path returns before the
    // removal below, so only a file created here can be removed.
    if (!f.Open(path, kModeReadWrite | kShareDenyRead | kModeCreate | kCreateNew)) {
        f.ReportFailure("open");
        return 0;
    }
    unsigned char raw[FileDataHead::kSize];
    head.Encode(raw);
    bool ok = f.WriteAt(0, raw, FileDataHead::kSize) != 0;
    // Zeroed once for all blocks: the loop rewrites just the first four bytes of a record, so the
    // local time stays 0 throughout.
    std::vector<unsigned char> block(static_cast<std::size_t>(kRecordsPerBlock) * kTimeRecordSize, 0);
    for (std::int64_t done = 0; ok && done < records;) {
        // 10000 records go out as blocks of 8192 and 1808. With 0 records the loop is skipped and
        // the file is a bare head, which counts as success.
        const int n = static_cast<int>(std::min<std::int64_t>(records - done, kRecordsPerBlock));
        for (int i = 0; i < n; ++i) {
            // Counts on across blocks: the second block starts at 8192, and its record 1 is 8193
            // (0x2001), stored as 01 20 00 00.
            const auto second = static_cast<std::uint32_t>(done + i);
            unsigned char* r = block.data() + static_cast<std::size_t>(i) * kTimeRecordSize;
            for (int b = 0; b < 4; ++b)
                r[b] = static_cast<unsigned char>((second >> (8 * b)) & 0xFF);
        }
        ok = f.WriteAt(FileDataHead::kSize + done * kTimeRecordSize, block.data(), n * kTimeRecordSize) != 0;
        done += n;
    }
    if (!ok) {
        // Must come before Close, which settles reported failures.
        f.ReportFailure("write");
        f.Close();
        std::error_code ec;
        fs::remove(path, ec);
        return 0;
    }
    return 1;
}

} // namespace

// Works in two passes, because the common length is known only after every head has been read. The
// return value is that length even when a cut fails; a failed cut is reported and the remaining
// files are still cut.
int CFolderRepair::Align(const fs::path& folder, bool truncate) {
    struct Cut {
        fs::path path;
        std::uint64_t bytesPerSecond;
    };
    std::vector<Cut> cuts;
    std::uint64_t smallest = UINT64_MAX;
    for (const auto& file :
         CRecordingFolder::List(folder, CRecordingFolder::StartsWithSignal, FileDataHead::kSize)) {
        FileDataHead head;
        // A rate of 0 or less would break the division below, so such a file neither counts nor
        // gets cut.
        if (!CRecordingFolder::ReadHead(file.path, head) || !head.HasMagic() || head.GetBytesPerSecond() <= 0)
            continue;
        const auto bytesPerSecond = static_cast<std::uint64_t>(head.GetBytesPerSecond());
        // List returns only files longer than the head, so the subtraction cannot wrap. A started
        // second is dropped: 1000 data bytes at 400 per second give 2.
        const std::uint64_t seconds = (file.length - FileDataHead::kSize) / bytesPerSecond;
        if (seconds < smallest)
            smallest = seconds;
        if (truncate)
            cuts.push_back({file.path, bytesPerSecond});
    }
    // The start value is still there, so no file counted and there is nothing to cut.
    if (smallest == UINT64_MAX)
        return 0;
    // Limited before the cuts, so that the files match the number returned as an int.
    if (smallest > INT_MAX)
        smallest = INT_MAX;
    for (const auto& cut : cuts) {
        CPlainFile f;
        // Equal seconds mean different byte lengths: for 100 seconds, a file with 400 bytes per
        // second is cut to 40512 and one with 1000 to 100512. As the smallest count is used, a cut
        // does not lengthen a file measured above.
        const auto length = static_cast<std::int64_t>(FileDataHead::kSize + smallest * cut.bytesPerSecond);
        if (!f.Open(cut.path, kModeWrite | kShareDenyWrite) || !f.Truncate(length))
            f.ReportFailure("truncate");
    }
    return static_cast<int>(smallest);
}

namespace {

// The shortest channel file with a readable head, and the head of the last
// file found with the magic number (the time head's model).
std::int64_t ScanShortest(const fs::path& folder, FileDataHead& lastHead) {
    std::uint64_t smallest = UINT64_MAX;
    for (const auto& file :
         CRecordingFolder::List(folder, CRecordingFolder::IsChannelFilePattern, FileDataHead::kSize)) {
        FileDataHead head;
        if (!CRecordingFolder::ReadHead(file.path, head) || !head.HasMagic())
            continue;
        // Taken before the rate is checked, so a head with no usable rate can still be the model.
        // "Last" follows the name order of List.
        lastHead = head;
        if (head.GetBytesPerSecond() <= 0)
            continue;
        smallest =
            std::min<std::uint64_t>(smallest, (file.length - FileDataHead::kSize) /
                                                  static_cast<std::uint64_t>(head.GetBytesPerSecond()));
    }
    // More seconds than an index holds: the heads are damaged, not the night long.
    if (smallest == UINT64_MAX || smallest > static_cast<std::uint64_t>(CKXBuffer::kMaxSeconds))
        return -1;
    return static_cast<std::int64_t>(smallest);
}

} // namespace

std::int64_t CFolderRepair::ShortestChannelSeconds(const fs::path& folder) {
    FileDataHead unused;
    return ScanShortest(folder, unused);
}

// On failure `records` is -1, and `head` may already hold the head of some channel file. A
// shortest channel of less than one second is no failure: it gives 0 records.
int CFolderRepair::RebuiltTimeFile(const fs::path& folder, FileDataHead& head, std::int64_t& records) {
    records = ScanShortest(folder, head);
    if (records < 0)
        return 0;
    // One sample per second of 8 bytes describes the records WriteTimeFile lays down, so these two
    // values must change together with kTimeRecordSize. The other fields stay as the model channel
    // had them.
    head.frequency = 1;
    head.bytesPerSample = 8;
    return 1;
}

int CFolderRepair::TryRecoveryTimeFile(const fs::path& folder) {
    FileDataHead timeHead;
    std::int64_t records = 0;
    if (!RebuiltTimeFile(folder, timeHead, records))
        return 0;
    // Find also returns an entry spelled in another case, such as "SIGNAL.TIME"; the exclusive
    // create then fails on it instead of adding a second time file.
    return WriteTimeFile(CRecordingFolder::Find(folder, "Signal.time"), timeHead, records);
}

int CFolderRepair::RebuiltProfile(const fs::path& folder, CChannelList& list) {
    // Only names a reader accepts are listed, so the rebuilt list opens again.
    for (const auto& file :
         CRecordingFolder::List(folder, CRecordingFolder::IsBareChannelFileName, FileDataHead::kSize)) {
        FileDataHead head;
        // Channels are appended in the name order of List. The magic number is enough here; the
        // rate is not checked as it is in ScanShortest.
        if (CRecordingFolder::ReadHead(file.path, head) && head.HasMagic())
            list.AppendChannel(head, file.path.filename().string());
    }
    list.UseAppended();
    return list.GetChannelCount();
}

int CFolderRepair::TryRecoveryProfile(const fs::path& folder) {
    CChannelList list;
    // With no channel found nothing is saved and the result is still 1; 0 stands for a failed
    // save.
    if (RebuiltProfile(folder, list) > 0 && !list.Save(folder / "SignalCfg.kxft")) {
        CFileErrorReporter::Report(folder / "SignalCfg.kxft", "save", 0);
        return 0;
    }
    return 1;
}

// Stops at the first unusable file, with the channels checked before the time file.
// `timeFileAtFault` has a meaning only when 0 is returned: true then says that the list and the
// channels passed and the time file did not.
int CFolderRepair::CheckAppendable(const fs::path& folder, std::string& problem, bool& timeFileAtFault) {
    timeFileAtFault = false;
    auto usable = [&](const fs::path& path) {
        const std::string name = path.filename().string();
        // The kind is settled first, since file_size below would follow a link and measure its
        // target.
        switch (CRecordingFolder::KindOf(path)) {
            case CRecordingFolder::EntryKind::kMissing:
                problem = name + " is missing; the recording is not appended to";
                return false;
            case CRecordingFolder::EntryKind::kLink:
                problem = name + " is a symbolic link; recording files are never reached through links";
                return false;
            case CRecordingFolder::EntryKind::kOther:
                problem = name + " is not a file";
                return false;
            case CRecordingFolder::EntryKind::kFile:
                break;
        }
        std::error_code ec;
        // On error file_size returns the largest value, which passes the comparison, so `ec` has
        // to be tested as well. Exactly 512 bytes is enough: a channel without data can be
        // appended to.
        if (fs::file_size(path, ec) < static_cast<std::uintmax_t>(FileDataHead::kSize) || ec) {
            problem = name + " is shorter than its 512-byte head; the recording is not appended to";
            return false;
        }
        return true;
    };
    CChannelList list;
    if (!list.Load(CRecordingFolder::Find(folder, "SignalCfg.kxft"))) {
        problem = "SignalCfg.kxft is unreadable";
        return 0;
    }
    for (const auto& e : list.GetEntries()) {
        if (e.IsChannel() && !usable(CRecordingFolder::Find(folder, e.fileName)))
            return 0;
    }
    // Set before the last check, so that its failure is told apart from the returns above.
    timeFileAtFault = true;
    return usable(CRecordingFolder::Find(folder, "Signal.time")) ? 1 : 0;
}

std::int64_t CFolderRepair::LongestChannelSeconds(const fs::path& folder) {
    std::int64_t longest = 0;
    CChannelList list;
    if (list.Load(CRecordingFolder::Find(folder, "SignalCfg.kxft"))) {
        for (const auto& e : list.GetEntries()) {
            if (!e.IsChannel())
                continue;
            const fs::path path = CRecordingFolder::Find(folder, e.fileName);
            std::error_code ec;
            // A listed file that is missing, or is a link, adds nothing to the result.
            if (CRecordingFolder::KindOf(path) != CRecordingFolder::EntryKind::kFile)
                continue;
            // Samples take two bytes here: at frequency 200 a file of 120512 bytes holds (120512 -
            // 512) / 400 = 300 seconds.
            const std::uintmax_t length = fs::file_size(path, ec);
            if (!ec && length > static_cast<std::uintmax_t>(FileDataHead::kSize))
                longest = std::max<std::int64_t>(
                    longest, static_cast<std::int64_t>((length - FileDataHead::kSize) / (e.frequency * 2u)));
        }
        // A list that loads settles the answer, even when it is 0; the heads are not consulted
        // then.
        return longest;
    }
    for (const auto& file :
         CRecordingFolder::List(folder, CRecordingFolder::IsChannelFilePattern, FileDataHead::kSize)) {
        FileDataHead head;
        if (CRecordingFolder::ReadHead(file.path, head) && head.HasMagic() && head.GetBytesPerSecond() > 0)
            longest = std::max<std::int64_t>(
                longest, static_cast<std::int64_t>((file.length - FileDataHead::kSize) /
                                                   static_cast<std::uint64_t>(head.GetBytesPerSecond())));
    }
    return longest;
}

// A missing file and one moved aside leave the switch and reach the rebuild at the end; the other
// cases return from inside it.
int CFolderRepair::RepairTimeFile(const fs::path& folder, std::string& problem) {
    const fs::path path = CRecordingFolder::Find(folder, "Signal.time");
    const std::string name = path.filename().string();
    switch (CRecordingFolder::KindOf(path)) {
        case CRecordingFolder::EntryKind::kMissing:
            break;
        case CRecordingFolder::EntryKind::kLink:
            problem = name + " is a symbolic link; recording files are never reached through links";
            return 0;
        case CRecordingFolder::EntryKind::kOther:
            problem = name + " is not a file";
            return 0;
        case CRecordingFolder::EntryKind::kFile: {
            CPlainFile f;
            if (!f.Open(path, kModeReadWrite | kShareDenyWrite)) {
                problem = name + " cannot be opened: " + std::strerror(f.LastError());
                return 0;
            }
            const std::int64_t length = f.Length();
            FileDataHead head;
            unsigned char raw[FileDataHead::kSize];
            // The length test comes first, so a file shorter than a head is classed as no time
            // file without being read.
            const bool isTimeFile = length >= FileDataHead::kSize && f.ReadAt(0, raw, FileDataHead::kSize) &&
                                    FileDataHead::Decode(raw, FileDataHead::kSize, head) && head.HasMagic();
            if (isTimeFile) {
                // Records beyond the longest channel index no data: cut them.
                const std::int64_t keep =
                    FileDataHead::kSize + LongestChannelSeconds(folder) * kTimeRecordSize;
                // With a longest channel of 300 seconds, 512 + 300 * 8 = 2912 bytes are kept. A
                // time file that is shorter than this is left as it is, not filled up.
                if (length > keep && !f.Truncate(keep)) {
                    problem = name + " cannot be cut: " + std::strerror(f.LastError());
                    return 0;
                }
                return 1;
            }
            f.Close();
            // Asked before the rename, so that a damaged file keeps its name when nothing could
            // replace it.
            if (ShortestChannelSeconds(folder) < 0) {
                problem = name + " is damaged and no channel file holds a readable head to rebuild it from";
                return 0;
            }
            // Not a time file: kept aside for whoever wants to look at it.
            fs::path aside = folder / "Damaged-Signal.time";
            // A rename would replace an existing file, so a free name is searched: first without a
            // number, then ".2", ".3" and so on. A link counts as taken too. The prefix keeps
            // these files out of the scans, which want names starting with "signal".
            for (int i = 2; CRecordingFolder::KindOf(aside) != CRecordingFolder::EntryKind::kMissing; ++i)
                aside = folder / ("Damaged-Signal.time." + std::to_string(i));
            std::error_code ec;
            // Frees the name, which the exclusive create in WriteTimeFile depends on.
            fs::rename(path, aside, ec);
            if (ec) {
                problem = name + " cannot be moved aside: " + ec.message();
                return 0;
            }
            break;
        }
    }
    if (!TryRecoveryTimeFile(folder)) {
        problem = "no channel file holds a readable head and a whole second to rebuild " + name + " from";
        return 0;
    }
    return 1;
}

} // namespace QEL::VY7::Buffer::internal
