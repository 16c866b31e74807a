/*
 * Turns typed box text into checked numbers and turns stored numbers back into box text, keeping
 * no state between calls. A check lets empty text through as -1, then tests the shape, then
 * converts, then tests the range, and writes its output last. The order matters because the
 * conversion itself reports no errors. Numbers are read and written with a decimal point in any
 * locale.
 */
#include "suitecommon/dialogs/CPatientInfoRules.h"

#include "foundation/uitoolkit/CQelRegex.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

namespace QEL::VY7::Common {

namespace {

constexpr const char* kPositivePattern = R"(^(([1-9]\d*)|([1-9]\d*\.\d+))$)";
constexpr const char* kZeroOrMorePattern = R"(^(([1-9]\d*)|(([1-9]\d*\.\d+)|(0|(0\.\d+))))$)";
// The last alternative needs a non-zero digit after the point: 0.05 passes, 0.00 does not. A
// leading zero as in 05 fails all three patterns.
constexpr const char* kRecorderPattern = R"(^(([1-9]\d*)|(([1-9]\d*\.\d*)|(0\.\d*[1-9]\d*)))$)";
constexpr int kMinAge = 1;
constexpr int kMaxAge = 120;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Decimal numbers and texts with a point whatever the C locale says (Qt
// programs take the user's locale, which may write a comma).
double ParseDecimal(const std::string& text) {
    // A failed conversion leaves the 0.0 in place, and text after the number is ignored, so
    // CheckMeasure must match the pattern before it calls this.
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string FormatFixed(double value, int decimals) {
    char text[64];
    // to_chars writes no terminating zero, so the length comes from result.ptr. A number too long
    // for the buffer gives an empty string.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

const char* PatternOf(CPatientInfoRules::Pattern pattern) {
    switch (pattern) {
        case CPatientInfoRules::Pattern::Positive:
            return kPositivePattern;
        case CPatientInfoRules::Pattern::ZeroOrMore:
            return kZeroOrMorePattern;
        case CPatientInfoRules::Pattern::RecorderBlock:
            return kRecorderPattern;
    }
    return kPositivePattern;
}

} // namespace

std::string CPatientInfoRules::Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::size_t CPatientInfoRules::CharCount(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80)
            continue;                  // a continuation byte
        // With the skip above, "é" (C3 A9) counts 1 and a four-byte emoji counts 2.
        count += byte >= 0xF0 ? 2 : 1; // four-byte characters are two UTF-16 units
    }
    return count;
}

int CPatientInfoRules::CheckAge(const std::string& text, int& age) {
    if (text.empty()) {
        age = -1;
        return 1;
    }
    if (!Util::CQelRegex().IsNumber(text))
        return 0;
    // Leading zeros are digits too; anything longer than three significant
    // digits is out of range anyway.
    const std::size_t first = text.find_first_not_of('0');
    // "007" leaves one significant digit and gives 7, while "000" has none and is refused. At most
    // three digits reach atoi, so it cannot overflow.
    if (first == std::string::npos || text.size() - first > 3)
        return 0;
    const int value = std::atoi(text.c_str() + first);
    if (value < kMinAge || value > kMaxAge)
        return 0;
    age = value;
    return 1;
}

int CPatientInfoRules::CheckMeasure(const std::string& text, Pattern pattern, double low, double high,
                                    float& value) {
    if (text.empty()) {
        value = -1.0f;
        return 1;
    }
    if (!Util::CQelRegex().IsMatch(text, PatternOf(pattern)))
        return 0;
    const double number = ParseDecimal(text);
    // The range is tested as double, before narrowing. 999.9 as a float is about 999.90002 and
    // would fall outside a limit of 999.9.
    if (number < low || number > high)
        return 0;
    value = static_cast<float>(number);
    return 1;
}

float CPatientInfoRules::ComputeBMI(float height, float weight) {
    if (!(height > 0.0f))
        return -1.0f;
    // The factor turns square centimetres into square metres: 65 kg at 170 cm gives 650000 /
    // 28900, about 22.49.
    return weight * 10000.0f / (height * height);
}

std::string CPatientInfoRules::FormatBMI(const std::string& heightText, const std::string& weightText) {
    const std::string height = Trim(heightText);
    const std::string weight = Trim(weightText);
    if (height.empty() || weight.empty())
        return {};
    const double h = ParseDecimal(height);
    // Text that is not a number converts to 0 and so also ends here, which keeps the division
    // below from a zero height.
    if (!(h > 0.0))
        return {};
    return FormatFixed(ParseDecimal(weight) * 10000.0 / (h * h), 3);
}

std::string CPatientInfoRules::FormatMeasure(float value) {
    if (!(value > 0.0f))
        return {};
    std::string shown = FormatFixed(static_cast<double>(value), 1);
    // 170.0 is shown as "170", while 170.5 keeps its decimal.
    if (shown.size() > 2 && shown.compare(shown.size() - 2, 2, ".0") == 0)
        shown.resize(shown.size() - 2);
    return shown;
}

std::string CPatientInfoRules::FormatAge(int age) {
    return age > 0 ? std::to_string(age) : std::string();
}

} // namespace QEL::VY7::Common
