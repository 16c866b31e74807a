/*
 * Scans the format once, swapping each known conversion for its Qt field and collecting all other
 * text in a pending literal. The literal is quoted and written out before the next field and at
 * the end, so "%H:%M" becomes HH':'mm.
 */
#include "reportcharts/internal/CDateFormat.h"

namespace QEL::VY7::ReportCharts {

namespace {

const char* QtFieldOf(char conversion) {
    switch (conversion) {
        case 'H':
            return "HH";
        case 'I':
            return "hh";
        case 'M':
            return "mm";
        case 'S':
            return "ss";
        case 'p':
            return "AP";
        case 'Y':
            return "yyyy";
        case 'y':
            return "yy";
        case 'm':
            return "MM";
        case 'd':
            return "dd";
        case 'b':
            return "MMM";
        case 'B':
            return "MMMM";
        case 'a':
            return "ddd";
        case 'A':
            return "dddd";
        default:
            return nullptr;
    }
}

// Text must arrive here as one run: two quoted pieces side by side, 'a''b', would be read by Qt as
// one piece holding an apostrophe.
void AppendLiteral(QString& out, const QString& literal) {
    if (literal.isEmpty()) {
        return;
    }
    QString quoted = literal;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    out += QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString CDateFormat::ToQtFormat(const std::string& strftimeFormat) {
    const QString format = QString::fromStdString(strftimeFormat);
    QString out;
    QString literal;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        // A percent sign at the very end has no conversion letter and stays literal.
        if (ch != QLatin1Char('%') || i + 1 >= format.size()) {
            literal += ch;
            continue;
        }
        const QChar next = format.at(i + 1);
        // The range test comes before the cast, so a non-ASCII character cannot be narrowed into a
        // conversion letter.
        const char* field = next.unicode() < 128 ? QtFieldOf(static_cast<char>(next.unicode())) : nullptr;
        if (field != nullptr) {
            AppendLiteral(out, literal);
            literal.clear();
            out += QLatin1String(field);
        } else if (next == QLatin1Char('%')) {
            literal += QLatin1Char('%');
        } else {
            literal += ch;
            literal += next;
        }
        // Steps over the character after the percent sign, which has been used in every branch.
        ++i;
    }
    AppendLiteral(out, literal);
    return out;
}

} // namespace QEL::VY7::ReportCharts
