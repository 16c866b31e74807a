#pragma once
// The block step of an SD conversion: good frames gathered into blocks of up
// to 81 seconds, then per block the time index from the frames' own clock and
// every selected channel decoded, filtered (250 Hz: compensation, then notch,
// each continuous across blocks), freed of its DC (250 and 50 Hz), turned into
// 16-bit samples and written. Buffers and per-channel states are sized once
// from the selection.

#include "buffer/CKXBuffer.h"
#include "plugins/sdcardreader/core/CSdRingReader.h"
#include "plugins/sdcardreader/core/SdCardFormat.h"
#include "signalprep/CDealParaHandle.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace QEL::VY7::Plugins::Sd {

struct FilterSettings {
    bool notch = false;
    bool compensation = true;
    int notchFrequency = 50;

    // [Filter_Info] of "Filter.ini" in `folder`; without the file only the
    // compensation filter runs.
    static FilterSettings Load(const std::filesystem::path& folder);
};

class CSdBlockConverter {
public:
    static constexpr int kBlockBytes = 1 << 20;
    static constexpr int kBlockFrames = kBlockBytes / kFrameSize; // 81

    CSdBlockConverter(QEL::VY7::Buffer::CKXBuffer& recording, std::vector<ChannelEntry> channels,
                      FilterSettings filters, LogSink log);

    // Appends a good frame; a full block is converted.
    void Add(const unsigned char* frame);
    // Converts the pending frames.
    void Finish();

    int SecondsWritten() const { return m_written; }
    int BlocksConverted() const { return m_blocks; }
    int CompensationOrder() const { return m_compensation ? m_compensation->order : 0; }
    // What the filters do to the stored samples of a channel at `rate`, for
    // its head (FileDataHead::StoredSampleShift): each runs behind a history
    // of its last `order` inputs, so its output k is centred on input k -
    // order / 2 - 1.
    static int StoredSampleShift(const FilterSettings& filters, int rate);
    int NotchOrder() const { return m_notch ? m_notch->order : 0; }

private:
    struct Fir {
        std::vector<double> coefficients;
        int order = 0;
        // Per 250-Hz channel: the last `order` inputs and the first-block flag.
        std::vector<std::vector<int>> history;
        std::vector<bool> first;
    };

    void ConvertBlock();
    void WriteTimes();
    // One filter step over `count` samples of slot `slot`; count outputs.
    void FilterStep(Fir& fir, int slot, const int* in, int count, int* out);
    void Log(const std::string& message) const;

    QEL::VY7::Buffer::CKXBuffer& m_recording;
    std::vector<ChannelEntry> m_channels;
    std::vector<int> m_slot; // history slot of a 250-Hz channel, else -1
    std::vector<QEL::SignalPrep::CDealParaHandle> m_dc;
    std::optional<Fir> m_compensation;
    std::optional<Fir> m_notch;
    LogSink m_log;

    std::vector<unsigned char> m_block;
    int m_frames = 0;
    bool m_haveStart = false;
    std::int64_t m_start = 0;
    bool m_haveLast = false;
    std::int64_t m_last = 0;
    int m_written = 0;
    int m_blocks = 0;

    std::vector<int> m_decode;
    std::vector<int> m_stage;
    std::vector<int> m_filtered;
    std::vector<int> m_work;
    std::vector<int> m_joined;
    std::vector<std::uint16_t> m_out;
};

} // namespace QEL::VY7::Plugins::Sd
