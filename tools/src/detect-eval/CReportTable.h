#pragma once
// The report of detect-eval: the header
//   kind truth found matched sensitivity ppv f1 onset_ms mean_ms
// and one row per kind, columns separated by blanks ("-" where a quotient has
// nothing to count), then free lines a family adds (limits, confusion, AHI).

#include "tools/src/detect-eval/CEventMatcher.h"

#include <map>
#include <string>
#include <vector>

namespace QEL::Tools::DetectEval {

struct FamilyReport {
    std::vector<RowStats> rows;
    // Printed before the table.
    std::vector<std::string> preface;
    // Printed after the table.
    std::vector<std::string> notes;
    // Missed and false events, printed last when asked for.
    std::vector<std::string> listing;
    // Figures the notes state, by name, for programs (tests) to read.
    std::map<std::string, double> figures;
};

class CReportTable {
public:
    static std::string Header();
    static std::string Line(const RowStats& row);
    static std::string Text(const FamilyReport& report);
};

} // namespace QEL::Tools::DetectEval
