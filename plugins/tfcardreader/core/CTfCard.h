#pragma once
// One TF-card job of a host (the object behind the WM5_TF_Down_ functions):
// the index read with its listing and the conversion of one record into a
// recording. Data files are read through CIDataFiles, so tests and fuzzers
// feed bytes; positions outside the files count as missing data.

#include "plugins/common/CProgressReporter.h"
#include "plugins/sdcardreader/core/CDataFiles.h"
#include "plugins/tfcardreader/core/TfCardFormat.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifdef __cplusplus
extern "C" {
#endif
#pragma pack(push, 4)
// One listed record; 24 bytes.
struct TF_IdxInfo {
    int number;
    double startDate; // OLE date
    int startStatus;  // 0 valid, 1 invalid
    int seconds;
    int reserved;
};
#pragma pack(pop)
#ifdef __cplusplus
}
static_assert(sizeof(TF_IdxInfo) == 24, "TF_IdxInfo is 24 bytes");
#endif

namespace QEL::VY7::Plugins::Tf {

using LogSink = std::function<void(const std::string&)>;

// Reads the frames of one record: frames of the record go to the handler,
// frames without a marker are dropped and the next one searched for near
// them, a frame of another record ends the reading.
class CTfFrameReader {
public:
    enum class Outcome { Complete, Stopped, OtherRecord, DataMissing };
    struct Result {
        Outcome outcome = Outcome::Complete;
        int delivered = 0;
        int dropped = 0;
    };
    // (frame, second c); false stops.
    using FrameHandler = std::function<bool(const unsigned char* frame, int c)>;

    CTfFrameReader(Sd::CIDataFiles& files, LogSink log) : m_files(files), m_log(std::move(log)) {}
    Result Read(const TfRecord& record, const FrameHandler& onFrame);

private:
    Sd::CIDataFiles& m_files;
    LogSink m_log;
};

class CTfCard {
public:
    CTfCard() = default;

    bool ReadIndex(const std::string& indexPath, ProgressCallBack callback, void* user,
                   std::vector<TF_IdxInfo>& listing);
    int DeviceCode() const { return m_header.deviceCode; }
    const std::array<char, 32>& DeviceText() const { return m_header.deviceText; }
    // Converts the record into a new recording; the outcome goes through the callback.
    void Convert(const std::filesystem::path& destination, int number);

    void SetLogSink(LogSink sink) { m_log = std::move(sink); }
    static void LogToLibrary(const std::string& message);

private:
    void Log(const std::string& message) const;

    std::string m_base;
    TfHeader m_header;
    std::vector<std::array<unsigned char, kRecordSize>> m_records;
    CProgressReporter m_reporter;
    LogSink m_log;
};

} // namespace QEL::VY7::Plugins::Tf
