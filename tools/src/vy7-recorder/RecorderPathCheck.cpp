// recorder-path-check: does a live recording of a recording folder played by
// vy7-recorder hold that folder's samples after the acquisition's own
// conversion? Test aid, not shipped.
//
// Every channel of RECORDING (a PC_RawData folder) that the NIGHT folder holds
// is rebuilt from what the simulator sends, through the steps of the live
// channel buffers: waveform samples in blocks of 0.6 s, the 33-tap
// compensation filter above 50 Hz (history of zeros at the start), the DC
// removal and the 16-bit conversion of SignalPrep; status channels by the
// listener's rules. A status channel must equal that stream from some start on.
// A waveform may differ from it only by the baseline that the DC removal
// holds: its integer averages stop anywhere within their window's width,
// so the baseline depends on how the stream began. After a settling time,
// expected minus recorded stays within 64 and steps by at most 1 from
// sample to sample, which no fault of sign, offset, scale or packing passes.
// Every channel a calibration factor scales must carry in its head
// (convertCoef x zoom) the physical value per step it is sent at: the
// night's own, for the EEG and EOG a recorder's 0.0447 uV or finer, so that
// the recording holds the night in its units. With `--physical DIR` the
// night after the conversion is written per channel to DIR/<code>.f64 in its
// physical units (little-endian doubles, sample k beside recorded sample k).
// Prints one line per channel and exits 0 when all match, 1 when one does
// not, 2 on bad usage.

#include "comm/devproto/VY7DeviceBlocks.h"
#include "signalprep/SignalPrep.h"
#include "tools/src/vy7-recorder/CRecordingSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::Tools::Vy7Sim::CRecordingSource;

namespace {

constexpr int kHeadSize = 512;
constexpr int kSettleSeconds = 10;
constexpr int kBaselineWidth = 64;
constexpr int kSlowCodes[] = {6, 18, 7, 8, 12, 26, 27};
constexpr int kStatusCodes[] = {30, 21, 31, 19, 16};

struct Recorded {
    int code = 0;
    int rate = 0;
    double stepValue = 0.0; // convertCoef x zoom of its head
    std::vector<std::uint16_t> samples;
};

double HeadDouble(const std::vector<unsigned char>& bytes, std::size_t offset) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | bytes[offset + static_cast<std::size_t>(i)];
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The night after the conversion in its physical units, from recorded sample 0 on.
bool WritePhysical(const fs::path& file, const std::vector<std::uint16_t>& expected, std::size_t start,
                   std::size_t count, int zero, double stepValue) {
    std::ofstream out(file, std::ios::binary);
    for (std::size_t i = 0; i < count; ++i) {
        const double value = (static_cast<int>(expected[start + i]) - zero) * stepValue;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        for (int b = 0; b < 8; ++b)
            out.put(static_cast<char>(bits >> (8 * b)));
    }
    return static_cast<bool>(out);
}

bool ReadChannel(const fs::path& file, Recorded& out) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    if (bytes.size() < kHeadSize)
        return false;
    out.code = static_cast<int>(bytes[96] | bytes[97] << 8 | bytes[98] << 16 |
                                static_cast<unsigned>(bytes[99]) << 24);
    out.rate = bytes[100] | bytes[101] << 8;
    out.stepValue = HeadDouble(bytes, 104) * HeadDouble(bytes, 112);
    for (std::size_t at = kHeadSize; at + 1 < bytes.size(); at += 2)
        out.samples.push_back(static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8));
    return out.rate > 0;
}

// The listener's rules for the status channels.
std::uint16_t StatusValue(int code, std::int32_t value) {
    if (code == 21 && value > 100)
        return 0;
    if (code == 19 && value != 0 && value != 1 && value != 2 && value != 4 && value != 5)
        return 0;
    return static_cast<std::uint16_t>(value);
}

