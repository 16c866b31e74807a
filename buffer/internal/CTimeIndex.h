#pragma once
// The per-second device and local time indexes of an open recording and the
// gap-free stretches (continuums) built over the device index.

#include "buffer/Continuum.h"
#include "buffer/FileDataHead.h"
#include "buffer/_DateTime.h"

#include <cstdint>
#include <vector>

namespace QEL::VY7::Buffer::internal {

class CTimeFile;

class CTimeIndex {
public:
    static constexpr int kGapMs = 2000;

    std::vector<std::int32_t>& Device() { return m_device; }
    std::vector<std::int32_t>& Local() { return m_local; }
    std::vector<Continuum>& Continuums() { return m_continuums; }
    const std::vector<std::int32_t>& Device() const { return m_device; }
    const std::vector<std::int32_t>& Local() const { return m_local; }
    const std::vector<Continuum>& Continuums() const { return m_continuums; }

    void Clear();
    // Fills both indexes from the first `records` records of the time file, as
    // its head says (a live recording's local part in ms or s, else the device
    // time; the old layout numbers its records and keeps its start date, held
    // in the first record, in oldStart). Reads block by block.
    int Load(CTimeFile& file, std::int64_t records, const FileDataHead& head, bool oldLayout,
             _DateTime& oldStart);
    // What Load gives for a time file rebuilt from the channels (record i
    // holding device second i and local time 0), without a file.
    void Rebuild(std::int64_t records, const FileDataHead& head);
    // Continues both indexes for `seconds` more seconds, one second apart, and
    // writes their records to the time file.
    int Continue(int seconds, const FileDataHead& head, CTimeFile& file);
    // The stored seconds GetData reads between two device times: from the first
    // entry at or after startMs, up to, not including, the last at or before endMs.
    void SecondsBetween(int startMs, int endMs, int& offset, int& total) const;
    // Makes the device index rise by 1000 ms per second within each stretch and
    // appends the stretches (the list is not emptied first).
    void AdjustTime();
    // Extends the stretches over the seconds written since the last call.
    void UpdateTimeContinuum();

    // Position of the first entry at or after ms; -1 when none.
    static int FirstAtOrAfter(const std::vector<std::int32_t>& index, std::int32_t ms);
    // Position of the last entry at or before ms; -1 when none.
    static int LastAtOrBefore(const std::vector<std::int32_t>& index, std::int32_t ms);
    // The entries from the first at or after ms on; null and 0 when none.
    static const std::int32_t* From(const std::vector<std::int32_t>& index, std::int32_t ms, int& count);
    // The entries of `to` at the first entry of `from` at or after startMs and
    // at the last at or before endMs; returns how far the first lies after
    // startMs, -1 when there is none.
    static int MapRange(const std::vector<std::int32_t>& from, const std::vector<std::int32_t>& to,
                        int startMs, int endMs, int& outStart, int& outEnd);

private:
    std::vector<std::int32_t> m_device;
    std::vector<std::int32_t> m_local;
    std::vector<Continuum> m_continuums;
};

} // namespace QEL::VY7::Buffer::internal
