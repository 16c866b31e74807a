/*
 * Keeps one recording as a folder: a sample file per channel, a time file with one record per
 * second and a list of the channels. Open chooses between creating, reading, appending and the old
 * layout, and closes everything again if a step fails, with the reason left in m_error and
 * m_errorText. Entry i of the time index belongs to second i of each channel file. Appending needs
 * all of them at one length, which Align restores, while a reader accepts shorter files and names
 * them in GetShortFiles. Methods that change the index first forget the cached query.
 */
#include "buffer/CKXBuffer.h"

#include "buffer/CFileErrorReporter.h"
#include "buffer/internal/CChannelList.h"
#include "buffer/internal/CFillMarks.h"
#include "buffer/internal/CFolderRepair.h"
#include "buffer/internal/CPlainFile.h"
#include "buffer/internal/CRecordingFolder.h"
#include "buffer/internal/CTimeFile.h"
#include "buffer/internal/CTimeIndex.h"
#include "buffer/internal/ChannelFileCheck.h"
#include "buffer/internal/ShiftedRead.h"
#include "foundation/utility/COleDate.h"
#include "foundation/utility/CPathHelper.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace QEL::VY7::Buffer {

namespace fs = std::filesystem;
using internal::CRecordingFolder;

namespace {

constexpr unsigned int kReadFlags = internal::kShareDenyNone;
// Opens what exists without truncating it. Creating a recording uses these flags as well, once the
// new file has its head.
constexpr unsigned int kAppendFlags =
    internal::kModeReadWrite | internal::kShareDenyWrite | internal::kModeCreate | internal::kModeNoTruncate;
// New files of a created recording: never over an existing file.
constexpr unsigned int kCreateFlags =
    internal::kModeWrite | internal::kShareDenyWrite | internal::kModeCreate | internal::kCreateNew;
// The OLE dates used here count in days, so milliseconds are divided by this before they are
// added.
constexpr double kMsPerDay = 86400000.0;
// How far the time file may run ahead of the longest channel: a crash can
// leave the channels' write buffers (at most a few thousand seconds) unwritten.
// A time file further ahead is damaged, whatever its length says.
constexpr std::int64_t kMaxTimeLeadSeconds = 86400;

// Packs rate and code into one number, rate in the upper half: 100 samples a second of channel 770
// give 0x00640302. Users get the code back with & 0xFFFF, which is why codes above 65535 are
// refused.
std::uint32_t ConfigEntry(int frequency, std::uint32_t dataID) {
    return static_cast<std::uint32_t>(frequency) << 16 | (dataID & 0xFFFF);
}

// Why a file of the recording cannot be made or opened: what stands at its
// name when that is no plain file (a link, a FIFO), a file already there
// for a new one, else the system's word.
std::string Reason(const fs::path& file, int error) {
    // A file that is merely missing is left to the system's error text, which says more about why
    // it could not be made or opened.
    if (const std::string stands = internal::NotAChannelFile(file); !stands.empty() && stands != "is missing")
        return "it " + stands;
    return error == EEXIST ? "a file of that name is there already" : std::strerror(error);
}

} // namespace

// Negative buffer times count as 0. A write buffer time of 0 makes WriteTime do nothing.
CKXBuffer::CKXBuffer(int readBufTime, int writeBufTime, int keepTail)
    : m_timeFile(std::make_unique<internal::CTimeFile>()), m_keepTail(keepTail),
      m_index(std::make_unique<internal::CTimeIndex>()), m_readBufTime(std::max(readBufTime, 0)),
      m_writeBufTime(std::max(writeBufTime, 0)), m_fillMarks(std::make_unique<internal::CFillMarks>()) {}

CKXBuffer::~CKXBuffer() {
    if (m_isOpen)
        Close();
    m_channels.clear();
}

// Returns 0, the failure value of the callers, so that they can record the reason and leave in one
// statement.
int CKXBuffer::Fail(Error error, std::string text) {
    m_error = error;
    m_errorText = std::move(text);
    return 0;
}

// Creates an unopened channel for the code, owned by m_channels; the returned pointer is only
// borrowed. Returns null for a code above 65535, a negative rate or a read buffer too large for an
// int. In the last two cases a channel already held under the code is gone as well.
CKXChannel* CKXBuffer::AddChannel(std::uint32_t dataID, int bytesPerSecond) {
    if (dataID > kMaxChannelCode) {
        Fail(kErrorChannelCode, "channel code " + std::to_string(dataID) +
                                    " is above 65535, the widest code a channel list keeps");
        return nullptr; // it would alias another channel in the 16-bit configuration
    }
    m_channels.erase(dataID); // a replaced channel flushes and closes on destruction
    if (bytesPerSecond < 0)
        return nullptr;
    // Multiplied in 64 bits so that the check against INT_MAX sees the true size. A rate or a
    // buffer time of 0 still gets a buffer of one byte.
    std::int64_t readCache = static_cast<std::int64_t>(bytesPerSecond) * m_readBufTime;
    if (readCache <= 0)
        readCache = 1;
    if (readCache > INT_MAX)
        return nullptr;
    // Exactly the write-buffer time, never rounded up: what a kill loses is
    // bounded by that time for every channel rate alike.
    std::int64_t writeBuf =
        std::max<std::int64_t>(static_cast<std::int64_t>(bytesPerSecond) * m_writeBufTime, 1);
    // Unlike the read buffer, a write buffer beyond INT_MAX does not refuse the channel but
    // shrinks to one byte.
    if (writeBuf > INT_MAX)
        writeBuf = 1;
    auto channel = std::unique_ptr<CKXChannel>(
        new CKXChannel(bytesPerSecond, static_cast<int>(readCache), static_cast<int>(writeBuf), m_keepTail));
    CKXChannel* raw = channel.get();
    m_channels[dataID] = std::move(channel);
    return raw;
}

