/*
 * Reads whole stored seconds of a channel as 16-bit samples, moved by the shift its head states.
 * ReadStoredSeconds reads directly when the shift is 0 and otherwise hands over to ReadShifted,
 * which works stretch by stretch so that no sample crosses a gap. The result points either into
 * the channel's own data or into the caller's `out`, so neither may change while it is in use.
 */
#include "buffer/internal/ShiftedRead.h"

#include "buffer/CKXChannel.h"
#include "buffer/FileDataHead.h"
#include "buffer/internal/CTimeIndex.h"

#include <algorithm>
#include <climits>

namespace QEL::VY7::Buffer::internal {

namespace {

// Stored second `second` begins a gap-free stretch of the index (or lies outside it).
bool StartsStretch(const std::vector<std::int32_t>& device, std::int64_t second) {
    // Both ends of the index count as boundaries, which also spares the look at the entry before
    // the first.
    if (second <= 0 || second >= static_cast<std::int64_t>(device.size()))
        return true;
    const auto at = static_cast<std::size_t>(second);
    // Widened to 64 bits so that extreme times cannot overflow the difference; a step of exactly
    // 2000 ms is no gap.
    return std::int64_t{device[at]} - device[at - 1] > CTimeIndex::kGapMs;
}

} // namespace

int ChannelSampleShift(CKXChannel& channel) {
    const FileDataHead* head = channel.GetFileHead();
    return head != nullptr ? head->StoredSampleShift(channel.GetDataBytesPerSecond() / 2) : 0;
}

const std::uint16_t* ReadStoredSeconds(CKXChannel& channel, const std::vector<std::int32_t>& device,
                                       int offset, int total, std::vector<std::uint16_t>& out, int& count) {
    count = 0;
    if (const int shift = ChannelSampleShift(channel); shift != 0)
        return ReadShifted(channel, device, offset, total, shift, out, count);
    const std::int64_t bytesPerSecond = channel.GetDataBytesPerSecond();
    const std::int64_t bytes = total * bytesPerSecond;
    const std::int64_t pos = FileDataHead::kSize + offset * bytesPerSecond;
    // Read takes int positions and lengths, so the 64-bit results are checked before they are
    // narrowed.
    if (total <= 0 || bytes > INT_MAX || pos > INT_MAX)
        return nullptr;
    int len = static_cast<int>(bytes);
    const unsigned char* p = channel.Read(static_cast<int>(pos), len);
    if (p == nullptr)
        return nullptr;
    // Taken from len after the call, so count can be lower than asked.
    count = len / 2;
    return reinterpret_cast<const std::uint16_t*>(p);
}

const std::uint16_t* ReadShifted(CKXChannel& channel, const std::vector<std::int32_t>& device, int offset,
                                 int total, int shift, std::vector<std::uint16_t>& out, int& count) {
    count = 0;
    const std::int64_t rate = channel.GetDataBytesPerSecond() / 2;
    const std::int64_t held = std::max<std::int64_t>(0, (channel.GetLength() - FileDataHead::kSize) / 2);
    const std::int64_t first = std::int64_t{offset} * rate;
    // Trimmed to the samples the file holds; an offset past its end makes this zero or negative
    // and gives null.
    const std::int64_t wanted = std::min(std::int64_t{total} * rate, held - first);
    if (rate <= 0 || total <= 0 || wanted <= 0 || FileDataHead::kSize + 2 * (held + rate) > INT_MAX)
        return nullptr;
    const std::int64_t end = first + wanted;
    // Output sample g (counted from the file's first) is stored sample g -
    // shift of g's stretch; outside it, the stretch's nearest sample. The
    // shift is at most a second, so only the neighbouring seconds matter.
    out.resize(static_cast<std::size_t>(wanted));
    std::int64_t a = offset;
    while (a * rate < end) {
        std::int64_t b = a + 1;
        // Extends the piece to the next gap or the end of the request, whichever comes first.
        while (b * rate < end && !StartsStretch(device, b))
            ++b;
        const std::int64_t from = std::max(a * rate, first);
        const std::int64_t to = std::min(b * rate, end);
        // If second a does not begin a stretch, the second before it belongs to the same one, and
        // a shift of at most a second reaches no further back. So 0 is low enough.
        const std::int64_t low = StartsStretch(device, a) ? a * rate : 0;
        const std::int64_t high =
            std::min(b * rate < end || StartsStretch(device, b) ? b * rate : held, held);
        if (low >= high)
            return nullptr;
        // At 100 samples a second and shift 10, seconds 2 to 4 inside a long stretch read samples
        // 190 to 489. From second 0 the start is held at 0, so only 0 to 289 are read for 300
        // outputs.
        const std::int64_t s0 = std::clamp(from - shift, low, high - 1);
        const std::int64_t s1 = std::clamp(to - shift, s0 + 1, high);
        int len = static_cast<int>(2 * (s1 - s0));
        const auto* p = reinterpret_cast<const std::uint16_t*>(
            channel.Read(static_cast<int>(FileDataHead::kSize + 2 * s0), len));
        if (p == nullptr || len < 2)
            return nullptr;
        const std::int64_t got = len / 2;
        // A whole read in place: the samples straight from the cache.
        if (from == first && to == end && s0 == from - shift && got == to - from) {
            count = static_cast<int>(got);
            return p;
        }
        // In the example from second 0, outputs 0 to 9 repeat sample 0 and output 10 is sample 0
        // as well, unshifted from there on by exactly 10. A short read repeats its last sample.
        for (std::int64_t g = from; g < to; ++g)
            out[static_cast<std::size_t>(g - first)] =
                p[std::clamp(g - shift - s0, std::int64_t{0}, got - 1)];
        // The loop stopped at a gap or at the end, so any further piece begins a stretch.
        a = b;
    }
    count = static_cast<int>(wanted);
    return out.data();
}

} // namespace QEL::VY7::Buffer::internal
