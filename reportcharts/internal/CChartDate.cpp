/*
 * Converts between OLE dates, local QDateTimes, typed texts and axis positions. COleDate splits
 * and joins the date fields, and Qt supplies the calendar objects and the locale. FromText tries
 * several readings and hands the first valid one to FromDateTime, while ToAxisMs goes through
 * ToDateTime.
 */
#include "reportcharts/internal/CChartDate.h"

#include "foundation/utility/COleDate.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace QEL::VY7::ReportCharts {

using QEL::Util::COleDate;

QDateTime CChartDate::ToDateTime(double oleDate) {
    COleDate::Fields f;
    // Milliseconds, so that 0.5 days is exactly noon and elapsed times keep their parts.
    if (COleDate::ToFields(oleDate, f, COleDate::Rounding::ToMillisecond) == 0) {
        return QDateTime();
    }
    return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, f.millisecond),
                     Qt::LocalTime);
}

double CChartDate::FromDateTime(const QDateTime& dateTime) {
    // The fields must be local wall-clock ones, so a UTC or other-zone value is converted before
    // it is taken apart.
    const QDateTime local = dateTime.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    const COleDate::Fields fields{date.year(),   date.month(),  date.day(),  time.hour(),
                                  time.minute(), time.second(), time.msec(), 0};
    double oleDate = 0.0;
    COleDate::FromFields(fields, oleDate);
    return oleDate;
}

double CChartDate::FromText(const std::string& text, bool* parsed) {
    const QString trimmed = QString::fromStdString(text).trimmed();
    const QLocale locale = QLocale::system();
    QDateTime found;
    // The first valid reading wins: short before long form, and within a form date with time
    // before date alone, which becomes midnight.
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
    for (const QString& form : kFixedForms) {
        if (found.isValid()) {
            break;
        }
        found = QDateTime::fromString(trimmed, form);
    }
    // The flag is needed because 0 and -1 are also real OLE dates, 1899-12-30 and the day before.
    if (parsed != nullptr) {
        *parsed = found.isValid();
    }
    if (found.isValid()) {
        return FromDateTime(found);
    }
    // Digits with date separators only: a date with impossible values.
    static const QRegularExpression kDateShape(QStringLiteral("^[0-9]+([-/.: T][0-9]+)+$"));
    // "2023-02-30" has the shape of a date and gives -1, while "none" gives 0.
    return kDateShape.match(trimmed).hasMatch() ? -1.0 : 0.0;
}

double CChartDate::ToAxisMs(double oleDate) {
    // The milliseconds of an invalid QDateTime mean nothing, so validity is tested before they are
    // read.
    const QDateTime dateTime = ToDateTime(oleDate);
    return dateTime.isValid() ? static_cast<double>(dateTime.toMSecsSinceEpoch()) : 0.0;
}

} // namespace QEL::VY7::ReportCharts
