#pragma once
// One recording folder opened for creating (mode 1), reading (mode 2) or
// appending (mode 4): per-channel sample files "Signal<n>.dat", the per-second
// time index "Signal.time" and the channel list "SignalCfg.kxft". Folders of
// the old layout ("SignalCfg.xml") open for reading only.
//
// Positions are device-time milliseconds from the recording start. Pointers
// handed out point into the object's buffers: index pointers stay valid until
// the next write, align or close; sample pointers until the next read or write
// of the same channel. Failed file operations go to CFileErrorReporter and the
// data stays buffered; every other failure is a 0 or null result, and
// GetError/GetErrorText say why an open failed.
//
// No recorded byte is given up on a guess: a folder that holds recording files
// is never created over; an append first brings channels and time index to one
// length (the channels to the shortest of them; a time index shorter than the
// channels is continued second by second rather than cutting them) or is
// refused; recording files are never reached through symbolic links; sizes read
// from files are checked before memory is taken.
// Not thread-safe: one thread uses an object at a time.

#include "buffer/CKXChannel.h"
#include "buffer/Continuum.h"
#include "buffer/FileDataHead.h"
#include "buffer/_DateTime.h"
#include "buffer/buffer_export.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace QEL::VY7::Buffer {

namespace internal {
class CChannelList;
class CFillMarks;
class CTimeFile;
class CTimeIndex;
} // namespace internal

class BUFFER_EXPORT CKXBuffer {
public:
    enum Mode : unsigned int { kModeCreate = 1, kModeRead = 2, kModeAppend = 4 };
    // Channel codes are 16 bits wide in the channel configuration.
    static constexpr std::uint32_t kMaxChannelCode = 0xFFFF;
    // The longest channel file, head included: positions in it are ints.
    static constexpr std::int64_t kMaxChannelFileBytes = 0x7FFFFFFF;
    // The most seconds a recording holds (24 days, 20:31:23): its time index
    // keeps device times as milliseconds in 32 bits.
    static constexpr std::int64_t kMaxSeconds = INT32_MAX / 1000;

    // Why the last Open, Repair or AddChannel failed.
    enum Error : int {
        kErrorNone = 0,
        kErrorArguments,       // heads without a count, an unknown mode, already open
        kErrorChannelCode,     // a channel code above 65535
        kErrorFolder,          // the folder cannot be made, or a reader's is missing
        kErrorRecordingExists, // creating where a recording lies already
        kErrorOldLayout,       // old-layout folders open for reading only
        kErrorChannelList,     // no readable channel list, and none could be rebuilt
        kErrorChannelMismatch, // appending channels other than the stored ones
        kErrorChannelFile,     // a channel file is missing, a link or damaged
        kErrorTimeFile,        // the time file is missing or damaged (Repair)
        kErrorFileFailed,      // a file operation failed while creating
    };

    // Seconds each channel caches for reading and buffers before writing; a
    // negative time is taken as 0. keepTail: channels keep their newest bytes.
    CKXBuffer(int readBufTime, int writeBufTime, int keepTail);
    ~CKXBuffer();
    CKXBuffer(const CKXBuffer&) = delete;
    CKXBuffer& operator=(const CKXBuffer&) = delete;

    // heads and count come together (create and append) or not at all (read).
    // Creating (also an append to a folder without a channel list) refuses a
    // folder that already holds recording files.
    int Open(const std::filesystem::path& folder, unsigned int mode, const FileDataHead* heads,
             unsigned int count);
    int IsOpen() const { return m_isOpen; }
    // True when the folder holds a channel list, time file or channel file
    // (one a create refuses).
    static bool HoldsRecording(const std::filesystem::path& folder);
    void Close();
    // 0 when a file could not take its bytes; they stay buffered.
    int Flush(int toDisk);
    int FlushTime(int toDisk);
    // A file of the recording whose writes fail now (a full disk, an I/O
    // error): its bytes wait in its buffer and later ones are refused.
    struct WriteFailure {
        std::string fileName;
        int error = 0; // errno
    };
    // The first such file (the time file, then the channels in list order);
    // false while every file takes its bytes.
    bool GetWriteFailure(WriteFailure& failure) const;
    // The end of writing, as far as the disk allows: everything is flushed to
    // the disk; when a file cannot take its bytes, what waits is dropped and
    // the channels and the time index are cut to the whole seconds all of
    // them hold on the disk. 1 when everything was written, 0 when something
    // was dropped (or the recording is not open for writing).
    int Settle();
    // The night's clean end (writing modes): the time head takes
    // FileDataHead::kEnded, on the disk at once. A night so marked is never
    // continued. 1 when the head was written.
    int MarkEnded();
    // The open recording's time head says its night ended cleanly.
    bool HasEnded() const;
    Error GetError() const { return m_error; }
    // One line for the user: the file and what is wrong with it.
    const std::string& GetErrorText() const { return m_errorText; }

