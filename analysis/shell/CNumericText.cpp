/*
 * Converts numbers to and from text with fixed rules in place of the process locale, turning
 * out-of-range input into a usable value instead of reporting an error.
 */
#include "analysis/shell/CNumericText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace QEL::VY7::Analysis {

std::string CNumericText::Fixed(double value, int decimals) {
    // The limit of 17 also bounds the length: sign, 309 digits, point and 17 decimals make 328
    // characters, which fit the buffer.
    decimals = std::clamp(decimals, 0, 17);
    // NaN and infinity are written as zero.
    if (!std::isfinite(value))
        value = 0.0;
    // to_chars is locale-independent by definition, unlike printf.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

int CNumericText::LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping at 2147483648 keeps long digit runs from overflowing, yet still lets a minus
        // sign reach INT_MIN.
        if (value > static_cast<std::int64_t>(INT_MAX) + 1)
            value = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace QEL::VY7::Analysis