// What the live channel buffer of `code` writes for the first `count` samples
// the recorder sends: output k of a fast channel is filtered up to sent sample k - 1.
std::vector<std::uint16_t> Expected(const CRecordingSource& night, int code, int rate, std::size_t count) {
    std::vector<std::uint16_t> out;
    if (std::find(std::begin(kStatusCodes), std::end(kStatusCodes), code) != std::end(kStatusCodes)) {
        for (std::size_t k = 0; k < count; ++k)
            out.push_back(StatusValue(code, night.Stored(static_cast<std::uint16_t>(code), k, 1, 0)));
        return out;
    }
    const bool slow = std::find(std::begin(kSlowCodes), std::end(kSlowCodes), code) != std::end(kSlowCodes);
    const int sentRate = slow ? 50 : 250;
    std::vector<int> sent(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::int32_t raw = night.Raw(static_cast<std::uint16_t>(code), k, sentRate, 0);
        // The listener's values: unsigned 16 bits at 50 Hz, 24 bits moved to 0 at 2^23.
        sent[k] = slow ? std::clamp(raw + 32768, 0, 65535) : std::clamp(raw, -8388608, 8388607) + 8388608;
    }
    std::vector<int> input;
    if (rate > 50) {
        double taps[33] = {};
        int order = 33;
        DataPrep_FirCoeDesign(0.0, 0.0, taps, &order, 8);
        std::vector<int> padded(static_cast<std::size_t>(order), 0);
        padded.insert(padded.end(), sent.begin(), sent.end());
        input.resize(count);
        int produced = 0;
        DataPrep_Filter_Int(padded.data(), static_cast<int>(padded.size()), taps, order, input.data(),
                            &produced);
        input.resize(static_cast<std::size_t>(std::max(produced, 0)));
    } else {
        input = sent;
    }
    DealPara* state = DataPrep_CreateDealPara();
    const std::size_t batch = static_cast<std::size_t>(rate * 6 / 10);
    std::vector<int> work;
    std::vector<unsigned short> converted;
    for (std::size_t at = 0; at + batch <= input.size(); at += batch) {
        work.resize(batch);
        converted.resize(batch);
        DataPrep_RemoveDCNew(code, input.data() + at, work.data(), static_cast<int>(batch), state);
        DataPrep_IntConvertUnShort(code, work.data(), converted.data(), static_cast<int>(batch));
        out.insert(out.end(), converted.begin(), converted.end());
    }
    DataPrep_ReleaseDealPara(state);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const bool dump = argc == 5 && std::string(argv[3]) == "--physical";
    if (argc != 3 && !dump) {
        std::fputs("usage: recorder-path-check NIGHT_DIR RECORDING_DIR [--physical DIR]\n", stderr);
        return 2;
    }
    CRecordingSource night;
    std::string error;
    if (!night.Open(argv[1], error)) {
        std::fprintf(stderr, "recorder-path-check: %s\n", error.c_str());
        return 2;
    }
    std::vector<Recorded> channels;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(argv[2], ec)) {
        Recorded channel;
        if (entry.path().extension() == ".dat" && ReadChannel(entry.path(), channel))
            channels.push_back(std::move(channel));
    }
    if (channels.empty()) {
        std::fprintf(stderr, "recorder-path-check: no channel file in %s\n", argv[2]);
        return 2;
    }
    std::sort(channels.begin(), channels.end(),
              [](const Recorded& a, const Recorded& b) { return a.code < b.code; });
    int failed = 0, compared = 0;
    for (const Recorded& channel : channels) {
        if (night.Stored(static_cast<std::uint16_t>(channel.code), 0, 1, -1) < 0 || channel.samples.empty())
            continue; // not a channel of the night (a ventilator's, or one it lacks)
        // The recording starts a few seconds into the stream at most.
        const std::size_t reach = static_cast<std::size_t>(channel.rate) * 20;
        const std::vector<std::uint16_t> expected =
            Expected(night, channel.code, channel.rate, channel.samples.size() + reach + 2 * channel.rate);
        // The start: the best match of two seconds after the settling, then all of it.
        const bool status = channel.rate < 50;
        const std::size_t settle = status ? 0 : static_cast<std::size_t>(channel.rate) * kSettleSeconds;
        if (channel.samples.size() <= settle + 1)
            continue;
        auto mismatches = [&](std::size_t start, std::size_t from, std::size_t to) {
            std::size_t wrong = 0;
            for (std::size_t i = from; i < to; ++i) {
                const int d = expected[start + i] - channel.samples[i];
                if (status)
                    wrong += d != 0 ? 1 : 0;
                else
                    wrong += std::abs(d) > kBaselineWidth ||
                                     std::abs(d - (expected[start + i - 1] - channel.samples[i - 1])) > 1
                                 ? 1
                                 : 0;
            }
            return wrong;
        };
        const std::size_t from = std::max<std::size_t>(settle, 1);
        // Two seconds of a waveform; all of a status channel, whose values hold for long.
        const std::size_t probe =
            status ? channel.samples.size()
                   : std::min<std::size_t>(channel.samples.size(), from + 2 * channel.rate);
        std::size_t bestStart = 0, bestWrong = SIZE_MAX;
        for (std::size_t start = 0; start <= reach && start + channel.samples.size() <= expected.size();
             ++start) {
            const std::size_t wrong = mismatches(start, from, probe);
            if (wrong < bestWrong) {
                bestWrong = wrong;
                bestStart = start;
            }
            if (wrong == 0)
                break;
        }
        bestWrong = mismatches(bestStart, from, channel.samples.size());
        // The physical scale: what one step is worth as sent and in the recording.
        const double nightStep = night.StepValue(static_cast<std::uint16_t>(channel.code));
        const bool scaled =
            QEL::VY7::Device::_IndexItemD::IndexOf(static_cast<std::uint32_t>(channel.code)) >= 0;
        const bool scaleKept =
            !scaled || std::abs(channel.stepValue - nightStep) <= 1e-9 * std::abs(nightStep);
        ++compared;
        failed += bestWrong != 0 || !scaleKept ? 1 : 0;
        std::printf("channel %d rate %d samples %zu start %.3f s mismatched %zu step %g%s\n", channel.code,
                    channel.rate, channel.samples.size(), static_cast<double>(bestStart) / channel.rate,
                    bestWrong, channel.stepValue, scaleKept ? "" : " (sent at another)");
        if (dump && !WritePhysical(fs::path(argv[4]) / (std::to_string(channel.code) + ".f64"), expected,
                                   bestStart, channel.samples.size(), status ? 0 : 32768, nightStep)) {
            std::fprintf(stderr, "recorder-path-check: cannot write into %s\n", argv[4]);
            return 2;
        }
    }
    std::printf("channels %d mismatched %d\n", compared, failed);
    return compared > 0 && failed == 0 ? 0 : 1;
}