// Opens a folder in one of three modes and returns 1, or 0 with an error set. Heads describe the
// channels to create or to append to; pass null and 0 when there are none. The object must be
// closed before it can be opened again.
int CKXBuffer::Open(const fs::path& folder, unsigned int mode, const FileDataHead* heads,
                    unsigned int count) {
    m_error = kErrorNone;
    m_errorText.clear();
    if ((heads == nullptr) != (count == 0) || m_isOpen || folder.empty())
        return Fail(kErrorArguments, "heads and their count come together, on a closed recording");
    if (mode != kModeCreate && mode != kModeRead && mode != kModeAppend)
        return Fail(kErrorArguments, "open mode " + std::to_string(mode) + " is not 1, 2 or 4");
    // Checked before the folder is made or any file touched, so a bad code leaves nothing behind.
    // A reader takes its channels from the folder, so its heads are not looked at.
    for (unsigned int i = 0; mode != kModeRead && i < count; ++i) {
        if (heads[i].dataID > kMaxChannelCode)
            return Fail(kErrorChannelCode, "channel code " + std::to_string(heads[i].dataID) +
                                               " is above 65535, the widest code a channel list keeps");
    }
    // A reader never makes the folder it reads: a mistyped or removed path stays absent.
    if (mode == kModeRead) {
        std::error_code error;
        if (!fs::is_directory(folder, error))
            return Fail(kErrorFolder, folder.string() + " is no recording folder (" +
                                          (error ? error.message() : std::string("not a folder")) + ")");
    } else if (!QEL::Util::CPathHelper::CreateDeepDirectory(folder)) {
        return Fail(kErrorFolder, folder.string() + " cannot be made");
    }
    // Stays 0 until every part is open. If a step fails, Close then skips its flush.
    m_isOpen = 0;
    ForgetLastQuery();
    int result = 0;
    // The presence of SignalCfg.xml alone marks the old layout, which has its own path and can
    // only be read.
    if (!CRecordingFolder::Exists(folder, "SignalCfg.xml")) {
        m_mode = mode;
        if (mode == kModeCreate) {
            result = OpenCreate(folder, heads, count);
        } else if (mode == kModeRead) {
            // A reader never writes into the folder it reads: what is missing is rebuilt in memory.
            result = OpenRead(folder, kReadFlags);
        } else {
            // An append may write, so a missing time file or channel list is rebuilt on disk, but
            // only if the folder's channel files gave Align something to work with. Otherwise
            // OpenWrite decides between creating and refusing.
            if (internal::CFolderRepair::Align(folder, false) > 0) {
                if (!CRecordingFolder::Exists(folder, "Signal.time"))
                    internal::CFolderRepair::TryRecoveryTimeFile(folder);
                if (!CRecordingFolder::Exists(folder, "SignalCfg.kxft"))
                    internal::CFolderRepair::TryRecoveryProfile(folder);
            }
            result = OpenWrite(folder, heads, count);
        }
    } else if (mode == kModeRead) {
        m_mode = mode;
        result = OpenOldVersion(folder);
    } else {
        Fail(kErrorOldLayout, "SignalCfg.xml: folders of the old layout open for reading only");
    }
    // Releases whatever the failed step had opened. The general text is used only when that step
    // left no reason of its own.
    if (!result) {
        Close();
        m_folder.clear();
        m_mode = 0;
        if (m_error == kErrorNone)
            Fail(kErrorFileFailed, folder.string() + " cannot be opened");
        return 0;
    }
    m_isOpen = 1;
    m_folder = folder;
    // Follows the time file because the marks may be kept in its head. A writer gets them with
    // write access, a reader for reading only.
    m_fillMarks->Load(m_folder, m_timeHead.get(), m_timeFile.get(),
                      IsWritable() ? internal::CFillMarks::Access::Write
                                   : internal::CFillMarks::Access::Read);
    // These channels had a blank head and got one from the channel list, which does not have the
    // fields of the whole recording. They are taken from the time head, which is known only now.
    for (std::uint32_t code : m_lostHeads) {
        CKXChannel* channel = GetChannelByID(code);
        if (channel == nullptr || channel->GetFileHead() == nullptr || !m_timeHead)
            continue;
        FileDataHead head = *channel->GetFileHead();
        head.TakeRecordingFields(*m_timeHead);
        channel->SetFileHead(head);
    }
    return 1;
}

bool CKXBuffer::HoldsRecording(const fs::path& folder) {
    return !CRecordingFolder::FindRecordingFile(folder).empty();
}

// Notes a stretch of seconds that were filled rather than recorded. Returns 0 for a recording that
// is not open for writing, a negative start or a length that is not positive.
int CKXBuffer::MarkFilled(int firstSecond, int seconds) {
    if (!IsWritable() || firstSecond < 0 || seconds <= 0)
        return 0;
    return m_fillMarks->Mark(firstSecond, seconds);
}

int CKXBuffer::StoreFilled() {
    return m_fillMarks->Store();
}

int CKXBuffer::GetUnstoredFilledSeconds() const {
    return m_fillMarks->GetUnstoredSeconds();
}

bool CKXBuffer::IsUnstoredFillInTimeHead() const {
    return m_fillMarks->IsUnstoredInTimeHead();
}

const std::string& CKXBuffer::GetFillProblem() const {
    return m_fillMarks->GetProblem();
}

const std::vector<CKXBuffer::FilledStretch>& CKXBuffer::GetFilledStretches() const {
    return m_fillMarks->GetStretches();
}

// Brings each open channel to the length of the time index: longer files are cut, shorter ones
// padded with the fill sample. A channel that fails turns the result to 0, but the others are
// still processed. The optional output is the device second where filling began, or -1 if nothing
// needed filling.
int CKXBuffer::FillChannelsToIndex(std::uint16_t fill, int* firstFilledSecond) {
    if (firstFilledSecond != nullptr)
        *firstFilledSecond = -1;
    if (!IsWritable())
        return 0;
    ForgetLastQuery();
    const std::vector<std::int32_t>& device = m_index->Device();
    const std::int64_t seconds = static_cast<std::int64_t>(device.size());
    // Starts one past the last entry, which at the end means that no channel was short.
    std::int64_t firstFilledEntry = seconds;
    int ok = 1;
    for (std::uint32_t entry : m_channelConfig) {
        CKXChannel* channel = GetChannelByID(entry & 0xFFFF);
        if (channel == nullptr || !channel->IsOpen() || channel->GetDataBytesPerSecond() <= 0)
            continue;
        // The file length that matches the index, in 64 bits: with 120 entries and 200 bytes a
        // second it is the head plus 24000 bytes.
        const std::int64_t want = FileDataHead::kSize + seconds * channel->GetDataBytesPerSecond();
        std::int64_t have = channel->GetLength();
        // Channel lengths are int, so this length could not be set or reached.
        if (want > INT_MAX) {
            ok = 0;
            continue;
        }
        if (have > want) {
            ok = channel->SetLength(static_cast<int>(want)) != 0 ? ok : 0;
            continue;
        }
        // The division rounds down, so a second held in part counts as filled: 2050 data bytes at
        // 200 a second give entry 10, although 50 of its bytes were recorded.
        if (have < want)
            firstFilledEntry = std::min<std::int64_t>(firstFilledEntry,
                                                      std::max<std::int64_t>(0, have - FileDataHead::kSize) /
                                                          channel->GetDataBytesPerSecond());
        // A sample is two bytes; an odd byte left by a damaged write is filled over.
        std::vector<unsigned char> block(4096);
        // Samples are stored low byte first.
        for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
            block[i] = static_cast<unsigned char>(fill & 0xFF);
            block[i + 1] = static_cast<unsigned char>(fill >> 8);
        }
        // Writes at most 4094 bytes at a time. The two bytes left over give room to start one byte
        // into the block.
        while (have < want) {
            const int n = static_cast<int>(
                std::min<std::int64_t>(want - have, static_cast<std::int64_t>(block.size()) - 2));
            // With an odd number of data bytes the last sample lacks its high byte. Starting at
            // block[1] supplies that byte first and keeps all later pairs in step; as 4094 is
            // even, this holds for the following rounds too.
            if (channel->Write(block.data() + ((have - FileDataHead::kSize) & 1), n) == 0) {
                ok = 0;
                break;
            }
            have += n;
        }
    }
    // The index holds milliseconds, the caller gets seconds. The check keeps an entry past the end
    // from being read.
    if (firstFilledSecond != nullptr && firstFilledEntry < seconds)
        *firstFilledSecond = device[static_cast<std::size_t>(firstFilledEntry)] / 1000;
    return ok;
}

