/*
 * Converts between typed time fields and positions in the review. Typed text passes IsDigits
 * first, then is combined with the current clock time or offset, and a refused entry returns
 * false. Offsets are handled as whole seconds from RoundSeconds, both when read and when shown.
 */
#include "acquisition/frame/CHistoryTime.h"

#include "foundation/utility/COleDate.h"

#include <cstdio>

namespace QEL::DAq::Frame {

using QEL::Util::COleDate;

namespace {

// Both tables are indexed by Unit, so their order must match the enum.
constexpr int kLimits[3] = {24, 60, 60};
constexpr double kUnitDays[3] = {1.0 / 24.0, 1.0 / 1440.0, 1.0 / 86400.0};

std::string TwoDigits(long long v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%02lld", v);
    return text;
}

} // namespace

bool CHistoryTime::IsDigits(const std::string& text, long long& value) {
    if (text.empty())
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        // From 1000000000000 on, further digits are still checked but no longer added.
        if (value < 1000000000000LL)
            value = value * 10 + (c - '0');
    }
    return true;
}

long long CHistoryTime::RoundSeconds(double days) {
    // The cast cuts toward zero, so the half second takes the sign of the value: 0.4 s gives 0 and
    // -0.6 s gives -1.
    const double half = (days >= 0 ? 0.5 : -0.5) / 86400.0;
    return static_cast<long long>((days + half) * 86400.0);
}

bool CHistoryTime::ClockTarget(double t, Unit unit, const std::string& text, double& target) {
    long long v = 0;
    const int limit = kLimits[unit];
    // Written as !(t > 0) so that NaN is refused too.
    if (!IsDigits(text, v) || v > limit || !(t > 0))
        return false;
    COleDate::Fields f;
    if (COleDate::ToFields(t, f) != 1)
        return false;
    const int current = unit == Hour ? f.hour : unit == Minute ? f.minute : f.second;
    // Adding a unit to the date carries over: 24 typed at 23:30 gives 00:30 the next day.
    if (v == limit && current == limit - 1) {
        target = t + kUnitDays[unit];
        return true;
    }
    // Minute 0 typed at 10:00 gives 09:59.
    if (v == 0 && current == 0) {
        target = t - kUnitDays[unit];
        return true;
    }
    if (v == limit)
        return false;
    (unit == Hour ? f.hour : unit == Minute ? f.minute : f.second) = static_cast<int>(v);
    return COleDate::FromFields(f, target) == 1;
}

bool CHistoryTime::OffsetTarget(double offsetDays, int reviewMin, Unit unit, const std::string& text,
                                int& target) {
    long long v = 0;
    if (!IsDigits(text, v) || (unit != Hour && v > 60))
        return false;
    const long long s = RoundSeconds(offsetDays);
    if (s < 0)
        return false;
    long long h = s / 3600, m = s % 3600 / 60, sec = s % 60;
    long long ms = 0;
    if (unit == Hour) {
        ms = (v * 3600 + m * 60 + sec) * 1000;
    } else if (unit == Minute) {
        // Borrows from the hour: minute 0 typed at 2:00:10 gives 1:59:10. A typed 60 needs no
        // case, since the sum below carries it.
        if (v == 0 && m == 0 && h > 0) {
            h -= 1;
            v = 59;
        }
        ms = h * 3600000 + v * 60000 + sec * 1000;
    } else {
        // Borrows from the minute, or through it from the hour: second 0 typed at 1:00:00 gives
        // 0:59:59. At 0:00:00 there is nothing to borrow and the position stays.
        if (v == 0 && sec == 0 && h + m > 0) {
            if (m == 0) {
                m = 59;
                h -= 1;
            } else {
                m -= 1;
            }
            v = 59;
        }
        ms = h * 3600000 + m * 60000 + v * 1000;
    }
    // Checked before the cast to int: 597 hours from reviewMin 0 are 2149200000 ms and are
    // refused.
    const long long position = reviewMin + ms;
    if (position > 2147483647LL)
        return false;
    target = static_cast<int>(position);
    return true;
}

CHistoryTime::Fields CHistoryTime::MakeFields(int epoch, double actual, double offsetDays) {
    Fields out;
    out.page = std::to_string(epoch + 1);
    COleDate::Fields f;
    const bool valid = COleDate::ToFields(actual, f) == 1;
    // An invalid date shows as -1 in all three clock fields.
    out.clock[0] = TwoDigits(valid ? f.hour : -1);
    out.clock[1] = TwoDigits(valid ? f.minute : -1);
    out.clock[2] = TwoDigits(valid ? f.second : -1);
    const long long s = RoundSeconds(offsetDays);
    out.offset[0] = TwoDigits(s / 3600);
    out.offset[1] = TwoDigits(s % 3600 / 60);
    out.offset[2] = TwoDigits(s % 60);
    return out;
}

} // namespace QEL::DAq::Frame
