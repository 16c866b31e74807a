#pragma once
// The logic behind the EdfConverter functions: one recording, its offered
// channels and the conversion to EDF+ (whole recording, unscaled values).

#include "buffer/FileDataHead.h"
#include "plugins/edf/core/CEdfRecordingWriter.h"
#include "plugins/edfconverter/EdfConverter.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace QEL::VY7::Buffer {
class CKXBuffer;
}

namespace QEL::VY7::EDF {

class CConvertSession {
public:
    CConvertSession();
    ~CConvertSession();
    CConvertSession(const CConvertSession&) = delete;
    CConvertSession& operator=(const CConvertSession&) = delete;

    bool SetPath(const std::filesystem::path& recordingFolder, const std::filesystem::path& edfPath);
    EDF_ConvertChnInfo* GetAllChnInfo(int& count);
    bool Go(const int* codes, int count);
    void SetCallBack(ConvertEdfCallBack callback) { m_callback = callback; }

    // The signals of the current marks, in channel order (for tests).
    std::vector<ExportSignal> ChosenSignals() const;

private:
    struct ChnExInfo {
        QEL::VY7::Buffer::FileDataHead head;
        int selected = 0;
    };

    int m_open = 0;
    std::filesystem::path m_folder;
    std::filesystem::path m_edfPath;
    int m_deviceType = 0;
    std::unique_ptr<QEL::VY7::Buffer::CKXBuffer> m_recording;
    std::vector<EDF_ConvertChnInfo> m_infos;
    std::vector<ChnExInfo> m_channels;
    ConvertEdfCallBack m_callback = nullptr;
};

} // namespace QEL::VY7::EDF

// The opaque object of the function interface.
struct CConvertEDF {
    QEL::VY7::EDF::CConvertSession session;
};
