/*
 * Converts between clock texts, whole seconds, 30 s epochs and date-times. A text can be cut down
 * by LastWord, split by SplitClock and added up by Seconds, whose result EpochCount takes;
 * ParseDuration instead reads a text in one step and insists on three numbers. DurationSpan and
 * SpanSeconds are a pair, one writing a length as a date and the other reading it back. The
 * methods keep no state.
 */
#include "analysis/shell/CStudyTimes.h"

#include "analysis/shell/CNumericText.h"

#include "foundation/utility/COleDate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace QEL::VY7::Analysis {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

} // namespace

std::string CStudyTimes::LastWord(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    // Only a space separates words here, while Trim also takes tabs and line ends off both ends.
    const auto blank = trimmed.find_last_of(' ');
    return std::string(Trim(blank == std::string_view::npos ? trimmed : trimmed.substr(blank + 1)));
}

ClockParts CStudyTimes::SplitClock(std::string_view clock) {
    ClockParts parts;
    const auto first = clock.find(':');
    parts.hour = std::string(clock.substr(0, first));
    if (first == std::string_view::npos)
        return parts;
    const auto second = clock.find(':', first + 1);
    // For 22:30:10 the colons stand at 2 and 5, so the minute is 5 - 2 - 1 = 2 characters from
    // position 3. Without a second colon it runs to the end.
    parts.minute = std::string(clock.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
    if (second != std::string_view::npos)
        parts.second = std::string(clock.substr(second + 1));
    return parts;
}

int CStudyTimes::Seconds(const ClockParts& parts) {
    // Added up in 64 bits, since 596524 hours alone pass the int range; the clamp then keeps the
    // narrowing within it.
    const long long total = static_cast<long long>(CNumericText::LeadingInt(parts.hour)) * 3600 +
                            static_cast<long long>(CNumericText::LeadingInt(parts.minute)) * 60 +
                            CNumericText::LeadingInt(parts.second);
    return static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX));
}

int CStudyTimes::EpochCount(int seconds) {
    return static_cast<int>(std::ceil(static_cast<float>(seconds) / 30.0f));
}

std::string CStudyTimes::DurationText(int seconds) {
    seconds = std::max(seconds, 0);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

std::optional<int> CStudyTimes::ParseDuration(std::string_view text) {
    int hours = 0, minutes = 0, seconds = 0;
    // sscanf needs a terminated string, which a string_view does not promise, hence the copy. Text
    // after the third number is ignored.
    if (std::sscanf(std::string(text).c_str(), "%d:%d:%d", &hours, &minutes, &seconds) != 3)
        return std::nullopt;
    const long long total =
        static_cast<long long>(hours) * 3600 + static_cast<long long>(minutes) * 60 + seconds;
    return static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX));
}

namespace {

using Entity::StudyDateTime;
using QEL::Util::COleDate;

constexpr std::int64_t kMsPerSecond = 1000;
constexpr double kSecondsPerDay = 86400.0;

} // namespace

Entity::StudyDateTime CStudyTimes::AddSeconds(const StudyDateTime& time, int seconds) {
    double oleDate = 0.0;
    if (!time.ToOle(oleDate))
        return time;
    // Widened before the multiplication: as an int, the milliseconds would overflow from 2147484
    // seconds on, about 25 days.
    return StudyDateTime::FromOle(
        COleDate::AddMs(oleDate, static_cast<std::int64_t>(seconds) * kMsPerSecond));
}

Entity::StudyDateTime CStudyTimes::DurationSpan(int seconds) {
    return AddSeconds(StudyDateTime{}, std::max(seconds, 0));
}

int CStudyTimes::SpanSeconds(const StudyDateTime& span) {
    double oleDate = 0.0;
    if (!span.ToOle(oleDate))
        return -1;
    const double days = COleDate::ToLinearDays(oleDate);
    if (days < 0.0)
        return -1;
    // Rounds because a day fraction is rarely exact: 90000 s are 1.041666... days, and cutting off
    // could give 89999.
    return static_cast<int>(std::min<long long>(std::llround(days * kSecondsPerDay), INT_MAX));
}

Entity::StudyDateTime CStudyTimes::Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0. tm_sec may be 60 in a leap second, which is
    // held at 59.
    return StudyDateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                    local.tm_min, std::min(local.tm_sec, 59));
}

} // namespace QEL::VY7::Analysis
