#pragma once
// Deterministic synthetic signals of the simulated recorder, as functions of
// the running sample index, so a receiver can check every sample it gets.

#include <cstdint>

namespace QEL::Tools::Vy7Sim {

class CSyntheticSignals {
public:
    // 24-bit EEG/ECG sample of frame position 0 to 15 (signed, within +-2^23).
    static std::int32_t Eeg24(int position, std::uint64_t sampleIndex);
    // 50 Hz sample of position 0 to 6 (flow, snore, chest, abdomen, pulse, flow-T, sound).
    static std::uint16_t Slow50(int position, std::uint64_t sampleIndex);
    // 16-bit EEG/ECG value of index 0 to 79 of the frame with the given number.
    static std::uint16_t Eeg16(int index, std::uint64_t frameIndex);
    // Status values at second `second` of the stream.
    static std::uint16_t SpO2(std::uint64_t second) { return static_cast<std::uint16_t>(94 + second % 5); }
    static std::uint16_t Pulse(std::uint64_t second) { return static_cast<std::uint16_t>(60 + second % 20); }
    static std::uint16_t Position(std::uint64_t second) {
        return static_cast<std::uint16_t>((second / 600) % 5);
    }
    static std::uint16_t Battery(std::uint64_t second) {
        return static_cast<std::uint16_t>(3000 - second / 60 > 2000 ? 3000 - second / 60 : 2000);
    }
};

} // namespace QEL::Tools::Vy7Sim