// Makes a new recording: one file per head, then the time file, then the channel list. If any step
// fails, the files made in this call are removed again, so the folder does not keep half a
// recording.
int CKXBuffer::OpenCreate(const fs::path& folder, const FileDataHead* heads, unsigned int count) {
    if (heads == nullptr || count == 0)
        return Fail(kErrorChannelList, "SignalCfg.kxft is missing and no channels were given to create it");
    // The one guard against truncating a night: every path to creation comes here.
    const std::string existing = CRecordingFolder::FindRecordingFile(folder);
    if (!existing.empty())
        return Fail(kErrorRecordingExists,
                    existing + ": the folder holds a recording; a new one is never created over it");
    internal::CChannelList list;
    std::vector<fs::path> created;
    // Closes before it deletes, so no file is removed while open. Only paths in `created` are
    // touched: a file that already stood at a wanted name made the open fail and was never added.
    auto fail = [&](const fs::path& file, const char* what, int error) {
        Close();
        std::error_code ec;
        for (const auto& path : created)
            fs::remove(path, ec);
        return Fail(kErrorFileFailed,
                    file.filename().string() + " cannot be " + what + ": " + Reason(file, error));
    };
    for (unsigned int i = 0; i < count; ++i) {
        const FileDataHead& head = heads[i];
        // Files are numbered by the position of the head, not by channel code. The list is what
        // connects a name with its code.
        const std::string fileName = "Signal" + std::to_string(i + 1) + ".dat";
        const fs::path path = folder / fileName;
        list.AppendChannel(head, fileName);
        unsigned char raw[FileDataHead::kSize];
        head.Encode(raw);
        internal::CPlainFile file;
        // The head goes through a plain file first, because these flags insist on a new file. The
        // channel then reopens it for appending and finds a complete head.
        if (!file.Open(path, kCreateFlags)) {
            file.ReportFailure("open");
            return fail(path, "created", file.LastError());
        }
        created.push_back(path);
        if (!file.WriteAt(0, raw, FileDataHead::kSize)) {
            file.ReportFailure("write");
            return fail(path, "written", file.LastError());
        }
        file.Close();
        CKXChannel* channel = AddChannel(head.dataID, head.GetBytesPerSecond());
        if (channel == nullptr || !channel->Open(path, kAppendFlags))
            return fail(path, "opened", ENOENT);
        // The configuration keeps the order of the heads; loops over the channels use it and
        // report in that order.
        m_channelConfig.push_back(ConfigEntry(head.frequency, head.dataID));
        m_channelFiles[head.dataID] = fileName;
    }

    // The time file borrows the first channel's head, start times included, and describes itself
    // as code 0 with one record of 8 bytes a second.
    m_timeHead = std::make_unique<FileDataHead>(heads[0]);
    m_timeHead->frequency = 1;
    m_timeHead->dataID = 0;
    m_timeHead->bytesPerSample = 8;
    // A new night has not ended, whatever head it was made from.
    m_timeHead->endMark = 0;
    m_timeHead->unmarkedFillCount = 0;
    m_deviceStartTime = GetOleDateTime(m_timeHead->deviceStartTime);
    m_localStartTime = GetOleDateTime(m_timeHead->localStartTime);

    const fs::path timePath = folder / "Signal.time";
    if (!m_timeFile->Create(timePath, *m_timeHead)) {
        // Read before fail runs, since that closes the time file.
        const int error = m_timeFile->LastError();
        // If the file was opened, it was made here and has to go with the others. If not, whatever
        // stands at that name is left alone.
        if (m_timeFile->IsOpen())
            created.push_back(timePath);
        return fail(timePath, "created", error); // without it every recorded second would be lost
    }
    created.push_back(timePath);

    // Saved last, when all the files it names exist. A folder without the list is therefore one
    // whose creation did not finish or that lost the list later.
    const fs::path listPath = folder / "SignalCfg.kxft";
    if (!list.Save(listPath)) {
        CFileErrorReporter::Report(listPath, "save", 0);
        return fail(listPath, "saved", EIO);
    }
    return 1;
}

// Opens the files named in the channel list and checks each in turn: kind of file, opening,
// length, head. The first fault counts. When appending, a fault ends the whole opening; when
// reading, the channel is closed, remembered as refused and still listed.
int CKXBuffer::OpenChannels(const fs::path& folder, const internal::CChannelList& list,
                            unsigned int openFlags, bool oldLayout) {
    const bool appending = (openFlags & (internal::kModeWrite | internal::kModeReadWrite)) != 0;
    for (const auto& e : list.GetEntries()) {
        if (!e.IsChannel())
            continue;
        // Rates in the list are samples per second, and a sample has two bytes.
        CKXChannel* channel = AddChannel(e.dataID, e.frequency * 2);
        if (channel == nullptr)
            continue;
        const fs::path path = CRecordingFolder::Find(folder, e.fileName);
        // What is no regular file (a link, a folder, a FIFO, a device) is
        // never opened; the open itself follows no link either.
        std::string why = internal::NotAChannelFile(path);
        if (why.empty() && !channel->Open(path, openFlags))
            why = internal::WhyNotOpened(path, appending);
        // Asked only of a file that did open, since the length comes from the channel.
        if (why.empty())
            why = internal::ImplausibleLength(channel->GetLength(), e.frequency);
        // A head that is not this channel's, as the store writes it, is never
        // read as signal. A head of zero bytes only is the store's own file
        // with a lost head; it is read and named among the short files.
        if (const FileDataHead* head = why.empty() ? channel->GetFileHead() : nullptr) {
            const std::string fault = head->ChannelHeadFault(e.dataID, e.frequency, oldLayout);
            if (!fault.empty() && channel->IsHeadBlank()) {
                // The store's own file whose head a crash never wrote: the
                // channel list knows the channel, and its samples are kept.
                channel->SetFileHead(internal::HeadFromList(e));
                // Remembered for two reasons: Open completes these heads from the time head, and
                // GetShortFiles tells the user about them.
                m_lostHeads.insert(e.dataID);
            } else if (!fault.empty()) {
                why = "is no channel file of this recording (" + fault + ")";
            }
        }
        if (!why.empty()) {
            // A reader goes on without the channel, which stays listed without
            // data and is named among the refused files; an append must not go on.
            channel->Close();
            const std::string text = path.filename().string() + " (channel " + std::to_string(e.dataID) +
                                     ") " + why + "; none of it is read as signal";
            if (appending)
                return Fail(kErrorChannelFile, text);
            // GetShortFiles shows this text as it is.
            m_refusedFiles[e.dataID] = text;
        } else if (oldLayout) {
            const FileDataHead* head = channel->GetFileHead();
            if (head == nullptr)
                continue;
            // In the old layout the list is right about the rate, not the file's head, so rate and
            // sample size are set in memory to match.
            FileDataHead fixed = *head;
            fixed.frequency = static_cast<std::uint16_t>(e.frequency);
            fixed.bytesPerSample = 2;
            channel->SetFileHead(fixed);
        }
        // Reached by refused channels of a reader as well, so the configuration shows each channel
        // of the list that could be set up.
        m_channelConfig.push_back(ConfigEntry(e.frequency, e.dataID));
        m_channelFiles[e.dataID] = e.fileName;
    }
    return 1;
}

