/*
 * Holds two parallel arrays with one entry per stored second, device and local time in
 * milliseconds, and the stretches found in the device times. Load, Rebuild and Continue add to
 * both arrays together, so a position means the same second in each. AdjustTime then smooths the
 * device times and lists the stretches, and UpdateTimeContinuum does so for entries added later.
 * The lookups are binary searches and need ascending entries. Load appends to what is there, so an
 * index used before needs Clear first.
 */
#include "buffer/internal/CTimeIndex.h"

#include "buffer/internal/CTimeFile.h"

#include <algorithm>

namespace QEL::VY7::Buffer::internal {

void CTimeIndex::Clear() {
    m_device.clear();
    m_local.clear();
    m_continuums.clear();
}

namespace {

constexpr int kContinueBlock = 8192;

// Assembles the low byte first, whatever the host's byte order; the unsigned casts keep the shift
// by 24 from overflowing a signed int.
std::int32_t Int32At(const unsigned char* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// Device seconds to milliseconds; the 64-bit product wraps defined for crafted values.
std::int32_t SecondsToMs(std::int64_t seconds) {
    // 2147484 s would be 2147484000 ms, just above the 32-bit limit, and is stored as -2147483296.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds * 1000));
}

} // namespace

int CTimeIndex::Load(CTimeFile& file, std::int64_t records, const FileDataHead& head, bool oldLayout,
                     _DateTime& oldStart) {
    m_device.reserve(static_cast<std::size_t>(records));
    m_local.reserve(static_cast<std::size_t>(records));
    const bool live = head.timeKind == FileDataHead::kTimeKindLive;
    const bool localMs = head.version > 1;
    return file.ReadRecords(records, [&](const unsigned char* block, int n) {
        // The start date sits in the first seven bytes of record 0. Once the first block is in,
        // m_device is no longer empty, so later blocks cannot overwrite oldStart.
        if (oldLayout && m_device.empty() && n > 0)
            oldStart = _DateTime{static_cast<std::uint16_t>(block[0] | block[1] << 8),
                                 block[2],
                                 block[3],
                                 block[4],
                                 block[5],
                                 block[6],
                                 0};
        for (int r = 0; r < n; ++r) {
            if (oldLayout) {
                // The position alone gives the time: record 3 becomes 3000 ms, whatever its bytes
                // hold.
                const std::int32_t ms = SecondsToMs(static_cast<std::int64_t>(m_device.size()));
                m_device.push_back(ms);
                m_local.push_back(ms);
                continue;
            }
            const std::int32_t deviceMs = SecondsToMs(Int32At(block + r * 8));
            const std::int32_t local = Int32At(block + r * 8 + 4);
            m_device.push_back(deviceMs);
            // Only live recordings have a local time of their own, in milliseconds from version 2
            // on and in whole seconds before that.
            m_local.push_back(!live ? deviceMs : localMs ? local : SecondsToMs(local));
        }
    });
}

void CTimeIndex::Rebuild(std::int64_t records, const FileDataHead& head) {
    Clear();
    const bool live = head.timeKind == FileDataHead::kTimeKindLive;
    m_device.reserve(static_cast<std::size_t>(records));
    m_local.reserve(static_cast<std::size_t>(records));
    for (std::int64_t i = 0; i < records; ++i) {
        const std::int32_t deviceMs = SecondsToMs(i);
        m_device.push_back(deviceMs);
        // Zero is the same in seconds and milliseconds, so the head's version does not matter
        // here.
        m_local.push_back(live ? 0 : deviceMs);
    }
}

int CTimeIndex::Continue(int seconds, const FileDataHead& head, CTimeFile& file) {
    const bool live = head.timeKind == FileDataHead::kTimeKindLive;
    const bool localMs = head.version > 1;
    // Continues from the last entries: device 5000 and local 5300 are followed by second 6 and
    // local 6300. An empty index starts at 0.
    std::int64_t deviceSeconds = m_device.empty() ? 0 : static_cast<std::int64_t>(m_device.back()) / 1000 + 1;
    std::int64_t localNextMs = m_local.empty() ? 0 : static_cast<std::int64_t>(m_local.back()) + 1000;
    for (int i = 0; i < seconds; ++i, ++deviceSeconds, localNextMs += 1000) {
        const std::int32_t deviceMs = SecondsToMs(deviceSeconds);
        m_device.push_back(deviceMs);
        m_local.push_back(live ? static_cast<std::int32_t>(localNextMs) : deviceMs);
        // Written in the form Load expects. Before version 2 the part below a second is lost on
        // disk: 6300 is stored as 6 and loads as 6000, while m_local keeps 6300.
        const std::int64_t storedLocal = !live ? 0 : localMs ? localNextMs : localNextMs / 1000;
        file.Append(static_cast<std::int32_t>(deviceSeconds), static_cast<std::int32_t>(storedLocal));
        // Flushing every 8192 records bounds the pending buffer; only the last flush syncs. After
        // a failure the entries added so far stay in both arrays.
        if (file.GetPendingRecords() >= kContinueBlock && !file.Flush(0))
            return 0;
    }
    return file.Flush(1);
}

void CTimeIndex::SecondsBetween(int startMs, int endMs, int& offset, int& total) const {
    const int first = FirstAtOrAfter(m_device, startMs);
    if (first < 0) {
        offset = total = 0;
        return;
    }
    // For entries 0, 1000, 2000, 3000, 4000 and the range 1000 to 3000, offset is 1 and total is
    // 2: the seconds at 1000 and 2000. A range that ends before the first match gives 0.
    auto last = std::upper_bound(m_device.begin() + first, m_device.end(), endMs);
    offset = first;
    total = std::max(static_cast<int>(last - m_device.begin()) - first - 1, 0);
}

const std::int32_t* CTimeIndex::From(const std::vector<std::int32_t>& index, std::int32_t ms, int& count) {
    const int first = FirstAtOrAfter(index, ms);
    count = first < 0 ? 0 : static_cast<int>(index.size()) - first;
    // The pointer goes into the vector itself and holds only until the vector reallocates.
    return first < 0 ? nullptr : index.data() + first;
}

int CTimeIndex::MapRange(const std::vector<std::int32_t>& from, const std::vector<std::int32_t>& to,
                         int startMs, int endMs, int& outStart, int& outEnd) {
    const int first = FirstAtOrAfter(from, startMs);
    if (first < 0)
        return -1;
    int last = LastAtOrBefore(from, endMs);
    // Both ends can fall into one gap: with 0, 1000, 9000 and the range 2000 to 3000, first is 2
    // and last is 1. The range then shrinks to the entry at 9000 and the result is 7000.
    if (last < first)
        last = first;
    // `to` may be shorter than `from`; checking last covers first too, which is never larger.
    if (static_cast<std::size_t>(last) >= to.size())
        return -1;
    outStart = to[first];
    outEnd = to[last];
    return from[first] - startMs;
}

void CTimeIndex::AdjustTime() {
    auto& v = m_device;
    if (v.size() < 2)
        return;
    // 64-bit arithmetic: stored values come from files and may be anything.
    std::int64_t start = v[0];
    std::int64_t previous = v[0];
    std::int64_t previousStored = v[0];
    for (std::size_t i = 1; i < v.size(); ++i) {
        const std::int64_t stored = v[i];
        // Gaps are judged on the stored values, not the smoothed ones. Stored 0, 1000, 3000, 4000
        // has no step above 2000, so it becomes 0, 1000, 2000, 3000 and one stretch. Stored 0,
        // 1000, 5000, 6000 gives the stretches 0 to 1000 and 5000 to 6000.
        if (stored - previousStored > kGapMs) {
            // A stretch of a single entry has equal ends and is not listed.
            if (start < previous)
                m_continuums.push_back(
                    {static_cast<std::int32_t>(start), static_cast<std::int32_t>(previous)});
            // Smoothed times can run ahead of the stored ones when values repeat, so even after a
            // gap the entry is pushed past the previous one to keep the index ascending.
            if (stored <= previous)
                v[i] = static_cast<std::int32_t>(previous + 1000);
            start = v[i];
        } else {
            v[i] = static_cast<std::int32_t>(previous + 1000);
        }
        previousStored = stored;
        previous = v[i];
    }
    if (start < previous)
        m_continuums.push_back({static_cast<std::int32_t>(start), static_cast<std::int32_t>(previous)});
}

void CTimeIndex::UpdateTimeContinuum() {
    if (m_continuums.empty()) {
        AdjustTime();
        return;
    }
    auto& v = m_device;
    std::int64_t previous = m_continuums.back().end;
    std::int64_t start = m_continuums.back().start;
    bool lastExtendable = true;
    // Entries up to the last stretch's end are already smoothed; work resumes at the first one
    // after it.
    auto it = std::upper_bound(v.begin(), v.end(), static_cast<std::int32_t>(previous));
    if (it == v.end())
        return;
    std::int64_t previousStored = previous;
    for (auto i = static_cast<std::size_t>(it - v.begin()); i < v.size(); ++i) {
        const std::int64_t stored = v[i];
        if (stored - previousStored > kGapMs) {
            if (start < previous) {
                // With a last stretch of 0 to 3000, new entries 4000, 5000, 9000, 10000 first move
                // its end to 5000, then add 9000 to 10000. After the first gap the listed stretch
                // must not grow any more.
                if (lastExtendable)
                    m_continuums.back().end = static_cast<std::int32_t>(previous);
                else
                    m_continuums.push_back(
                        {static_cast<std::int32_t>(start), static_cast<std::int32_t>(previous)});
            }
            lastExtendable = false;
            if (stored <= previous)
                v[i] = static_cast<std::int32_t>(previous + 1000);
            start = v[i];
        } else {
            v[i] = static_cast<std::int32_t>(previous + 1000);
        }
        previousStored = stored;
        previous = v[i];
    }
    if (start < previous) {
        if (lastExtendable)
            m_continuums.back().end = static_cast<std::int32_t>(previous);
        else
            m_continuums.push_back({static_cast<std::int32_t>(start), static_cast<std::int32_t>(previous)});
    }
}

int CTimeIndex::FirstAtOrAfter(const std::vector<std::int32_t>& index, std::int32_t ms) {
    auto it = std::lower_bound(index.begin(), index.end(), ms);
    return it == index.end() ? -1 : static_cast<int>(it - index.begin());
}

int CTimeIndex::LastAtOrBefore(const std::vector<std::int32_t>& index, std::int32_t ms) {
    auto it = std::upper_bound(index.begin(), index.end(), ms);
    // An empty index, or one whose entries all lie after ms, gives -1 without a special case.
    return static_cast<int>(it - index.begin()) - 1;
}

} // namespace QEL::VY7::Buffer::internal
