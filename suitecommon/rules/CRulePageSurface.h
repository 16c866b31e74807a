#pragma once
// What a rule page's logic needs from its window: balloons at a grid cell or
// a control, and a message box for a failed write. Texts are LangPack keys;
// the window translates them. Tests drive the page logic through a fake.

#include "suitecommon/suitecommon_export.h"

#include <string>

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CRulePageSurface {
public:
    virtual ~CRulePageSurface();
    // An error balloon at a cell of the page's grid `grid` (control id); the
    // row is selected.
    virtual void ShowCellBalloon(int grid, int row, int column, const std::string& key) = 0;
    // An error balloon at a control. `title` may be empty; `low`/`high` give
    // a range hint when low <= high.
    virtual void ShowControlBalloon(int control, const std::string& title, const std::string& key,
                                    int low = 1, int high = 0) = 0;
    // A write of the analysis database failed; nothing was applied.
    virtual void ShowWriteError(const std::string& key) = 0;
};

// Whitespace trimmed from both ends (UTF-8 text, ASCII blanks).
SUITECOMMON_EXPORT std::string TrimText(const std::string& text);
// Number of UTF-8 characters.
SUITECOMMON_EXPORT std::size_t Utf8Length(const std::string& text);
// The whole trimmed text as an int; false when it is empty or not a number.
SUITECOMMON_EXPORT bool ParseInt(const std::string& text, int& value);

// Key shown when a page could not write the analysis database.
inline constexpr const char* kWriteFailedKey = "ANALYSIS_RULE_WRITE_FAILED";

} // namespace QEL::VY7::Common::Rules
