/*
 * Decides which label, zoom, limit and filter corner text a channel edit may set, and formats such
 * values back into text. The text checks for zoom and corners first match the number pattern, then
 * convert with strtod and compare with the bounds. The output reference is written just before
 * success is returned, so a refused edit leaves the caller's value as it was. Everything is static
 * and keeps no state between calls.
 */
#include "suitecommon/panes/CChannelPropRules.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <regex>

namespace QEL::VY7::Common {

namespace {

// Callers run IsNumberText first, because strtod alone would turn "abc" into 0 and read "5x" as 5.
double Number(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

bool CChannelPropRules::IsNumberText(const std::string& text) {
    // Takes "12", "1." and ".25" but refuses "0", "0.0", "05" and signs. Below 1, the first
    // non-zero digit must come within nine decimals.
    static const std::regex pattern(R"(^(([1-9]\d*)|(([1-9]\d*\.\d*)|(0?\.\d{0,8}[1-9]\d*)))$)");
    return std::regex_match(text, pattern);
}

bool CChannelPropRules::CheckLabel(const std::string& text, std::string& label) {
    const QString trimmed = QString::fromStdString(text).trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kMaxLabelLength)
        return false;
    label = trimmed.toStdString();
    return true;
}

CChannelPropRules::Check CChannelPropRules::CheckZoom(const std::string& text, double& zoom) {
    if (!IsNumberText(text))
        return Check::RefuseWithTip;
    const double value = Number(text);
    if (!(value > kMinZoom))
        return Check::RefuseSilently;
    zoom = value;
    return Check::Accept;
}

long long CChannelPropRules::RawLimit(double value, double ratio) {
    // A ratio of 0 counts as 1. Truncation runs toward zero, so 7 / 2 gives 4 and -7 / 2 gives -3.
    const double raw = ratio != 0.0 ? value / ratio + 0.5 : value + 0.5;
    // Casting an out-of-range double is undefined, so such values become the extreme long long.
    // Both limit checks refuse these extremes. NaN takes the maximum.
    if (!std::isfinite(raw) || std::fabs(raw) > 9e15)
        return raw < 0 ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return static_cast<long long>(std::trunc(raw));
}

CChannelPropRules::Check CChannelPropRules::CheckLowPass(const std::string& text, double highPass,
                                                         double sampleRate, double& corner) {
    if (!IsNumberText(text))
        return Check::RefuseWithTip;
    const double value = Number(text);
    // A negative high-pass means there is none. With 0.3 and a rate of 200, the corner must lie in
    // (0.3, 100].
    const double floor = highPass < 0 ? 0.0 : highPass;
    if (!(value > floor) || value > sampleRate / 2)
        return Check::RefuseWithSecondTip;
    corner = value;
    return Check::Accept;
}

CChannelPropRules::Check CChannelPropRules::CheckHighPass(const std::string& text, double lowPass,
                                                          double sampleRate, double& corner) {
    if (!IsNumberText(text))
        return Check::RefuseWithTip;
    const double value = Number(text);
    // The low-pass bound is exclusive, while half the sample rate is allowed: with a low-pass of
    // 35, 35 is refused.
    const bool inRange = lowPass < 0 ? value > 0 && value <= sampleRate / 2 : value > 0 && value < lowPass;
    if (!inRange)
        return Check::RefuseWithSecondTip;
    corner = value;
    return Check::Accept;
}

std::string CChannelPropRules::CornerText(double corner, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, corner);
    return text;
}

std::string CChannelPropRules::ZoomText(double zoom) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", zoom);
    return text;
}

std::string CChannelPropRules::LimitText(double value, int precision) {
    char text[64];
    if (precision >= 1 && precision <= 9)
        std::snprintf(text, sizeof text, "%.*f", precision, value);
    else
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value + 0.5));
    return text;
}

} // namespace QEL::VY7::Common