// Loads the list, the channels and the time file, in that order, because the time file is judged
// by the length of the channels. OpenWrite uses it too, with append flags; then nothing missing is
// rebuilt here.
int CKXBuffer::OpenRead(const fs::path& folder, unsigned int openFlags) {
    m_isOpen = 0;
    m_rebuiltTimeIndex = false;
    // Derived from the flags rather than from m_mode, as these decide how the files are really
    // opened.
    const bool reading = (openFlags & (internal::kModeWrite | internal::kModeReadWrite)) == 0;
    internal::CChannelList list;
    const fs::path listFile = CRecordingFolder::Find(folder, "SignalCfg.kxft");
    if (!CRecordingFolder::Exists(folder, "SignalCfg.kxft") && reading) {
        // The list is rebuilt in memory from the heads of the channel files; nothing is saved for
        // the next reader.
        if (internal::CFolderRepair::Align(folder, false) <= 0 ||
            internal::CFolderRepair::RebuiltProfile(folder, list) <= 0)
            return Fail(kErrorChannelList, "SignalCfg.kxft is missing and no channel file holds a readable "
                                           "head and a whole second to rebuild it from");
    } else if (!list.Load(listFile)) {
        return Fail(kErrorChannelList, listFile.filename().string() + " is missing or unreadable");
    }
    if (!OpenChannels(folder, list, openFlags, false))
        return 0;
    // A reader can do without the time file: the channels tell how many seconds there are, and the
    // index is made up from that count. An append needs the file itself and fails.
    if (!CRecordingFolder::Exists(folder, "Signal.time")) {
        FileDataHead head;
        std::int64_t records = 0;
        if (!reading || !internal::CFolderRepair::RebuiltTimeFile(folder, head, records) || records <= 0)
            return Fail(kErrorTimeFile,
                        "Signal.time is missing and no channel holds a whole second to rebuild it");
        m_timeHead = std::make_unique<FileDataHead>(head);
        m_index->Rebuild(records, head);
        m_deviceStartTime = GetOleDateTime(head.deviceStartTime);
        m_localStartTime = GetOleDateTime(head.localStartTime);
        m_index->AdjustTime();
        // Lets GetShortFiles say that gaps in the recording are unknown, as a rebuilt index cannot
        // have them.
        m_rebuiltTimeIndex = true;
        return 1;
    }
    return LoadTimeFile(folder, openFlags, false);
}

// Appends to a recording, or creates one in a folder that holds none. All checks come before the
// first file is opened for writing, so a refusal leaves the files as they were.
int CKXBuffer::OpenWrite(const fs::path& folder, const FileDataHead* heads, unsigned int count) {
    if (!CRecordingFolder::Exists(folder, "SignalCfg.kxft")) {
        // With the list gone but recording files present, creating would endanger them and
        // appending has no channels to go by, so both are refused.
        const std::string existing = CRecordingFolder::FindRecordingFile(folder);
        if (!existing.empty())
            return Fail(kErrorChannelList,
                        "SignalCfg.kxft is missing and cannot be rebuilt: no channel file holds "
                        "a readable head and a whole second; the folder (" +
                            existing + " ...) is neither appended to nor created over");
        return OpenCreate(folder, heads, count); // which refuses a folder that holds recording files too
    }
    if (!IsMatched(folder, heads, count))
        return Fail(kErrorChannelMismatch, "the channels to append differ from those in SignalCfg.kxft "
                                           "(number, codes or rates); the folder is left as it is");
    std::string problem;
    bool timeFileAtFault = false;
    // The check tells which kind of file is at fault, and the error code follows it, so a caller
    // can react without reading the text.
    if (!internal::CFolderRepair::CheckAppendable(folder, problem, timeFileAtFault))
        return Fail(timeFileAtFault ? kErrorTimeFile : kErrorChannelFile, problem);
    if (!OpenRead(folder, kAppendFlags))
        return 0;
    // The files may end at different seconds after a crash; new data may only follow once they
    // agree.
    return BringToOneLength();
}

// Reads a folder of the old layout. Unlike OpenRead it rebuilds nothing: without its list or its
// time file the folder does not open.
int CKXBuffer::OpenOldVersion(const fs::path& folder) {
    m_isOpen = 0;
    internal::CChannelList list;
    if (!list.Load(CRecordingFolder::Find(folder, "SignalCfg.xml")))
        return Fail(kErrorChannelList, "SignalCfg.xml is missing or unreadable");
    if (!OpenChannels(folder, list, kReadFlags, true))
        return 0;
    if (!CRecordingFolder::Exists(folder, "Signal.time"))
        return Fail(kErrorTimeFile, "Signal.time is missing");
    return LoadTimeFile(folder, kReadFlags, true);
}

// Tells whether the given heads are the channels of the folder's list, whatever their order.
// Number, codes and rates have to agree; the names of the files play no part.
int CKXBuffer::IsMatched(const fs::path& folder, const FileDataHead* heads, unsigned int count) {
    internal::CChannelList list;
    if (!list.Load(CRecordingFolder::Find(folder, "SignalCfg.kxft")))
        return 0;
    const auto& entries = list.GetEntries();
    // Counts all entries of the list, so an entry that is no channel makes the numbers differ.
    if (entries.size() != count)
        return 0;
    for (unsigned int i = 0; i < count; ++i) {
        // Codes are compared as text, so the list has to hold the plain decimal form.
        const std::string wanted = std::to_string(static_cast<int>(heads[i].dataID));
        auto it = std::find_if(entries.begin(), entries.end(), [&](const internal::CChannelList::Entry& e) {
            return e.elementName == "channel" && e.hasDataId && e.dataIdText == wanted;
        });
        if (it == entries.end() || it->frequency != heads[i].frequency)
            return 0;
    }
    return 1;
}

// The length of the longest channel in whole seconds; the division drops a last second that is
// incomplete. LoadTimeFile uses it to judge the time file.
int CKXBuffer::LongestChannelSeconds() const {
    int longest = 0;
    for (std::uint32_t entry : m_channelConfig) {
        const CKXChannel* channel = GetChannelByID(entry & 0xFFFF);
        if (channel != nullptr && channel->GetDataBytesPerSecond() > 0)
            longest = std::max(longest, (channel->GetLength() - FileDataHead::kSize) /
                                            channel->GetDataBytesPerSecond());
    }
    return longest;
}

