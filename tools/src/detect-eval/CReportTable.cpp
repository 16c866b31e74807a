/*
 * Lays a report out as plain text, one item to a line, in a fixed order from preface to listing;
 * the figures are not printed.
 */
#include "tools/src/detect-eval/CReportTable.h"

#include <cmath>
#include <cstdio>

namespace QEL::Tools::DetectEval {

namespace {

// The format must take exactly one double. A missing value still fills its column with "-", so the
// number of columns stays the same.
std::string Fixed(const std::optional<double>& value, const char* format) {
    if (!value) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, format, *value);
    return text;
}

} // namespace

std::string CReportTable::Header() {
    return "kind truth found matched sensitivity ppv f1 onset_ms mean_ms";
}

// Only position ties a value to its name, so the order must follow Header(), and a kind with a
// blank in it would shift the columns.
std::string CReportTable::Line(const RowStats& row) {
    return row.kind + " " + std::to_string(row.truth) + " " + std::to_string(row.found) + " " +
           std::to_string(row.matched) + " " + Fixed(row.sensitivity, "%.3f") + " " + Fixed(row.ppv, "%.3f") +
           " " + Fixed(row.f1, "%.3f") + " " + Fixed(row.onsetMs, "%.0f") + " " +
           Fixed(row.meanOnsetMs, "%.1f");
}

std::string CReportTable::Text(const FamilyReport& report) {
    std::string text;
    for (const std::string& line : report.preface) {
        text += line + "\n";
    }
    text += Header() + "\n";
    for (const RowStats& row : report.rows) {
        text += Line(row) + "\n";
    }
    for (const std::string& line : report.notes) {
        text += line + "\n";
    }
    for (const std::string& line : report.listing) {
        text += line + "\n";
    }
    return text;
}

} // namespace QEL::Tools::DetectEval