    // Repairs a closed folder that Open refused with kErrorTimeFile or
    // kErrorChannelList: rebuilds a missing channel list from the channel heads;
    // rebuilds a missing time file, moves one that is no time file aside and
    // rebuilds it, cuts one longer than the channels to them. Channel files are
    // never shortened. 1 when the folder then opens for reading.
    int Repair(const std::filesystem::path& folder);
    // Cuts channels and time index to their common number of whole seconds.
    int Align();
    // Brings every channel to the whole seconds of the time index: a shorter
    // one is filled with the 16-bit sample `fill`, a longer one is cut. 1 when
    // every channel took it. `firstFilledSecond` (when given) is the device
    // second of the earliest index entry that got filler in any channel, also
    // one only partly filled; -1 when nothing was filled.
    int FillChannelsToIndex(std::uint16_t fill, int* firstFilledSecond = nullptr);

    // Seconds of the time index that hold no recorded data but filler (a
    // link that was down): device seconds from the start and their count,
    // kept in "Signal.fill" beside the time file (one "first count" line each).
    struct FilledStretch {
        int firstSecond = 0;
        int seconds = 0;
        bool operator==(const FilledStretch&) const = default;
    };
    // Notes a filled stretch (writing modes) and stores every mark not
    // stored yet (StoreFilled); 1 when all of them reached the file.
    int MarkFilled(int firstSecond, int seconds);
    // Writes "Signal.fill" whole, every mark, under a fresh name renamed into
    // place: whatever stands at its name (a symbolic link, a second name of
    // a file, a FIFO) is replaced, never written through, so another name
    // keeps its own content. While that fails the marks not stored are kept
    // in the time head (FileDataHead::unmarkedFills, written through the
    // open time file), which readers take as marks too, and GetFillProblem
    // says why. 1 when no mark waits.
    int StoreFilled();
    // Seconds of the marks "Signal.fill" does not hold (yet): filled seconds
    // known only from the time head, or not stored at all.
    int GetUnstoredFilledSeconds() const;
    // The time head keeps every mark "Signal.fill" lacks.
    bool IsUnstoredFillInTimeHead() const;
    const std::string& GetFillProblem() const;
    // The marks, also those the time head keeps for a "Signal.fill" that
    // could not take them.
    const std::vector<FilledStretch>& GetFilledStretches() const;
    static constexpr const char* kFillFileName = "Signal.fill";

    // A file of the open recording holding less than the rest of it: a channel
    // file with fewer whole seconds than the time index has entries (an empty
    // one, or one whose head is no head of its channel, holds none), a channel
    // file whose head was lost (all zero bytes, as a crash leaves it) and is
    // rebuilt from the channel list, or a time index with fewer entries than
    // the longest channel has seconds (cut short, or missing and rebuilt in
    // memory from the shortest channel).
    struct ShortFile {
        std::string fileName;
        std::uint32_t dataID = 0; // 0 for the time file
        int heldSeconds = 0;
        int missingSeconds = 0;
        // Rebuilt in memory: the time file's index from the channels (it is
        // missing), a channel file's head from the channel list (it was lost).
        bool rebuilt = false;
        std::string refusal; // the head was refused: the line that names the file and why
    };
    std::vector<ShortFile> GetShortFiles() const;
    // One line for the user that names the file and the seconds missing.
    static std::string DescribeShortFile(const ShortFile& file);
    // The time file was missing and the index was rebuilt in memory (one
    // second per whole second of the shortest channel, no gaps known).
    bool IsTimeIndexRebuilt() const { return m_isOpen != 0 && m_rebuiltTimeIndex; }
    int GetReadBufTime() const { return m_readBufTime; }
    int GetWriteBufTime() const { return m_writeBufTime; }
    const std::filesystem::path& GetFolder() const { return m_folder; }

    // Writing (modes 1 and 4).
    void WriteTime(std::int64_t deviceSeconds, std::int64_t localMs);
    void WriteTime(std::int64_t record);
    // 1 when the channel took the bytes.
    int WriteData(std::uint32_t dataID, const void* data, int bytes);

