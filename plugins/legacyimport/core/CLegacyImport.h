#pragma once
// One old-format import (the object behind the OldFile_Convert_ functions):
// opens an older device file through DeviceBridge, finds its device type and
// channels, converts it into a recording and writes its sleep stages and
// respiratory events into the study's personal database.

#include "platform/devicebridge/DeviceBridge.h"
#include "plugins/common/CProgressReporter.h"

#include "buffer/CKXBuffer.h"
#include "buffer/_DateTime.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef __cplusplus
extern "C" {
#endif
// One channel of the old file; 12 bytes.
struct OldFile_ChannelItem {
    int code;             // channel code of the recording store
    int type;             // old-format channel type
    unsigned short rate;  // samples per second
    unsigned short index; // index within its type, from 1
};
#ifdef __cplusplus
}
static_assert(sizeof(OldFile_ChannelItem) == 12, "OldFile_ChannelItem is 12 bytes");
#endif

namespace QEL::VY7::Plugins::Legacy {

using LogSink = std::function<void(const std::string&)>;

class CLegacyImport {
public:
    static constexpr int kMaxChannels = 30;

    CLegacyImport();
    ~CLegacyImport();
    CLegacyImport(const CLegacyImport&) = delete;
    CLegacyImport& operator=(const CLegacyImport&) = delete;

    // The reader to use instead of the configured one (tests).
    void SetBridge(std::unique_ptr<QEL::DeviceBridge::CIDeviceBridge> bridge) {
        m_bridge = std::move(bridge);
    }
    void SetProgramFolder(std::filesystem::path folder) { m_programFolder = std::move(folder); }
    void SetLogSink(LogSink sink) { m_log = std::move(sink); }

    bool Open(const std::string& path, ProgressCallBack callback, void* user);
    // Copies min(size, 644) bytes of the patient block.
    bool PatientInfo(void* destination, int size) const;
    int DeviceType() const { return m_deviceType; }
    int Duration() const { return m_duration; }
    const QEL::VY7::Buffer::_DateTime& Start() const { return m_start; }
    // Converts into a new recording at `destination`; the outcome goes through the callback.
    void Go(const std::filesystem::path& destination);
    const std::vector<OldFile_ChannelItem>& Channels() const { return m_channels; }

    static int ChannelCode(int type, int index, bool rq600);
    static int StageNumber(int oldValue, int deviceType);
    static int EventSubtype(int kind);
    static double ConvertCoef(int type);

private:
    struct Answer {
        int sampleCount = 0;
        int count = 0;
        const std::int16_t* samples = nullptr;
    };
    // The data answer of a request; false when there is none.
    bool Request(int type, int index, int startMs, int lengthMs, Answer& answer);
    void BuildChannelList();
    bool WriteChannel(QEL::VY7::Buffer::CKXBuffer& recording, const OldFile_ChannelItem& item);
    bool WriteDatabase(const std::filesystem::path& database);
    void Log(const std::string& message) const;

    std::unique_ptr<QEL::DeviceBridge::CIDeviceBridge> m_bridge;
    void* m_handle = nullptr;
    CProgressReporter m_reporter;
    int m_deviceType = 0;
    int m_duration = 0;
    std::array<char, QEL::DeviceBridge::kPatientSize> m_patient{};
    QEL::VY7::Buffer::_DateTime m_start;
    std::vector<OldFile_ChannelItem> m_channels;
    std::filesystem::path m_programFolder;
    LogSink m_log;
    std::vector<std::uint16_t> m_block;
};

} // namespace QEL::VY7::Plugins::Legacy
