#include "analysis/shell/CStudyTimes.h"

#include "analysis/shell/CNumericText.h"

#include <algorithm>
#include <climits>
#include <cmath>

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
    parts.minute = std::string(clock.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
    if (second != std::string_view::npos)
        parts.second = std::string(clock.substr(second + 1));
    return parts;
}

int CStudyTimes::Seconds(const ClockParts& parts) {
    const long long total = static_cast<long long>(CNumericText::LeadingInt(parts.hour)) * 3600 +
                            static_cast<long long>(CNumericText::LeadingInt(parts.minute)) * 60 +
                            CNumericText::LeadingInt(parts.second);
    return static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX));
}

int CStudyTimes::EpochCount(int seconds) {
    return static_cast<int>(std::ceil(static_cast<float>(seconds) / 30.0f));
}

} // namespace QEL::VY7::Analysis
