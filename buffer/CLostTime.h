#pragma once
// The time of a recording that holds no recorded data: the seconds filled
// while the recorder's link was down ("Signal.fill") and the seconds its time
// index skips (holes). What the channel files hold there is filler (a stored
// zero, or the last status value held), never a measurement: detection and
// statistics leave it out. Stretches are half-open [start, end) in ms, sorted
// and merged; device time as read from a recording, moved to another axis
// with Shifted.

#include "buffer/buffer_export.h"

#include <cstdint>
#include <vector>

namespace QEL::VY7::Buffer {

class CKXBuffer;

class BUFFER_EXPORT CLostTime {
public:
    struct Stretch {
        std::int64_t startMs = 0;
        std::int64_t endMs = 0;
        bool operator==(const Stretch&) const = default;
    };

    CLostTime() = default;
    // Stretches in any order; overlapping and touching ones are merged, empty ones dropped.
    explicit CLostTime(std::vector<Stretch> stretches);
    // The lost time of an open recording, in device ms.
    static CLostTime Of(const CKXBuffer& recording);

    // The same stretches `ms` later (device ms to the review axis: -2000).
    CLostTime Shifted(std::int64_t ms) const;

    const std::vector<Stretch>& Stretches() const { return m_stretches; }
    bool IsEmpty() const { return m_stretches.empty(); }
    std::int64_t Total() const;
    bool Contains(std::int64_t ms) const;
    // Lost ms inside [fromMs, toMs).
    std::int64_t Within(std::int64_t fromMs, std::int64_t toMs) const;
    // Where the first loss after `ms` starts; -1 when none follows.
    std::int64_t NextLossAfter(std::int64_t ms) const;

private:
    std::vector<Stretch> m_stretches;
};

} // namespace QEL::VY7::Buffer
