#pragma once
// Whole-text validators for user input (e-mail addresses, numbers, IPv4
// addresses, folder names, GUID texts, the 4-to-20 range in half steps) and a
// general whole-text match against a caller's pattern.
//
// Patterns are ECMAScript regular expressions over characters (not bytes) of
// the UTF-8 text. Every check returns 1 when the whole text matches, else 0;
// malformed UTF-8, an invalid pattern and texts longer than kMaxTextLength
// characters give 0 (the standard matcher recurses per character). No state;
// any thread may call.

#include "foundation/uitoolkit/uitoolkit_export.h"

#include <cstddef>
#include <string>

namespace QEL::Util {

class UITOOLKIT_EXPORT CQelRegex {
public:
    static constexpr std::size_t kMaxTextLength = 1024;

    CQelRegex() = default;
    ~CQelRegex() = default;

    // Case-sensitive match of the whole text against `pattern`.
    int IsMatch(const std::string& text, const std::string& pattern) const;

    // Case-insensitive; a final label of 2 to 9 letters.
    int IsEmail(const std::string& text) const;

    // 4 to 20 in steps of 0.5 ("4", "4.5", "19.50", "20.000").
    int Is4To20AndStepDot5(const std::string& text) const;

    // One or more decimal digits.
    int IsNumber(const std::string& text) const;

    // Dotted IPv4 address, each part 0 to 255.
    int IsIPAddress(const std::string& text) const;

    // One or more characters, none of / : * ? " < > | (a backslash passes).
    int IsFolder(const std::string& text) const;

    // Upper-case 8-4-4-4-12 hexadecimal GUID, in braces when `withBraces` is
    // non-zero.
    int IsGUID(const std::string& text, int withBraces) const;
};

} // namespace QEL::Util
