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
// data stays buffered; every other failure is a 0 or null result.
// Not thread-safe: one thread uses an object at a time.

#include "buffer/CKXChannel.h"
#include "buffer/Continuum.h"
#include "buffer/FileDataHead.h"
#include "buffer/_DateTime.h"
#include "buffer/buffer_export.h"
#include "foundation/utility/CByteBuf.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace QEL::VY7::Buffer {

namespace internal {
class CPlainFile;
class CTimeIndex;
} // namespace internal

class BUFFER_EXPORT CKXBuffer {
public:
    enum Mode : unsigned int { kModeCreate = 1, kModeRead = 2, kModeAppend = 4 };

    // Seconds each channel caches for reading and buffers before writing; a
    // negative time is taken as 0. keepTail: channels keep their newest bytes.
    CKXBuffer(int readBufTime, int writeBufTime, int keepTail);
    ~CKXBuffer();
    CKXBuffer(const CKXBuffer&) = delete;
    CKXBuffer& operator=(const CKXBuffer&) = delete;

    // heads and count come together (create and append) or not at all (read).
    // Mode 1 refuses a folder that already holds recording files.
    int Open(const std::filesystem::path& folder, unsigned int mode, const FileDataHead* heads,
             unsigned int count);
    int IsOpen() const { return mIsOpen; }
    void Close();
    void Flush(int toDisk);
    void FlushTime(int toDisk);
    // Cuts channels and time index to their common number of whole seconds.
    int Align();
    int GetReadBufTime() const { return mReadBufTime; }
    int GetWriteBufTime() const { return mWriteBufTime; }
    const std::filesystem::path& GetFolder() const { return mFolder; }

    // Writing (modes 1 and 4).
    void WriteTime(std::int64_t deviceSeconds, std::int64_t localMs);
    void WriteTime(std::int64_t record);
    // 1 when the channel took the bytes.
    int WriteData(std::uint32_t dataID, const void* data, int bytes);

    // Samples of the stored seconds from the first index entry at or after
    // startMs up to, not including, the last entry at or before endMs.
    const std::uint16_t* GetData(std::uint32_t dataID, int startMs, int endMs, int& count);
    const int* GetDeviceTime(int& count) const;
    const int* GetDeviceTime(int startMs, int& count) const;
    const int* GetLocalTime(int& count) const;
    const int* GetLocalTime(int startMs, int& count) const;
    int GetLocalTimeByDeviceTime(int deviceStartMs, int deviceEndMs, int& localStart, int& localEnd) const;
    int GetDeviceTimeByLocalTime(int localStartMs, int localEndMs, int& deviceStart, int& deviceEnd) const;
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

    // Makes (or replaces) the channel object of a code, with no file open.
    CKXChannel* AddChannel(std::uint32_t dataID, int bytesPerSecond);

private:
    int OpenCreate(const std::filesystem::path& folder, const FileDataHead* heads, unsigned int count);
    int OpenRead(const std::filesystem::path& folder, unsigned int openFlags);
    int OpenWrite(const std::filesystem::path& folder, const FileDataHead* heads, unsigned int count);
    int OpenOldVersion(const std::filesystem::path& folder);
    int IsMatched(const std::filesystem::path& folder, const FileDataHead* heads, unsigned int count);
    int OpenChannels(const std::filesystem::path& folder, const std::filesystem::path& listFile,
                     unsigned int openFlags, bool oldLayout);
    int LoadTimeFile(const std::filesystem::path& folder, unsigned int openFlags, bool oldLayout);
    void GetOffsetAndTotalSeconds(int startMs, int endMs, int& offset, int& total);
    void ForgetLastQuery() { mLastQueryValid = false; }
    bool IsWritable() const { return mIsOpen != 0 && (mMode == kModeCreate || mMode == kModeAppend); }

    std::filesystem::path mFolder;
    std::unique_ptr<internal::CPlainFile> mTimeFile;
    std::int64_t mTimeFileLength = 0;
    int mKeepTail = 0;
    int mIsOpen = 0;
    unsigned int mMode = 0;
    std::unique_ptr<internal::CTimeIndex> mIndex;
    QEL::Util::CByteBuf mTimeWriteBuffer;
    double mDeviceStartTime = 0.0;
    double mLocalStartTime = 0.0;
    std::vector<std::uint32_t> mChannelConfig;
    std::unique_ptr<FileDataHead> mTimeHead;
    std::map<std::uint32_t, std::unique_ptr<CKXChannel>> mChannels;
    int mReadBufTime = 0;
    int mWriteBufTime = 0;
    bool mLastQueryValid = false;
    int mLastQueryStart = 0;
    int mLastQueryEnd = 0;
    int mLastOffset = 0;
    int mLastTotal = 0;
};

} // namespace QEL::VY7::Buffer