// Opens the time file, checks its head and length and loads the index and both start times. It
// needs the channels opened before it, as their length sets the limit for the number of records.
int CKXBuffer::LoadTimeFile(const fs::path& folder, unsigned int openFlags, bool oldLayout) {
    const fs::path path = CRecordingFolder::Find(folder, "Signal.time");
    const std::string name = path.filename().string();
    if (!m_timeFile->Open(path, openFlags))
        return Fail(kErrorTimeFile, name + " cannot be opened: " + Reason(path, m_timeFile->LastError()));
    m_timeHead = std::make_unique<FileDataHead>();
    // The length is tested first, so a file too short for a head is not read as one.
    if (m_timeFile->GetDiskLength() < FileDataHead::kSize || !m_timeFile->ReadHead(*m_timeHead) ||
        !m_timeHead->HasMagic())
        return Fail(kErrorTimeFile, name + " is not a time file (too short, or without the recording mark); "
                                           "repairing the folder rebuilds it from the channels");
    // Checked against what the channels can hold before any memory is taken.
    const std::int64_t records = m_timeFile->GetDiskRecords();
    const std::int64_t longest = LongestChannelSeconds();
    // With channels of 28800 s, up to 28800 + 86400 = 115200 records are accepted, unless
    // kMaxSeconds is lower.
    if (records > std::min(longest + kMaxTimeLeadSeconds, kMaxSeconds))
        return Fail(kErrorTimeFile, name + " holds " + std::to_string(records) +
                                        " seconds where the channels hold at most " +
                                        std::to_string(longest) +
                                        ": it is damaged; repairing the folder cuts it to the channels");
    // Filled in by Load and used for the old layout only, where the head does not give the start.
    _DateTime start;
    const int read = m_index->Load(*m_timeFile, records, *m_timeHead, oldLayout, start);
    if (!read)
        return Fail(kErrorTimeFile, name + " cannot be read: " + Reason(path, m_timeFile->LastError()));
    if (oldLayout) {
        // The old layout has one clock, so device and local start are the same. Without a record
        // there is no start, and 0.0 stands for that.
        m_deviceStartTime = records > 0 ? GetOleDateTime(start) : 0.0;
        m_localStartTime = m_deviceStartTime;
    } else {
        m_deviceStartTime = GetOleDateTime(m_timeHead->deviceStartTime);
        m_localStartTime = GetOleDateTime(m_timeHead->localStartTime);
    }
    // Runs after the index is filled; the other places that rebuild or cut the index call it last
    // too.
    m_index->AdjustTime();
    return 1;
}

// Prepares an append: the time index and all channels must end at the same second, or new samples
// would be stored under the wrong time. Missing time records are added up to the shortest channel,
// then everything longer is cut to it.
int CKXBuffer::BringToOneLength() {
    // Channels hold whole seconds from their head on; a torn last second or time
    // record (a crash mid-write) goes first.
    if (!m_timeFile->CutTornRecord())
        return Fail(kErrorTimeFile, "Signal.time cannot be cut to whole records");
    // Serves only when there are no channels; then nothing is missing. Otherwise the first channel
    // replaces it.
    std::int64_t shortest = static_cast<std::int64_t>(m_index->Device().size());
    bool anyChannel = false;
    for (std::uint32_t entry : m_channelConfig) {
        const CKXChannel* channel = GetChannelByID(entry & 0xFFFF);
        // No null check is needed: when appending, a channel enters the configuration only after
        // it opened.
        const int seconds = (channel->GetLength() - FileDataHead::kSize) / channel->GetDataBytesPerSecond();
        shortest = anyChannel ? std::min<std::int64_t>(shortest, seconds) : seconds;
        anyChannel = true;
    }
    if (shortest > kMaxSeconds)
        return Fail(kErrorChannelFile, "the channel files hold more seconds than a recording can index");
    // A time index shorter than the channels (a head-only or cut time file) is
    // continued; cutting the channels to it would give up recorded samples.
    const int missing = static_cast<int>(shortest) - static_cast<int>(m_index->Device().size());
    if (missing > 0 && !m_index->Continue(missing, *m_timeHead, *m_timeFile))
        return Fail(kErrorTimeFile,
                    std::string("Signal.time cannot be continued to the length of the channels: ") +
                        std::strerror(m_timeFile->LastError()));
    m_isOpen = 1; // Align works on an open recording
    Align();
    m_isOpen = 0;
    return 1;
}

// Mends a folder on disk: first the channel list, then the time file, which needs the list, and
// last a trial opening for reading that proves the result. The object has to be closed and is
// closed again afterwards.
int CKXBuffer::Repair(const fs::path& folder) {
    m_error = kErrorNone;
    m_errorText.clear();
    if (m_isOpen)
        return Fail(kErrorArguments,
                    "a recording is open on this object; close it before repairing a folder");
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return Fail(kErrorFolder, folder.string() + " is not a folder");
    if (CRecordingFolder::Exists(folder, "SignalCfg.xml"))
        return Fail(kErrorOldLayout, "SignalCfg.xml: folders of the old layout are only read");
    // Checked again after the recovery, so a reported success without a file does not count.
    if (!CRecordingFolder::Exists(folder, "SignalCfg.kxft") &&
        (!internal::CFolderRepair::TryRecoveryProfile(folder) ||
         !CRecordingFolder::Exists(folder, "SignalCfg.kxft")))
        return Fail(kErrorChannelList, "SignalCfg.kxft is missing and no channel file holds a readable head "
                                       "to rebuild it from");
    std::string problem;
    if (!internal::CFolderRepair::RepairTimeFile(folder, problem))
        return Fail(kErrorTimeFile, problem);
    // Open sets its own error, so the reason for a failed trial reaches the caller.
    if (!Open(folder, kModeRead, nullptr, 0))
        return 0;
    Close();
    return 1;
}

// Writes out what is pending and returns to the empty state. The order matters: the flush needs
// m_isOpen, and the fill marks need the time file still open, since its head may have to keep
// them. Also called after a failed Open, where it only releases.
void CKXBuffer::Close() {
    if (m_isOpen)
        Flush(1);
    // The last chance for marks the fill file has not taken yet.
    if (IsWritable() && m_fillMarks->HasUnstored() && StoreFilled() == 0)
        QEL_LOG_ERROR("%s: %d s filled while the recorder's link was down are not marked (%s)%s",
                      m_folder.string().c_str(), GetUnstoredFilledSeconds(), GetFillProblem().c_str(),
                      IsUnstoredFillInTimeHead() ? "; the time file's head keeps them"
                                                 : "; they read as recorded data");
    m_timeFile->Close();
    // Destroying the channels closes their files; pointers handed out by AddChannel or
    // GetChannelByID end here.
    m_channels.clear();
    m_channelFiles.clear();
    m_refusedFiles.clear();
    m_lostHeads.clear();
    m_index->Clear();
    m_channelConfig.clear();
    m_rebuiltTimeIndex = false;
    m_fillMarks->Clear();
    m_isOpen = 0;
    ForgetLastQuery();
}

// Notes in the time file's head that the recording came to its end. A copy is written first and
// m_timeHead changes only once the file took it, so HasEnded does not claim more than was written.
int CKXBuffer::MarkEnded() {
    if (!IsWritable() || !m_timeHead || !m_timeFile->IsOpen())
        return 0;
    FileDataHead head = *m_timeHead;
    head.endMark = FileDataHead::kEnded;
    if (!m_timeFile->WriteHead(head))
        return 0;
    m_timeHead->endMark = FileDataHead::kEnded;
    return 1;
}

// False for a closed recording, and for one whose time head lacks the mark, as after a crash.
bool CKXBuffer::HasEnded() const {
    return m_isOpen != 0 && m_timeHead && m_timeHead->endMark == FileDataHead::kEnded;
}

// Writes the pending time records; a toDisk other than 0 is passed on to the file. Returns 0 if
// nothing is open.
int CKXBuffer::FlushTime(int toDisk) {
    if (!m_isOpen || !m_timeFile->IsOpen())
        return 0;
    return m_timeFile->Flush(toDisk);
}

