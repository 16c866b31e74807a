#pragma once
// The EDF export of one recording (what CEDFExport does): offers the
// recording's channels but Battery (30) and Impedance (32), then writes the
// chosen ones from 2 s after the device start to the end of the recording,
// scaled back to physical values on recordings of the VY7 family.
//
// A recording whose night is still being recorded (its record folder's
// lock is held by the acquisition) is refused with an ERROR line that says
// so: its end is not settled yet.
//
// Reports: (1031, 2, 0) recording or file cannot be opened or created, or
// the night is being recorded;
// (1031, 5, 0) no channel chosen or no second to write; (1030, total, done)
// after each 60-s block, where 0 stops the job with (1031, 4, 0) and no file;
// (1030, 100, 100) when the file is complete.

#include "buffer/FileDataHead.h"
#include "plugins/common/CProgressReporter.h"
#include "plugins/edf/EdfTypes.h"
#include "plugins/edf/core/CEdfRecordingWriter.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace QEL::VY7::Buffer {
class CKXBuffer;
}

namespace QEL::VY7::EDF {

class CExportSession {
public:
    static constexpr int kSkipSeconds = 2;

    explicit CExportSession(std::filesystem::path recordingFolder);
    ~CExportSession();
    CExportSession(const CExportSession&) = delete;
    CExportSession& operator=(const CExportSession&) = delete;

    // Opens the recording (again) and returns the offered channels, owned here;
    // null and 0 when it cannot be opened or offers nothing.
    const EDF_ChannelInfo* GetAllChnInfo(int& count, ProgressCallBack callback, void* user);
    // Writes the file: with selectByList the first offered channel of each
    // listed code, else every offered channel. 1 when the file is complete.
    int ExportFile(const std::filesystem::path& edfPath, int selectByList, const int* codes, int count);

    // The signals a choice gives, in the recording's channel order (for tests).
    std::vector<ExportSignal> ChosenSignals() const;
    int GetDeviceType() const { return m_deviceType; }

private:
    struct ChnExInfo {
        QEL::VY7::Buffer::FileDataHead head;
        int selected = 0;
        double factor = 1.0;
    };

    void Mark(int selectByList, const int* codes, int count);

    std::filesystem::path m_folder;
    int m_open = 0;
    int m_deviceType = 0;
    std::unique_ptr<QEL::VY7::Buffer::CKXBuffer> m_recording;
    std::vector<ChnExInfo> m_channels;
    std::vector<EDF_ChannelInfo> m_infos;
    std::vector<std::wstring> m_texts;
    QEL::VY7::Plugins::CProgressReporter m_reporter;
};

} // namespace QEL::VY7::EDF
