/*
 * Turns figures into their printed forms through one bounded printf helper, and moves between
 * study date-times, OLE dates and seconds through COleDate. The functions share no mutable state,
 * so they can be called in any order. Input that yields no figure gives a substitute text (the
 * missing sign, the caller's fallback, "0.0", "Invalid DateTime" or fields of -1).
 */
#include "reportkit/ReportTexts.h"

#include "foundation/utility/COleDate.h"
#include "studystore/entity/StudyDateTime.h"

#include <cmath>
#include <cstdio>

namespace QEL::VY7::Report {

namespace {

template <typename... Args>
std::string Format(const char* format, Args... args) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof(buffer), format, args...);
    if (n < 0)
        return {};
    // snprintf returns the length the full text would have had, which can exceed the buffer; a cut
    // text then keeps its first 127 characters.
    return std::string(
        buffer, static_cast<std::size_t>(n < static_cast<int>(sizeof(buffer)) ? n : sizeof(buffer) - 1));
}

} // namespace

std::string DurationText(std::uint64_t seconds) {
    // The precision pads to two digits without limiting them: 93784 s gives "26:03:04".
    return Format("%.2llu:%.2llu:%.2llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
}

std::string MeasureText(double value) {
    return value > 0.0 ? Format("%.0f", value) : std::string(kMissingMeasure);
}

std::string BloodPressureText(double systolic, double diastolic) {
    return systolic > 0.0 && diastolic > 0.0 ? Format("%.0f/%.0f", systolic, diastolic)
                                             : std::string(kMissingMeasure);
}

std::string MeasureWithUnit(const std::string& text, const std::string& unit) {
    // The missing sign is recognised by its content, so results of MeasureText and
    // BloodPressureText can be passed straight in.
    return text == kMissingMeasure ? text : text + unit;
}

std::string PercentText(double percent) {
    return Format("%.2f%s", percent, "%");
}

std::string TenthsText(std::int64_t ms) {
    return Format("%lld.%lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms / 100 % 10));
}

float HoursOf(std::int64_t ms) {
    return static_cast<float>(ms) / 1000.0f / 3600.0f;
}

std::string IndexText(std::int64_t count, float hours, const char* format, const char* fallback) {
    // The negated comparison also sends NaN hours to the fallback.
    if (!(hours > 0.0f))
        return fallback;
    return Format(format, static_cast<double>(static_cast<float>(count) / hours));
}

std::string SnoreIndexText(std::int64_t windowSeconds, std::int64_t count) {
    if (windowSeconds <= 0)
        return "0.0";
    return Format("%.1f", static_cast<double>(count) / (static_cast<double>(windowSeconds) / 3600.0));
}

bool ParseStudyDateTime(const std::string& text, double& oleDate) {
    const Entity::StudyDateTime parsed = Entity::StudyDateTime::FromText(text);
    if (!parsed.IsValid())
        return false;
    const QEL::Util::COleDate::Fields fields{parsed.Year,   parsed.Month,  parsed.Day, parsed.Hour,
                                             parsed.Minute, parsed.Second, 0,          0};
    return QEL::Util::COleDate::FromFields(fields, oleDate) == 1;
}

std::string StudyDateTimeText(double oleDate) {
    QEL::Util::COleDate::Fields f;
    if (QEL::Util::COleDate::ToFields(oleDate, f) != 1)
        return "Invalid DateTime";
    return Format("%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
}

std::string ClockText(bool startValid, double startOle, std::int64_t seconds) {
    QEL::Util::COleDate::Fields f;
    // The flag is tested first, so startOle is not used when the start is invalid.
    if (!startValid ||
        QEL::Util::COleDate::ToFields(QEL::Util::COleDate::AddMs(startOle, seconds * 1000), f) != 1)
        return Format("%d-%.2d-%.2d %.2d:%.2d:%.2d", -1, -1, -1, -1, -1, -1);
    return Format("%d-%.2d-%.2d %.2d:%.2d:%.2d", f.year, f.month, f.day, f.hour, f.minute, f.second);
}

std::string HalfUnitText(unsigned value) {
    if (value % 2 == 0)
        return Format("%d", static_cast<int>(value / 2));
    return Format("%.1f", value * 0.5);
}

std::string VentilatorModeName(unsigned mode) {
    static const char* const kNames[] = {"CPAP", "Titration", "Auto", "AutoCPAP", "S", "S/T", "T", "AutoS"};
    return mode < 8 ? kNames[mode] : "";
}

std::int64_t SecondsBetween(double fromOle, double toOle) {
    // An OLE date before day 0 holds its time of day as a magnitude (-1.25 is 06:00 on day -1), so
    // plain subtraction would go wrong there. Day fractions are inexact in binary, hence the
    // rounding: truncation could turn 3600 s into 3599.
    const double days = QEL::Util::COleDate::ToLinearDays(toOle) - QEL::Util::COleDate::ToLinearDays(fromOle);
    return std::llround(days * 86400.0);
}

} // namespace QEL::VY7::Report