// Flushes the time file and then the open channels. One failure does not stop the rest, so as much
// as possible is written; the result is 0 if any of them failed.
int CKXBuffer::Flush(int toDisk) {
    if (!m_isOpen)
        return 0;
    int ok = FlushTime(toDisk);
    for (auto& [id, channel] : m_channels) {
        if (channel->IsOpen() && !channel->Flush(toDisk))
            ok = 0;
    }
    return ok;
}

// Finds the first file with a write error, the time file before the channels and these in list
// order. Returns false, with `failure` unchanged, if there is none or the recording is not open
// for writing.
bool CKXBuffer::GetWriteFailure(WriteFailure& failure) const {
    if (!IsWritable())
        return false;
    if (m_timeFile->GetWriteError() != 0) {
        failure = {m_timeFile->GetPath().filename().string(), m_timeFile->GetWriteError()};
        return true;
    }
    for (std::uint32_t entry : m_channelConfig) {
        const std::uint32_t code = entry & 0xFFFF;
        const CKXChannel* channel = GetChannelByID(code);
        if (channel == nullptr || channel->GetWriteError() == 0)
            continue;
        const auto name = m_channelFiles.find(code);
        failure = {name != m_channelFiles.end() ? name->second : std::string(), channel->GetWriteError()};
        return true;
    }
    return false;
}

// Brings the recording back to a consistent state after write errors. Returns the result of the
// first flush: 0 means that data were given up, even though the files agree again.
int CKXBuffer::Settle() {
    if (!IsWritable())
        return 0;
    const int written = Flush(1);
    if (!written) {
        // What the disk did not take is gone: every file ends with what it holds.
        m_timeFile->DropUnwritten();
        for (auto& [id, channel] : m_channels)
            channel->DropUnwritten();
        auto& device = m_index->Device();
        // The index in memory must not name seconds that the time file does not hold, so it is cut
        // to the records on disk.
        const auto onDisk = static_cast<std::size_t>(std::max<std::int64_t>(0, m_timeFile->GetDiskRecords()));
        if (device.size() > onDisk)
            device.resize(onDisk);
        // Checked on its own because the local times can be fewer than the device times: one form
        // of WriteTime adds none.
        if (m_index->Local().size() > onDisk)
            m_index->Local().resize(onDisk);
    }
    // Dropping unwritten data leaves the files at different seconds. Align cuts them to the
    // shortest, and the second flush writes that out.
    Align();
    Flush(1);
    return written;
}

// Cuts the index and the channels to the shortest of them and returns that length in seconds, or 0
// if nothing is open. With an index of 100 and channels of 99 and 98 s the result is 98, and two
// time records are dropped.
int CKXBuffer::Align() {
    if (!m_isOpen)
        return 0;
    ForgetLastQuery();
    auto& device = m_index->Device();
    const int n = static_cast<int>(device.size());
    int result = n;
    std::vector<CKXChannel*> channels;
    for (std::uint32_t entry : m_channelConfig) {
        CKXChannel* channel = GetChannelByID(entry & 0xFFFF);
        if (channel == nullptr || !channel->IsOpen() || channel->GetDataBytesPerSecond() <= 0)
            continue;
        channels.push_back(channel);
        result =
            std::min(result, (channel->GetLength() - FileDataHead::kSize) / channel->GetDataBytesPerSecond());
    }
    // A file shorter than its head would otherwise give a negative length.
    result = std::max(result, 0);
    // Done even when no whole second is dropped, since this also removes the bytes of an
    // incomplete last second.
    for (CKXChannel* channel : channels)
        channel->SetLength(FileDataHead::kSize + result * channel->GetDataBytesPerSecond());
    if (result < n) {
        const int drop = n - result;
        device.resize(static_cast<std::size_t>(result));
        auto& local = m_index->Local();
        // Loses as many entries at its end as the device times did, and becomes empty if it holds
        // no more than that.
        if (!local.empty())
            local.resize(local.size() > static_cast<std::size_t>(drop) ? local.size() - drop : 0);
        if (IsWritable())
            m_timeFile->DropLast(drop);
    }
    // The stretches describe the old length, so they are dropped before the index is adjusted
    // again.
    m_index->Continuums().clear();
    m_index->AdjustTime();
    return result;
}

// Lists what a user should know about files that hold less than the index covers: refused
// channels, short ones, rebuilt heads, fill marks that were not stored, and a time file that was
// rebuilt or is too short. The time file comes first. An empty list means that nothing of this
// kind was found.
std::vector<CKXBuffer::ShortFile> CKXBuffer::GetShortFiles() const {
    std::vector<ShortFile> shortFiles;
    if (!m_isOpen)
        return shortFiles;
    const int indexed = static_cast<int>(m_index->Device().size());
    int longest = 0;
    for (std::uint32_t entry : m_channelConfig) {
        const std::uint32_t code = entry & 0xFFFF;
        // Nothing of a refused file is read, so it counts as holding 0 s and missing the whole
        // index.
        if (auto refused = m_refusedFiles.find(code); refused != m_refusedFiles.end()) {
            const auto name = m_channelFiles.find(code);
            shortFiles.push_back({name != m_channelFiles.end() ? name->second : std::string(), code, 0,
                                  indexed, false, refused->second});
            continue;
        }
        const CKXChannel* channel = GetChannelByID(code);
        if (channel == nullptr || !channel->IsOpen() || channel->GetDataBytesPerSecond() <= 0)
            continue;
        const int seconds =
            std::max(0, (channel->GetLength() - FileDataHead::kSize) / channel->GetDataBytesPerSecond());
        // Compared with the index below: if a channel is longer, it is the time file that is
        // short.
        longest = std::max(longest, seconds);
        const bool headRebuilt = m_lostHeads.count(code) != 0;
        // A rebuilt head is reported even if no second is missing, because rate and scale then
        // come from the list.
        if (seconds < indexed || headRebuilt) {
            auto name = m_channelFiles.find(code);
            shortFiles.push_back({name != m_channelFiles.end() ? name->second : std::string(),
                                  code,
                                  seconds,
                                  std::max(0, indexed - seconds),
                                  headRebuilt,
                                  {}});
        }
    }
    // Marks only the time head keeps: the seconds they name count as lost all the same.
    if (m_fillMarks->HasUnstored()) {
        // Code 0 belongs to no channel here; the refusal text set next is what the description
        // shows.
        ShortFile fill{kFillFileName, 0, 0, GetUnstoredFilledSeconds(), false, {}};
        fill.refusal = std::string(kFillFileName) + " lacks " + std::to_string(fill.missingSeconds) +
                       " s filled while the recorder's link was down (" +
                       (m_fillMarks->IsUnstoredInTimeHead()
                            ? "the time file's head keeps them, and they count as lost time"
                            : "they cannot be stored") +
                       ")";
        shortFiles.push_back(std::move(fill));
    }
    // For an index of 90 s and a longest channel of 100 s this reports 90 held and 10 missing.
    if (m_rebuiltTimeIndex || longest > indexed)
        shortFiles.insert(
            shortFiles.begin(),
            ShortFile{"Signal.time", 0, indexed, std::max(0, longest - indexed), m_rebuiltTimeIndex, {}});
    return shortFiles;
}

