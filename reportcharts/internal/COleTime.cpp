/*
 * Does OLE date arithmetic and conversion through a linear day count. Before day 0 an OLE date is
 * not continuous, since its fraction counts away from the integer day, so AddMs and ToDateTime
 * first go through ToLinearDays, and AddMs and FromDateTime return through FromLinearDays. Text
 * parsing ends in FromDateTime, and axis positions start from ToDateTime.
 */
#include "reportcharts/internal/COleTime.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace QEL::VY7::ReportCharts {

namespace {
constexpr double kSecondsPerDay = 86400.0;
constexpr std::int64_t kMsPerDay = 86400000;
const QDate kOleEpoch(1899, 12, 30);
} // namespace

double COleTime::ToLinearDays(double oleDate) {
    if (oleDate >= 0.0) {
        return oleDate;
    }
    // For -1.25 the day is -1 and the fraction a quarter day after its midnight, so the result is
    // -0.75, which is 06:00 on 1899-12-29.
    const double day = std::ceil(oleDate);
    return day - (oleDate - day);
}

double COleTime::FromLinearDays(double linearDays) {
    if (linearDays >= 0.0) {
        return linearDays;
    }
    // The inverse: -0.75 has floor -1 and fraction 0.25, giving -1.25 again.
    const double day = std::floor(linearDays);
    const double fraction = linearDays - day;
    if (fraction == 0.0) {
        return day;
    }
    return day - fraction;
}

double COleTime::AddMs(double oleDate, std::int64_t elapsedMs) {
    const std::int64_t wholeSeconds = elapsedMs / 1000; // C++ division cuts toward zero
    const double days = static_cast<double>(wholeSeconds) / kSecondsPerDay;
    // Adding 12 hours to -1.25 goes through -0.75 and -0.25 to -1.75, 18:00 of the same day. Added
    // directly, it would give -0.75, a time on the next day.
    return FromLinearDays(ToLinearDays(oleDate) + days);
}

QDateTime COleTime::ToDateTime(double oleDate) {
    const double linear = ToLinearDays(oleDate);
    // Round to whole milliseconds so that 0.5 days is exactly noon.
    const auto totalMs = static_cast<std::int64_t>(std::llround(linear * static_cast<double>(kMsPerDay)));
    std::int64_t dayCount = totalMs / kMsPerDay;
    std::int64_t msOfDay = totalMs % kMsPerDay;
    // The remainder takes the sign of the total. A linear -0.75 leaves day 0 and -64800000 ms,
    // which becomes day -1 and 21600000 ms, or 06:00.
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        --dayCount;
    }
    return QDateTime(kOleEpoch.addDays(dayCount), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msOfDay)),
                     Qt::LocalTime);
}

double COleTime::FromDateTime(const QDateTime& dateTime) {
    const QDateTime local = dateTime.toLocalTime();
    // The count is negative for dates before the epoch, and adding the time of day as a positive
    // fraction keeps the sum linear.
    const std::int64_t dayCount = kOleEpoch.daysTo(local.date());
    const double linear =
        static_cast<double>(dayCount) +
        static_cast<double>(local.time().msecsSinceStartOfDay()) / static_cast<double>(kMsPerDay);
    return FromLinearDays(linear);
}

double COleTime::FromText(const std::string& text, bool* parsed) {
    const QString trimmed = QString::fromStdString(text).trimmed();
    const QLocale locale = QLocale::system();
    QDateTime found;
    for (const QLocale::FormatType form : {QLocale::ShortFormat, QLocale::LongFormat}) {
        if (!found.isValid()) {
            found = locale.toDateTime(trimmed, form);
        }
        if (!found.isValid()) {
            const QDate date = locale.toDate(trimmed, form);
            if (date.isValid()) {
                found = QDateTime(date, QTime(0, 0), Qt::LocalTime);
            }
        }
    }
    static const QStringList kFixedForms = {
        QStringLiteral("yyyy-MM-dd HH:mm:ss"),
        QStringLiteral("yyyy-MM-dd HH:mm"),
        QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
        QStringLiteral("yyyy/M/d H:mm:ss"),
        QStringLiteral("yyyy/M/d H:mm"),
        QStringLiteral("yyyy-M-d"),
        QStringLiteral("yyyy/M/d"),
    };
    // The fixed forms are tried only when the locale recognised nothing, so the user's own day and
    // month order takes precedence.
    for (const QString& form : kFixedForms) {
        if (found.isValid()) {
            break;
        }
        found = QDateTime::fromString(trimmed, form);
    }
    if (parsed != nullptr) {
        *parsed = found.isValid();
    }
    if (found.isValid()) {
        return FromDateTime(found);
    }
    // Digits with date separators only: a date with impossible values.
    static const QRegularExpression kDateShape(QStringLiteral("^[0-9]+([-/.: T][0-9]+)+$"));
    // Separators must stand between digit groups: "2023-13-45" gives -1, while a bare "2023" that
    // no form accepts gives 0.
    return kDateShape.match(trimmed).hasMatch() ? -1.0 : 0.0;
}

double COleTime::ToAxisMs(double oleDate) {
    return static_cast<double>(ToDateTime(oleDate).toMSecsSinceEpoch());
}

} // namespace QEL::VY7::ReportCharts