    // Samples of the stored seconds from the first index entry at or after
    // startMs up to, not including, the last entry at or before endMs, each
    // at the time it was taken: a channel whose writer's filters moved its
    // samples (its head's StoredSampleShift) is read moved back, within each
    // gap-free stretch of the index, whose first or last sample stands in
    // for the few the filters held at its edges.
    const std::uint16_t* GetData(std::uint32_t dataID, int startMs, int endMs, int& count);
    // Samples of every stored second whose device time lies in [startMs,
    // endMs), read as GetData reads them: unlike a GetData range, this takes
    // the last second before a gap in the index or at the recording's end.
    const std::uint16_t* GetSecondsIn(std::uint32_t dataID, int startMs, int endMs, int& count);
    // Samples of `seconds` stored seconds from index position `first`, read
    // as GetData reads them. Unlike a GetData range, which ends at an index
    // entry, this reaches the last stored second of a closed recording.
    const std::uint16_t* GetStoredSeconds(std::uint32_t dataID, int first, int seconds, int& count);
    // The shift GetData takes off the channel's samples; 0 for a channel the
    // recording lacks.
    int GetChannelSampleShift(std::uint32_t dataID) const;
    const int* GetDeviceTime(int& count) const;
    const int* GetDeviceTime(int startMs, int& count) const;
    const int* GetLocalTime(int& count) const;
    const int* GetLocalTime(int startMs, int& count) const;
    int GetLocalTimeByDeviceTime(int deviceStartMs, int deviceEndMs, int& localStart, int& localEnd) const;
    int GetDeviceTimeByLocalTime(int localStartMs, int localEndMs, int& deviceStart, int& deviceEnd) const;
    // The gap-free stretches holding a second of [startMs, endMs), its last second's too.
    void GetTimeContinuums(int startMs, int endMs, std::vector<Continuum>& continuums) const;
    void UpdateTimeContinuum();

    double GetDeviceStartTime() const;
    double GetLocalStartTime() const;
    double GetDeviceEndTime() const;
    double GetLocalEndTime() const;
    const FileDataHead* GetTimeFileHead() const;
    const FileDataHead* GetChannelFileHead(std::uint32_t dataID);
    int GetChannelDataBytesPerSecond(std::uint32_t dataID) const;
    const std::uint32_t* GetChannelConfig(int& count) const;
    int HasChannel(std::uint32_t dataID) const;
    CKXChannel* GetChannelByID(std::uint32_t dataID) const;

    static double GetOleDateTime(const _DateTime& date);
    static _DateTime GetVY7DateTime(double oleDate);

    // Makes (or replaces) the channel object of a code, with no file open. Null
    // for a code above kMaxChannelCode.
    CKXChannel* AddChannel(std::uint32_t dataID, int bytesPerSecond);

private:
    int OpenCreate(const std::filesystem::path& folder, const FileDataHead* heads, unsigned int count);
    int OpenRead(const std::filesystem::path& folder, unsigned int openFlags);
    int OpenWrite(const std::filesystem::path& folder, const FileDataHead* heads, unsigned int count);
    int OpenOldVersion(const std::filesystem::path& folder);
    int IsMatched(const std::filesystem::path& folder, const FileDataHead* heads, unsigned int count);
    int OpenChannels(const std::filesystem::path& folder, const internal::CChannelList& list,
                     unsigned int openFlags, bool oldLayout);
    int LoadTimeFile(const std::filesystem::path& folder, unsigned int openFlags, bool oldLayout);
    // After an append opened the folder: channels and time index to one length.
    int BringToOneLength();
    int LongestChannelSeconds() const;
    void GetOffsetAndTotalSeconds(int startMs, int endMs, int& offset, int& total);
    void ForgetLastQuery() { m_lastQueryValid = false; }
    bool IsWritable() const { return m_isOpen != 0 && (m_mode == kModeCreate || m_mode == kModeAppend); }
    int Fail(Error error, std::string text);

    std::filesystem::path m_folder;
    std::unique_ptr<internal::CTimeFile> m_timeFile; // with the time records not yet written
    int m_keepTail = 0;
    int m_isOpen = 0;
    unsigned int m_mode = 0;
    std::unique_ptr<internal::CTimeIndex> m_index;
    double m_deviceStartTime = 0.0;
    double m_localStartTime = 0.0;
    std::vector<std::uint32_t> m_channelConfig;
    std::unique_ptr<FileDataHead> m_timeHead;
    std::map<std::uint32_t, std::unique_ptr<CKXChannel>> m_channels;
    std::map<std::uint32_t, std::string> m_channelFiles; // file name of each opened channel
    std::map<std::uint32_t, std::string> m_refusedFiles; // channels whose head was refused, and why
    std::set<std::uint32_t> m_lostHeads; // channels whose blank head was rebuilt from the channel list
    bool m_rebuiltTimeIndex = false;
    int m_readBufTime = 0;
    int m_writeBufTime = 0;
    bool m_lastQueryValid = false;
    int m_lastQueryStart = 0;
    int m_lastQueryEnd = 0;
    int m_lastOffset = 0;
    int m_lastTotal = 0;
    Error m_error = kErrorNone;
    std::string m_errorText;
    std::unique_ptr<internal::CFillMarks> m_fillMarks;
};

} // namespace QEL::VY7::Buffer
