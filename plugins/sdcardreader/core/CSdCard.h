#pragma once
// One SD-card job of a host (the object behind the VY7_SD_Down_ functions):
// the index read with its listing, the selected record, its events, patient
// block and channel table, the card's identity, the conversion into a
// recording and the raw copy. Every selection selects the record asked for.

#include "plugins/common/CProgressReporter.h"
#include "plugins/sdcardreader/core/CSdRingReader.h"
#include "plugins/sdcardreader/core/SdCardFormat.h"
#include "plugins/sdcardreader/core/SdCardTypes.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Plugins::Sd {

class CSdCard {
public:
    struct RawRecord {
        std::array<unsigned char, kRecordSize> bytes{};
        std::int64_t indexOffset = 0;
    };

    CSdCard();

    // Reads the index; true with the listing, newest first.
    bool ReadIndex(const std::string& indexPath, ProgressCallBack callback, void* user,
                   std::vector<SD_IdxInfo>& listing);
    // Selects the record with this number; false when it is not listed.
    bool Select(int number);
    // Events of the record; false when it is not listed.
    bool Events(int number, std::vector<SD_EventInfo>& events);
    // Copies min(size, 512) bytes of the record's patient block.
    bool PatientBlock(int number, void* destination, int size);
    // The record's channel table; false when it is not listed.
    bool ChannelCodes(int number, std::vector<int>& codes);
    // The card's device code and 32 device-text bytes.
    int DeviceCode() const;
    const std::array<char, 32>& DeviceText() const { return m_header.deviceText; }

    // Converts the selected record with the listed channels into a new
    // recording at `destination`; the outcome goes through the callback.
    void Convert(const std::filesystem::path& destination, const int* codes, int count);
    // Copies the record raw to prefix + "Data.idx" and prefix + "Data.000" ...
    bool RawCopy(const std::string& prefix, int number);

    // Where "Filter.ini" is looked for (default: beside the program).
    void SetProgramFolder(std::filesystem::path folder) { m_programFolder = std::move(folder); }
    // Receives every log line (default: the Log library at WARN, prefixed
    // with the destination folder).
    void SetLogSink(LogSink sink) { m_log = std::move(sink); }
    const std::vector<RawRecord>& Records() const { return m_records; }
    const RawRecord* Selected() const { return m_selected < 0 ? nullptr : &m_records[m_selected]; }

    // Default sink: destination + ", " + message at WARN from "DownloadSD.cpp".
    static void LogToLibrary(const std::string& destination, const std::string& message);

private:
    void Log(const std::string& message) const;
    bool ConvertFrames(class CSdBlockConverter& converter, const IndexRecord& record, int& delivered);

    std::string m_base;
    std::string m_destination;
    std::vector<unsigned char> m_headerBytes;
    IndexHeader m_header;
    std::vector<RawRecord> m_records;
    int m_selected = -1;
    CProgressReporter m_reporter;
    int m_deviceCode = 0;
    int m_outputCounter = 0;
    bool m_rawCopyDone = false;
    std::filesystem::path m_programFolder;
    LogSink m_log;
};

} // namespace QEL::VY7::Plugins::Sd