// Puts one entry of GetShortFiles into words. The order of the tests matters: a refusal text is
// complete in itself, then code 0 means the time file, and what remains are channels.
std::string CKXBuffer::DescribeShortFile(const ShortFile& file) {
    if (!file.refusal.empty())
        return file.refusal;
    const std::string held = std::to_string(file.heldSeconds) + " s";
    const std::string missing = std::to_string(file.missingSeconds) + " s";
    // Held plus missing is the length of the longest channel here, whereas for a channel below it
    // is the length of the index.
    if (file.dataID == 0 && file.rebuilt)
        return file.fileName + " is missing: the time index was rebuilt in memory from the channels (" +
               held + ", gaps it held are unknown" +
               (file.missingSeconds > 0 ? "; " + missing + " of longer channels are not indexed)" : ")");
    if (file.dataID == 0)
        return file.fileName + " indexes " + held + " where the channels hold " +
               std::to_string(file.heldSeconds + file.missingSeconds) + " s: " + missing +
               " of recorded data are not indexed";
    const std::string channel = file.fileName + " (channel " + std::to_string(file.dataID) + ")";
    // A channel with 90 s held and 10 missing reads "holds 90 s of the 100 s the time index
    // covers: 10 s missing".
    const std::string cut = "holds " + held + " of the " +
                            std::to_string(file.heldSeconds + file.missingSeconds) +
                            " s the time index covers: " + missing + " missing";
    if (file.rebuilt)
        return channel + " lost its head: it was rebuilt from the channel list, and its samples are read " +
               "at the list's rate, coefficient and zoom" + (file.missingSeconds > 0 ? "; it " + cut : "");
    return channel + " " + cut;
}

// Adds one second to the index and the time file. The index keeps milliseconds, the file gets the
// device time in seconds. Does nothing unless the recording is open for writing with a write
// buffer.
void CKXBuffer::WriteTime(std::int64_t deviceSeconds, std::int64_t localMs) {
    if (!IsWritable() || m_writeBufTime == 0)
        return;
    ForgetLastQuery();
    const auto seconds = static_cast<std::int32_t>(deviceSeconds);
    const auto local = static_cast<std::int32_t>(localMs);
    // Multiplied in 64 bits and then cut to 32, so a very large time wraps instead of overflowing
    // a signed int.
    m_index->Device().push_back(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t{seconds} * 1000)));
    m_index->Local().push_back(local);
    // The flush comes before the new record. With a buffer time of 10 the eleventh call writes the
    // ten waiting records and then keeps its own.
    if (m_timeFile->GetPendingRecords() >= m_writeBufTime)
        FlushTime(0);
    m_timeFile->Append(seconds, local);
}

// Takes a record already packed as in the file. Its lower 32 bits are the device seconds:
// 0x0000000500000003 adds 3000 ms to the index. The record is stored whole, but no local time is
// added to the index.
void CKXBuffer::WriteTime(std::int64_t record) {
    if (!IsWritable() || m_writeBufTime == 0)
        return;
    ForgetLastQuery();
    const auto seconds = static_cast<std::int32_t>(record & 0xFFFFFFFF);
    m_index->Device().push_back(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t{seconds} * 1000)));
    if (m_timeFile->GetPendingRecords() >= m_writeBufTime)
        FlushTime(0);
    m_timeFile->Append(record);
}

// Appends raw bytes to one channel and leaves the time index alone. The samples can be read by
// second only after WriteTime has added the matching entry.
int CKXBuffer::WriteData(std::uint32_t dataID, const void* data, int bytes) {
    CKXChannel* channel = GetChannelByID(dataID);
    if (channel == nullptr || !channel->IsOpen() || !IsWritable())
        return 0;
    return channel->Write(data, bytes);
}

// Turns a time range into a first entry and a number of entries, and keeps the last answer. Asking
// several channels for the same range then searches the index once, which is why ForgetLastQuery
// must be called when the index changes.
void CKXBuffer::GetOffsetAndTotalSeconds(int startMs, int endMs, int& offset, int& total) {
    if (m_lastQueryValid && startMs == m_lastQueryStart && endMs == m_lastQueryEnd) {
        offset = m_lastOffset;
        total = m_lastTotal;
        return;
    }
    m_lastQueryValid = true;
    m_lastQueryStart = startMs;
    m_lastQueryEnd = endMs;
    m_index->SecondsBetween(startMs, endMs, offset, total);
    m_lastOffset = offset;
    m_lastTotal = total;
}

// Samples of one channel for a time range, found through the cached query. Returns null with a
// count of 0 if the recording or the channel is not open.
const std::uint16_t* CKXBuffer::GetData(std::uint32_t dataID, int startMs, int endMs, int& count) {
    count = 0;
    CKXChannel* channel = GetChannelByID(dataID);
    if (!m_isOpen || channel == nullptr || !channel->IsOpen())
        return nullptr;
    int offset = 0;
    int total = 0;
    GetOffsetAndTotalSeconds(startMs, endMs, offset, total);
    return internal::ReadStoredSeconds(*channel, m_index->Device(), offset, total, channel->ShiftedSamples(),
                                       count);
}

// Takes the seconds that start within startMs up to but not including endMs. With entries 0, 1000,
// 2000 and 3000, the range 1000 to 3000 gives the two entries from index 1. The search relies on
// ascending device times.
const std::uint16_t* CKXBuffer::GetSecondsIn(std::uint32_t dataID, int startMs, int endMs, int& count) {
    count = 0;
    if (!m_isOpen)
        return nullptr;
    const std::vector<std::int32_t>& device = m_index->Device();
    const auto first = std::lower_bound(device.begin(), device.end(), startMs);
    const auto end = std::lower_bound(first, device.end(), endMs);
    // An empty or reversed range gives 0 seconds, which GetStoredSeconds answers with null.
    return GetStoredSeconds(dataID, static_cast<int>(first - device.begin()), static_cast<int>(end - first),
                            count);
}

// Reads by position in the index rather than by time. The range must lie wholly inside the index:
// with 100 entries, 10 seconds from entry 95 give null, not the 5 that exist.
const std::uint16_t* CKXBuffer::GetStoredSeconds(std::uint32_t dataID, int first, int seconds, int& count) {
    count = 0;
    CKXChannel* channel = GetChannelByID(dataID);
    const auto indexed = static_cast<std::int64_t>(m_index->Device().size());
    if (!m_isOpen || channel == nullptr || !channel->IsOpen() || first < 0 || seconds <= 0 ||
        std::int64_t{first} + seconds > indexed)
        return nullptr;
    return internal::ReadStoredSeconds(*channel, m_index->Device(), first, seconds, channel->ShiftedSamples(),
                                       count);
}

int CKXBuffer::GetChannelSampleShift(std::uint32_t dataID) const {
    CKXChannel* channel = GetChannelByID(dataID);
    return channel != nullptr ? internal::ChannelSampleShift(*channel) : 0;
}

// Points into the index itself, so the pointer holds only until the index next changes, for
// instance by WriteTime or Close. An empty index gives null.
const int* CKXBuffer::GetDeviceTime(int& count) const {
    count = m_isOpen ? static_cast<int>(m_index->Device().size()) : 0;
    return count > 0 ? m_index->Device().data() : nullptr;
}

// The part of the device times that From selects for startMs, under the same limit on the
// pointer's life.
const int* CKXBuffer::GetDeviceTime(int startMs, int& count) const {
    count = 0;
    return m_isOpen ? internal::CTimeIndex::From(m_index->Device(), startMs, count) : nullptr;
}

