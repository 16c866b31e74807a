#pragma once
// The EDF import of one file (what CEDFImport does): reads the header for the
// host, then copies chosen signals into a new recording, one channel per
// signal (code 60000 + signal index), with a time index of one entry per
// whole second of the file (0 ... N-1).
//
// EDFlib reads the header; the data records are read in bulk, whole records
// front to back (CEdfRecordReader), after their annotations, minute after minute,
// every chosen signal taken out of the same records. Each copied second gets
// its time-index entry at once, so a stopped job leaves a recording of the
// minutes done. Seconds under a "Data gap" annotation (what the export writes
// for seconds the recording did not hold) become gaps of the time index again:
// no samples, no entry.
//
// A chosen signal the store cannot keep (no whole number of samples per
// second, a rate above a channel's, more samples than a channel file holds,
// a physical range its 16-bit samples cannot scale) is left out and named in
// the log; the other signals are imported.
//
// The header's numeric fields are read first as EDF writes them; one that is
// not, or that EDFlib reads otherwise, refuses the file by its name, as do
// more signals than EDFlib reads. A "Data gap" annotation whose time is no
// finite number marks nothing.
//
// Nothing is written for a file the store cannot hold: one longer than a
// recording's time index holds (CKXBuffer::kMaxSeconds), or one whose "Data
// gap" annotations cover every second, which holds as little to import as an
// annotation-only file; nor for a file whose recording the disk has no room
// for. An import that fails once the recording is made (a full disk, a read
// error) leaves nothing of it: the folder it made, or the files it added to a
// folder that was there, are removed. A stop keeps the minutes done.
//
// Reports: (1031, 2, 0) file unreadable, shorter than its header declares or
// with a header field as above, BDF, longer than a recording holds, none of
// the chosen signals can be stored, or the recording cannot be created;
// (1031, 3, 0) no room on the disk for the recording, or a read or write error
// while copying; (1031, 5, 0) no signal chosen, no whole second, or every
// second a gap; (1030, 100, 100 x b / (blocks + 1)) after minute b, where 0
// stops the job with (1031, 4, 0); (1030, 100, 100) when the recording is
// complete.

#include "plugins/common/CProgressReporter.h"
#include "plugins/edf/EdfTypes.h"
#include "plugins/edf/core/CEdfHandle.h"
#include "plugins/edf/core/CEdfRecordReader.h"
#include "plugins/edf/core/EDF_ChannelPara.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace QEL::VY7::Buffer {
class CKXBuffer;
}

namespace QEL::VY7::EDF {

class CImportSession {
public:
    static constexpr int kBlockSeconds = 60;

    explicit CImportSession(std::filesystem::path edfPath);
    ~CImportSession();
    CImportSession(const CImportSession&) = delete;
    CImportSession& operator=(const CImportSession&) = delete;

    // Opens the file (again) and returns its header, owned here; null when
    // EDFlib refuses the file.
    const EDF_BasicInfo* GetEDFInfo(ProgressCallBack callback, void* user);
    // Creates the recording in `folder` and copies the chosen signals; 1 when complete.
    int ImportFile(const std::filesystem::path& folder, int selectByList, const unsigned long* indexes,
                   int count);

private:
    // One chosen signal on its way into the recording.
    struct Channel {
        int index = 0; // of the signal in the file
        std::uint32_t code = 0;
        int rate = 0;
        std::int64_t recordOffset = 0; // its first byte within a data record
        int bytesPerRecord = 0;
        std::vector<unsigned char> pending; // stored samples from second m_firstPending on
        std::size_t pendingBytes = 0;       // of `pending`, the rest is room
    };

    void ConvertEdfInfo();
    // Where EDFlib read a header field otherwise than the header writes it, named; empty when nowhere.
    std::string Disagreement() const;
    // Why signal `index` cannot be stored as a channel over `seconds`; empty
    // when it can, and `rate` is then its samples per second.
    std::string SignalFault(int index, long long seconds, int& rate) const;
    // The seconds wholly under "Data gap" annotations, read through the open record reader.
    bool ReadGaps(long long seconds);
    // Reads records until every channel holds the samples of the seconds before `end`.
    bool ReadUpTo(long long end);
    // Writes seconds [m_firstPending, end) and indexes each one that is no gap; 0 on a write error.
    int WriteSeconds(long long end);
    // Whether the closed recording holds every second that is no gap, in every channel.
    bool IsComplete(const std::filesystem::path& folder, long long indexedSeconds) const;

    std::filesystem::path m_path;
    std::unique_ptr<edf_hdr_struct> m_header;
    CEdfHandle m_edf;
    int m_signalCount = 0;
    std::vector<EDF_ChannelPara> m_params;
    QEL::VY7::Plugins::CProgressReporter m_reporter;
    std::unique_ptr<QEL::VY7::Buffer::CKXBuffer> m_recording;
    EDF_BasicInfo m_info = {};
    std::vector<EDF_ChannelInfo> m_signals;
    std::vector<std::wstring> m_texts;
    std::wstring m_patient;
    EdfRecordLayout m_layout;
    bool m_hasLayout = false;
    CEdfRecordReader m_reader;
    std::vector<Channel> m_channels;
    long long m_firstPending = 0;
    long long m_recordDuration = 0; // 100-ns units
    std::vector<char> m_gap;        // per second of the file
};

} // namespace QEL::VY7::EDF
