#pragma once
// What a rule page's logic needs from its window: balloons at a grid cell or
// a control, and a message box for a failed write. Texts are LangPack keys;
// the window translates them. Tests drive the page logic through a fake.

#include "suitecommon/suitecommon_export.h"

#include <string>
#include <vector>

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
    // An error balloon at a control whose text is the texts of `bodyKeys`
    // joined, then `suffix` as it is (an interval such as "[0.5, 10.0]").
    virtual void ShowControlText(int control, const std::string& title,
                                 const std::vector<std::string>& bodyKeys, const std::string& suffix);
    // A warning message box that only informs.
    virtual void ShowWarning(const std::string& key);
};

// Whitespace trimmed from both ends (UTF-8 text, ASCII blanks).
SUITECOMMON_EXPORT std::string TrimText(const std::string& text);
// Number of UTF-8 characters.
SUITECOMMON_EXPORT std::size_t Utf8Length(const std::string& text);
// The whole trimmed text as an int; false when it is empty or not a number.
SUITECOMMON_EXPORT bool ParseInt(const std::string& text, int& value);

// Seconds typed as decimal text ("2.3", ".5", "10") to whole milliseconds,
// rounded at the fourth decimal; false for anything else (blank, two decimal
// points, signs, letters). Too large a number reads as INT_MAX.
SUITECOMMON_EXPORT bool ParseMilliseconds(const std::string& text, int& ms);
// Milliseconds as seconds with one decimal ("0.5", "10.0"), or with as many
// decimals as keep every millisecond ("2.35").
SUITECOMMON_EXPORT std::string FormatSeconds(int ms);

// Key shown when a page could not write the analysis database.
inline constexpr const char* kWriteFailedKey = "ANALYSIS_RULE_WRITE_FAILED";

} // namespace QEL::VY7::Common::Rules
