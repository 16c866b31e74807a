#pragma once
// Numbers to and from text without the user's locale: every number the review
// program writes into a database, a statement or a file uses "." as its
// decimal mark whatever locale the process runs in.

#include "analysis/shell/analysisshell_export.h"

#include <string>
#include <string_view>

namespace QEL::VY7::Analysis {

class ANALYSISSHELL_EXPORT CNumericText {
public:
    // The value with exactly `decimals` digits after "." ("%.3f").
    static std::string Fixed(double value, int decimals);
    // The leading integer of a text as the classic text-to-int conversion
    // reads it: blanks skipped, an optional sign, then digits up to the first
    // other character; no digits give 0; values beyond int are clamped.
    static int LeadingInt(std::string_view text);
};

} // namespace QEL::VY7::Analysis