const int* CKXBuffer::GetLocalTime(int& count) const {
    count = m_isOpen ? static_cast<int>(m_index->Local().size()) : 0;
    return count > 0 ? m_index->Local().data() : nullptr;
}

const int* CKXBuffer::GetLocalTime(int startMs, int& count) const {
    count = 0;
    return m_isOpen ? internal::CTimeIndex::From(m_index->Local(), startMs, count) : nullptr;
}

// Translates a range of device time into local time with the help of both index columns. Returns
// -1 if nothing is open or the time head's timeKind is not 3.
int CKXBuffer::GetLocalTimeByDeviceTime(int deviceStartMs, int deviceEndMs, int& localStart,
                                        int& localEnd) const {
    if (!m_isOpen || !m_timeHead || m_timeHead->timeKind != 3)
        return -1;
    return internal::CTimeIndex::MapRange(m_index->Device(), m_index->Local(), deviceStartMs, deviceEndMs,
                                          localStart, localEnd);
}

// The same mapping with the two columns exchanged.
int CKXBuffer::GetDeviceTimeByLocalTime(int localStartMs, int localEndMs, int& deviceStart,
                                        int& deviceEnd) const {
    if (!m_isOpen || !m_timeHead || m_timeHead->timeKind != 3)
        return -1;
    return internal::CTimeIndex::MapRange(m_index->Local(), m_index->Device(), localStartMs, localEndMs,
                                          deviceStart, deviceEnd);
}

// Adds the stretches of recorded time that touch the range to `continuums`, without clearing it
// first. The stretches are given whole and not clipped to the range.
void CKXBuffer::GetTimeContinuums(int startMs, int endMs, std::vector<Continuum>& continuums) const {
    std::vector<Continuum> pieces;
    std::vector<Continuum> next;
    for (const Continuum& whole : m_index->Continuums()) {
        // Seconds filled while a link was down hold no data: a stretch breaks
        // around them, so the views show the gap.
        pieces.assign(1, whole);
        // Each filled stretch is applied to the pieces the previous ones left, so several gaps in
        // one stretch cut it several times.
        for (const FilledStretch& filled : m_fillMarks->GetStretches()) {
            const std::int64_t first = std::int64_t{filled.firstSecond} * 1000;
            const std::int64_t after = first + std::int64_t{filled.seconds} * 1000;
            next.clear();
            for (const Continuum& p : pieces) {
                if (after <= p.start || first > p.end) {
                    next.push_back(p);
                    continue;
                }
                // An end is the start of the last second, hence the 1000 less. Filling 2 s from
                // second 3 splits 0 to 9000 into 0 to 2000 and 5000 to 9000.
                if (first - 1000 > p.start)
                    next.push_back({p.start, static_cast<std::int32_t>(first - 1000)});
                if (after < p.end)
                    next.push_back({static_cast<std::int32_t>(after), p.end});
            }
            pieces.swap(next);
        }
        // A stretch holds its last second (from c.end) too.
        for (const Continuum& c : pieces) {
            // A stretch with end 9000 covers time up to 10000, so it still meets a range that
            // starts at 9500. The sum is made in 64 bits because the end may be close to the
            // largest int.
            if (std::int64_t{c.end} + 1000 > startMs && c.start < endMs)
                continuums.push_back(c);
        }
    }
}

void CKXBuffer::UpdateTimeContinuum() {
    if (m_isOpen)
        m_index->UpdateTimeContinuum();
}

double CKXBuffer::GetDeviceStartTime() const {
    return m_isOpen ? m_deviceStartTime : 0.0;
}

double CKXBuffer::GetLocalStartTime() const {
    return m_isOpen ? m_localStartTime : 0.0;
}

// The end is where the last second starts, not where it stops: a last entry of 119000 ms adds 119
// s to the start. Without entries it equals the start, and a closed recording gives 0.0.
double CKXBuffer::GetDeviceEndTime() const {
    if (!m_isOpen)
        return 0.0;
    const auto& v = m_index->Device();
    return v.empty() ? m_deviceStartTime : m_deviceStartTime + v.back() / kMsPerDay;
}

// Uses the local times alone, so without any it falls back to the local start even if device times
// exist.
double CKXBuffer::GetLocalEndTime() const {
    if (!m_isOpen)
        return 0.0;
    const auto& v = m_index->Local();
    return v.empty() ? m_localStartTime : m_localStartTime + v.back() / kMsPerDay;
}

// Null while closed; otherwise owned by this object and replaced by the next opening.
const FileDataHead* CKXBuffer::GetTimeFileHead() const {
    return m_isOpen ? m_timeHead.get() : nullptr;
}

const FileDataHead* CKXBuffer::GetChannelFileHead(std::uint32_t dataID) {
    CKXChannel* channel = GetChannelByID(dataID);
    return channel != nullptr ? channel->GetFileHead() : nullptr;
}

int CKXBuffer::GetChannelDataBytesPerSecond(std::uint32_t dataID) const {
    CKXChannel* channel = GetChannelByID(dataID);
    return channel != nullptr ? channel->GetDataBytesPerSecond() : 0;
}

// One entry per listed channel, rate in the upper and code in the lower 16 bits, as ConfigEntry
// packs them. A reader finds refused channels here too.
const std::uint32_t* CKXBuffer::GetChannelConfig(int& count) const {
    count = m_isOpen ? static_cast<int>(m_channelConfig.size()) : 0;
    return count > 0 ? m_channelConfig.data() : nullptr;
}

int CKXBuffer::HasChannel(std::uint32_t dataID) const {
    return m_channels.count(dataID) != 0 ? 1 : 0;
}

// Null for an unknown code. A channel that is found need not be open, since a reader keeps refused
// ones, so callers check IsOpen before they use its data.
CKXChannel* CKXBuffer::GetChannelByID(std::uint32_t dataID) const {
    auto it = m_channels.find(dataID);
    return it != m_channels.end() ? it->second.get() : nullptr;
}

// Fields that make no valid date give 0.0, so a caller cannot tell a bad date from day zero of the
// OLE calendar.
double CKXBuffer::GetOleDateTime(const _DateTime& date) {
    const QEL::Util::COleDate::Fields fields{date.year,   date.month,  date.day, date.hour,
                                             date.minute, date.second, 0,        0};
    double oleDate = 0.0;
    return QEL::Util::COleDate::FromFields(fields, oleDate) == 1 ? oleDate : 0.0;
}

// The way back from an OLE date. A value that cannot be split into fields gives a date with year
// 0xFFFF and month 255, which no real date has.
_DateTime CKXBuffer::GetVY7DateTime(double oleDate) {
    QEL::Util::COleDate::Fields fields;
    if (QEL::Util::COleDate::ToFields(oleDate, fields) == 0)
        return _DateTime{0xFFFF, 255, 255, 255, 255, 255, 254};
    return _DateTime{static_cast<std::uint16_t>(fields.year),    static_cast<std::uint8_t>(fields.month),
                     static_cast<std::uint8_t>(fields.day),      static_cast<std::uint8_t>(fields.hour),
                     static_cast<std::uint8_t>(fields.minute),   static_cast<std::uint8_t>(fields.second),
                     static_cast<std::uint8_t>(fields.dayOfWeek)};
}

} // namespace QEL::VY7::Buffer
