#include "buffer/CSecondRecording.h"

#include "buffer/CKXBuffer.h"
#include "buffer/FileDataHead.h"

#include <algorithm>
#include <cmath>

namespace QEL::VY7::Buffer {

namespace {

constexpr double kMsPerDay = 86400000.0;

// The second recording's local start after the recording's, in whole seconds (ms).
int LocalOffsetMs(const CKXBuffer& recording, const CKXBuffer& second) {
    const double days = second.GetLocalStartTime() - recording.GetLocalStartTime();
    return static_cast<int>(std::lround(days * kMsPerDay / 1000.0)) * 1000;
}

} // namespace

bool CSecondRecording::Map(const CKXBuffer& recording, const CKXBuffer& second, int from, int to,
                           Span& span) {
    if (!recording.IsOpen() || !second.IsOpen())
        return false;
    int localFrom = 0;
    int localTo = 0;
    // How far the recording's first second of the range lies after `from`
    // (a range need not begin on a second): the clock is read there.
    const int lead = recording.GetLocalTimeByDeviceTime(from, to, localFrom, localTo);
    if (lead < 0)
        return false;
    // The second's first piece is the one that arrived within the second
    // before `from` did: one that arrived with it at the same millisecond
    // lies at `from` itself, not a second before.
    const int offset = LocalOffsetMs(recording, second);
    const int found =
        second.GetDeviceTimeByLocalTime(localFrom - offset - 999, localTo - offset, span.from, span.to);
    if (found < 0 || span.to <= span.from)
        return false;
    const auto* head = second.GetTimeFileHead();
    const int alignOffset = head != nullptr ? head->alignOffset : 0;
    span.startMs = (found / 1000) * 1000 + from + lead - alignOffset;
    return true;
}

bool CSecondRecording::Place(const CKXBuffer& recording, const CKXBuffer& second, int secondMs,
                             int& placeMs) {
    if (!recording.IsOpen() || !second.IsOpen())
        return false;
    int count = 0;
    const int* secondLocal = second.GetLocalTime(count);
    int mainCount = 0;
    const int* local = recording.GetLocalTime(mainCount);
    int deviceCount = 0;
    const int* device = recording.GetDeviceTime(deviceCount);
    if (secondLocal == nullptr || count <= 0 || local == nullptr || device == nullptr ||
        deviceCount != mainCount || mainCount <= 0)
        return false;
    // The recording's last second that arrived at or before the second
    // recording's first one, by the computers' clock: a range from there
    // begins with that first one, as a page of the review would.
    const int arrived = secondLocal[0] + LocalOffsetMs(recording, second);
    const int* at = std::upper_bound(local, local + mainCount, arrived);
    const int from = device[at == local ? 0 : at - local - 1];
    Span span;
    if (!Map(recording, second, from, device[mainCount - 1] + 1000, span))
        return false;
    placeMs = span.startMs + (secondMs - span.from);
    return true;
}

} // namespace QEL::VY7::Buffer
