#include "buffer/CSecondRecording.h"

#include "buffer/CKXBuffer.h"
#include "buffer/FileDataHead.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace QEL::VY7::Buffer {

namespace {

constexpr double kMsPerDay = 86400000.0;
// The median lead of a long piece is taken from at most this many of its seconds.
constexpr int kMostLeadSamples = 601;

// The second recording's local start after the recording's, in whole seconds (ms).
std::int64_t LocalOffsetMs(const CKXBuffer& recording, const CKXBuffer& second) {
    const double days = second.GetLocalStartTime() - recording.GetLocalStartTime();
    return std::llround(days * kMsPerDay / 1000.0) * 1000;
}

struct Index {
    const int* device = nullptr;
    const int* local = nullptr;
    int count = 0;
};

// Both indexes of a live recording with at least one second.
bool IndexOf(const CKXBuffer& recording, Index& index) {
    const FileDataHead* head = recording.IsOpen() ? recording.GetTimeFileHead() : nullptr;
    if (head == nullptr || head->timeKind != FileDataHead::kTimeKindLive)
        return false;
    int localCount = 0;
    index.device = recording.GetDeviceTime(index.count);
    index.local = recording.GetLocalTime(localCount);
    return index.device != nullptr && index.local != nullptr && index.count > 0 && localCount == index.count;
}

// The seconds of the recording that arrived: a second filled while its link
// was down holds a local time made up from the one before, not an arrival.
struct Arrived {
    std::vector<int> device;
    std::vector<int> local;
    Index View() const { return {device.data(), local.data(), static_cast<int>(device.size())}; }
};

// Empty when no second was filled: the index serves as it is.
Arrived ArrivedSeconds(const CKXBuffer& recording, const Index& index) {
    Arrived arrived;
    if (recording.GetFilledStretches().empty())
        return arrived;
    arrived.device.reserve(static_cast<std::size_t>(index.count));
    arrived.local.reserve(static_cast<std::size_t>(index.count));
    std::vector<CKXBuffer::FilledStretch> filled = recording.GetFilledStretches();
    std::sort(filled.begin(), filled.end(),
              [](const auto& a, const auto& b) { return a.firstSecond < b.firstSecond; });
    auto stretch = filled.begin();
    for (int i = 0; i < index.count; ++i) {
        const std::int64_t second = index.device[i] / 1000;
        while (stretch != filled.end() && std::int64_t{stretch->firstSecond} + stretch->seconds <= second)
            ++stretch;
        if (stretch != filled.end() && second >= stretch->firstSecond)
            continue;
        arrived.device.push_back(index.device[i]);
        arrived.local.push_back(index.local[i]);
    }
    return arrived;
}

// The recording's device time at which the computers' clock read a local
// time: between the two seconds that arrived around it, or back from the
// next one, or on from the one before across a gap. Asked in rising local
// times it walks the index once.
class CClockLine {
public:
    explicit CClockLine(const Index& night) : m_night(night) {}

    std::int64_t DeviceAt(std::int64_t local) {
        const int* l = m_night.local;
        const int* d = m_night.device;
        const int n = m_night.count;
        if (m_next > 0 && l[m_next - 1] >= local)
            m_next = static_cast<int>(
                std::lower_bound(l, l + n, local,
                                 [](int entry, std::int64_t value) { return entry < value; }) -
                l);
        while (m_next < n && l[m_next] < local)
            ++m_next;
        const int p = m_next;
        if (p > 0 && p < n && d[p] - d[p - 1] == 1000 && l[p] > l[p - 1])
            return d[p - 1] + (local - l[p - 1]) * 1000 / (l[p] - l[p - 1]);
        if (p < n && l[p] - local <= 1000)
            return d[p] - (l[p] - local);
        if (p > 0)
            return std::int64_t{d[p - 1]} + (local - l[p - 1]);
        return std::int64_t{d[0]} - (l[0] - local);
    }

private:
    const Index& m_night;
    int m_next = 0;
};

// The median of the leads of a piece's seconds, from evenly spread ones.
std::int64_t MedianLead(const std::vector<std::int64_t>& lead, int first, int count) {
    const int samples = std::min(count, kMostLeadSamples);
    std::vector<std::int64_t> taken(static_cast<std::size_t>(samples));
    for (int j = 0; j < samples; ++j) {
        const std::int64_t at = samples > 1 ? std::int64_t{j} * (count - 1) / (samples - 1) : 0;
        taken[static_cast<std::size_t>(j)] = lead[static_cast<std::size_t>(first + at)];
    }
    const auto middle = taken.begin() + samples / 2;
    std::nth_element(taken.begin(), middle, taken.end());
    return *middle;
}

int Clamped(std::int64_t ms) {
    return static_cast<int>(std::clamp<std::int64_t>(ms, INT_MIN, INT_MAX));
}

} // namespace

