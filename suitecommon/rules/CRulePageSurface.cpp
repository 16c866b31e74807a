/*
 * Supplies fallback bodies for the optional surface calls and the text helpers that turn typed
 * input into numbers and back. ParseInt and ParseMilliseconds trim through TrimText first, report
 * bad input by returning false, and write their output argument only on success. The helpers keep
 * no state, so they can be called in any order.
 */
#include "suitecommon/rules/CRulePageSurface.h"

#include <charconv>
#include <climits>
#include <cstdio>

namespace QEL::VY7::Common::Rules {

CRulePageSurface::~CRulePageSurface() = default;

void CRulePageSurface::ShowControlText(int control, const std::string& title,
                                       const std::vector<std::string>& bodyKeys, const std::string&) {
    // Only the first key survives in this fallback: further keys and the suffix are dropped, and
    // the default range of 1 to 0 means no range hint.
    ShowControlBalloon(control, title, bodyKeys.empty() ? std::string() : bodyKeys.front());
}

void CRulePageSurface::ShowWarning(const std::string&) {}

std::string TrimText(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    // Blank text must leave here, because substr with npos as its start would throw.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::size_t Utf8Length(const std::string& text) {
    std::size_t count = 0;
    // UTF-8 continuation bytes look like 10xxxxxx, so counting the other bytes counts characters:
    // a two-byte letter adds one.
    for (const unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

bool ParseInt(const std::string& text, int& value) {
    const std::string trimmed = TrimText(text);
    if (trimmed.empty())
        return false;
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    // from_chars accepts a minus sign but no plus sign, so the plus is skipped by hand.
    if (*begin == '+')
        ++begin;
    long long parsed = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, parsed);
    if (ec != std::errc() || ptr != end || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool ParseMilliseconds(const std::string& text, int& ms) {
    const std::string trimmed = TrimText(text);
    if (trimmed.empty() || trimmed == ".")
        return false;
    const auto dot = trimmed.find('.');
    if (dot != std::string::npos && trimmed.find('.', dot + 1) != std::string::npos)
        return false;
    for (const char c : trimmed)
        if (c != '.' && (c < '0' || c > '9'))
            return false;
    const std::string whole = trimmed.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? std::string() : trimmed.substr(dot + 1);
    // Digits only from here on: no float ever sees the text.
    long long value = 0;
    for (const char c : whole) {
        value = value * 10 + (c - '0');
        // Stopping above 2147483 whole seconds keeps the multiplication by 1000 in range and the
        // loop from overflowing on long input.
        if (value > INT_MAX / 1000) {
            ms = INT_MAX;
            return true;
        }
    }
    value *= 1000;
    // The first three decimals weigh 100, 10 and 1 ms and the fourth only rounds: "2.3456" gives
    // 2000 + 345, then 2346.
    int scale = 100;
    for (std::size_t i = 0; i < fraction.size() && i < 3; ++i, scale /= 10)
        value += (fraction[i] - '0') * scale;
    if (fraction.size() > 3 && fraction[3] >= '5')
        ++value;
    ms = value > INT_MAX ? INT_MAX : static_cast<int>(value);
    return true;
}

std::string FormatSeconds(int ms) {
    const bool negative = ms < 0;
    // Widened before negation, since -INT_MIN does not fit an int.
    const long long magnitude = negative ? -static_cast<long long>(ms) : ms;
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 1000) + ".";
    char fraction[4];
    std::snprintf(fraction, sizeof fraction, "%03lld", magnitude % 1000);
    std::string digits = fraction;
    // At least one decimal stays: 2350 gives "2.35", 10000 gives "10.0".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return text + digits;
}

} // namespace QEL::VY7::Common::Rules
