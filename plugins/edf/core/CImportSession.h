#pragma once
// The EDF import of one file (what CEDFImport does): reads the header for the
// host, then copies chosen signals into a new recording, one channel per
// signal (code 60000 + signal index), with a time index of one entry per
// whole second of the file (0 ... N-1).
//
// The file is read once, front to back: minute after minute, each second of
// every chosen signal in turn (EDFlib would read the whole file again for each
// signal taken alone). Each copied second gets its time-index entry at once, so
// a stopped job leaves a recording of the minutes done.
//
// Reports: (1031, 2, 0) file unreadable, BDF, a rate that is no whole number
// of samples per second, or the recording cannot be created; (1031, 3, 0) a
// read or write error while copying; (1031, 5, 0) no signal chosen or no
// whole second; (1030, 100, 100 x b / (blocks + 1)) after minute b, where 0
// stops the job with (1031, 4, 0); (1030, 100, 100) when the recording is
// complete.

#include "plugins/common/CProgressReporter.h"
#include "plugins/edf/EdfTypes.h"
#include "plugins/edf/core/CEdfHandle.h"
#include "plugins/edf/core/EDF_ChannelPara.h"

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
    void ConvertEdfInfo();
    // Copies one second of every chosen signal and indexes it; 0 on a read or write error.
    int CopySecond(long long second, const std::vector<int>& rates);
    // Whether the closed recording holds every second of every channel.
    bool IsComplete(const std::filesystem::path& folder, long long seconds,
                    const std::vector<int>& rates) const;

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
    std::vector<int> m_digital;
    std::vector<unsigned char> m_bytes;
};

} // namespace QEL::VY7::EDF