std::vector<CSecondRecording::Piece> CSecondRecording::Pieces(const CKXBuffer& recording,
                                                              const CKXBuffer& second) {
    Index stored;
    Index own;
    if (!IndexOf(recording, stored) || !IndexOf(second, own))
        return {};
    const Arrived arrived = ArrivedSeconds(recording, stored);
    const Index night = recording.GetFilledStretches().empty() ? stored : arrived.View();
    if (night.count == 0)
        return {};
    const std::int64_t offset = LocalOffsetMs(recording, second);
    // How far each second arrived after its own clock says, on the recording's time line.
    CClockLine clock(night);
    std::vector<std::int64_t> lead;
    lead.reserve(static_cast<std::size_t>(own.count));
    for (int i = 0; i < own.count; ++i)
        lead.push_back(clock.DeviceAt(own.local[i] + offset) - own.device[i]);
    const auto follows = [&](int i) { return own.device[i] - own.device[i - 1] == 1000; };

    std::vector<Piece> pieces;
    std::vector<std::int64_t> leads;
    int first = 0;
    for (int i = 1; i <= own.count; ++i) {
        if (i < own.count && follows(i) &&
            lead[static_cast<std::size_t>(i)] - lead[static_cast<std::size_t>(i - 1)] <= kRejoinMs)
            continue;
        const Piece cut{first, i - first, 0};
        const std::int64_t cutLead = MedianLead(lead, cut.first, cut.count);
        first = i;
        // A late packet cuts nothing: the seconds after it arrived in step again.
        if (!pieces.empty() && follows(cut.first) && cutLead - leads.back() <= kRejoinMs) {
            pieces.back().count += cut.count;
            leads.back() = MedianLead(lead, pieces.back().first, pieces.back().count);
            continue;
        }
        pieces.push_back(cut);
        leads.push_back(cutLead);
    }
    std::int64_t end = INT64_MIN;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        Piece& piece = pieces[k];
        const int from = own.device[piece.first];
        const int last = own.device[piece.first + piece.count - 1];
        const std::int64_t place = std::max(from + leads[k], end);
        piece.placeMs = Clamped(place);
        end = place + (std::int64_t{last} + 1000 - from);
    }
    return pieces;
}

std::vector<CSecondRecording::Span> CSecondRecording::Map(const CKXBuffer& recording, const CKXBuffer& second,
                                                          int from, int to) {
    std::vector<Span> spans;
    if (to <= from)
        return spans;
    int count = 0;
    const int* device = second.GetDeviceTime(count);
    for (const Piece& piece : Pieces(recording, second)) {
        const std::int64_t pieceFrom = device[piece.first];
        const std::int64_t pieceTo = std::int64_t{device[piece.first + piece.count - 1]} + 1000;
        const std::int64_t shift = piece.placeMs - pieceFrom;
        if (pieceTo + shift <= from || pieceFrom + shift >= to)
            continue;
        // From the second the window starts in, to where it ends.
        const std::int64_t at = from - shift;
        const std::int64_t spanFrom =
            at <= pieceFrom ? pieceFrom : pieceFrom + (at - pieceFrom) / 1000 * 1000;
        const std::int64_t spanTo = std::min(pieceTo, to - shift);
        if (spanTo <= spanFrom || spanTo > INT_MAX)
            continue;
        spans.push_back({static_cast<int>(spanFrom), static_cast<int>(spanTo), Clamped(spanFrom + shift)});
    }
    return spans;
}

std::vector<int> CSecondRecording::PlacedSeconds(const CKXBuffer& recording, const CKXBuffer& second) {
    int count = 0;
    const int* device = second.GetDeviceTime(count);
    std::vector<int> placed;
    for (const Piece& piece : Pieces(recording, second)) {
        const std::int64_t shift = piece.placeMs - std::int64_t{device[piece.first]};
        for (int i = piece.first; i < piece.first + piece.count; ++i)
            placed.push_back(Clamped(device[i] + shift));
    }
    return placed;
}

} // namespace QEL::VY7::Buffer
