/*
 * Checks the text validators and the general matcher of CQelRegex against fixed inputs. Most of
 * the work is table driven: a row of kCases names a check, a text and the expected int, RunCheck
 * turns the check into a method call, and ExpectRowsOf runs the rows of one check. The email rows
 * are used a second time, to compare IsEmail with a general pattern match. The remaining tests
 * call the object directly for timing, whole-text matching and refused input.
 */
#include "foundation/uitoolkit/CQelRegex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using QEL::Util::CQelRegex;

namespace {

// GuidBraced and GuidBare both lead to IsGUID and differ only in its second argument, 1 or 0. The
// other values have a method of their own.
enum class Check { Email, Range, Number, IPAddress, Folder, GuidBraced, GuidBare };

// The text is a std::string so that a row can be put together at run time, as the braced GUID rows
// are.
struct Case {
    const char* name;
    Check check;
    std::string text;
    int expected;
};

// Maps a check to its method, with a new CQelRegex for each call, so no state passes from row to
// row. An added enumerator needs a case here.
int RunCheck(Check check, const std::string& text) {
    const CQelRegex regex;
    switch (check) {
        case Check::Email:
            return regex.IsEmail(text);
        case Check::Range:
            return regex.Is4To20AndStepDot5(text);
        case Check::Number:
            return regex.IsNumber(text);
        case Check::IPAddress:
            return regex.IsIPAddress(text);
        case Check::Folder:
            return regex.IsFolder(text);
        case Check::GuidBraced:
            return regex.IsGUID(text, 1);
        case Check::GuidBare:
            return regex.IsGUID(text, 0);
    }
    // Reached only for a value without a case. As the rows expect 0 or 1, -1 makes such a row fail
    // instead of passing by chance.
    return -1;
}

// Must stay above kCases, which uses it bare and with braces added around it.
const char* kGuid = "0123ABCD-4567-89EF-ABCD-0123456789AB";

// Rows may stand in any order because ExpectRowsOf filters them by check. Non-ASCII text is
// written as UTF-8 bytes in hex escapes. Such an escape takes in every hex digit that follows it,
// so a letter from a to f right after one needs a split literal.
const Case kCases[] = {
    {"NumberEmpty", Check::Number, "", 0},
    {"NumberLeadingZero", Check::Number, "0123", 1},
    {"NumberWithLetter", Check::Number, "12a", 0},
    {"NumberWithBlank", Check::Number, " 12", 0},
    {"NumberNegative", Check::Number, "-1", 0},
    {"NumberArabicIndicDigit", Check::Number, "1\xD9\xA1", 0},

    {"IpPlain", Check::IPAddress, "1.2.3.4", 1},
    {"IpMask", Check::IPAddress, "255.255.255.0", 1},
    {"IpPartTooLarge", Check::IPAddress, "256.1.1.1", 0},
    {"IpTwoDigitLeadingZeros", Check::IPAddress, "01.02.3.4", 1},
    {"IpThreeDigitLeadingZero", Check::IPAddress, "01.002.3.4", 0},
    {"IpThreeParts", Check::IPAddress, "1.2.3", 0},
    {"IpTrailingDot", Check::IPAddress, "1.2.3.4.", 0},
    {"IpLetterForDot", Check::IPAddress, "1a2.3.4", 0},

    {"RangeFour", Check::Range, "4", 1},
    {"RangeFourHalf", Check::Range, "4.5", 1},
    {"RangeTrailingZero", Check::Range, "19.50", 1},
    {"RangeTwenty", Check::Range, "20", 1},
    {"RangeTwentyZeros", Check::Range, "20.000", 1},
    {"RangeTen", Check::Range, "10.0", 1},
    {"RangeAboveTwenty", Check::Range, "20.5", 0},
    {"RangeBelowFour", Check::Range, "3.5", 0},
    {"RangeQuarter", Check::Range, "4.25", 0},
    {"RangeTwentyOne", Check::Range, "21", 0},
    {"RangeAnyCharForDot", Check::Range, "4x5", 0},
    {"RangeCommaForDot", Check::Range, "4,5", 0},
    {"RangeDotOnly", Check::Range, "4.", 0},

    {"EmailLower", Check::Email, "john.doe@example.com", 1},
    {"EmailUpper", Check::Email, "JOHN_DOE@EXAMPLE.COM", 1},
    {"EmailSubdomainsAndHyphens", Check::Email, "a-b@mail-1.sub.example.org", 1},
    {"EmailNineLetterLabel", Check::Email, "x@example.abcdefghi", 1},
    {"EmailTenLetterLabel", Check::Email, "x@example.abcdefghij", 0},
    {"EmailOneLetterLabel", Check::Email, "x@example.c", 0},
    {"EmailNoDotAfterAt", Check::Email, "john@example", 0},
    {"EmailNameEndsInDot", Check::Email, "john.@example.com", 0},
    {"EmailNameEndsInHyphen", Check::Email, "john-@example.com", 0},
    {"EmailLabelEndsInHyphen", Check::Email, "john@example-.com", 0},
    {"EmailNoAt", Check::Email, "john.example.com", 0},
    {"EmailTwoAts", Check::Email, "a@b@example.com", 0},
    {"EmailSingleCharName", Check::Email, "a@b.cd", 1},

    {"FolderBlankAndDigits", Check::Folder, "Night 12", 1},
    {"FolderColon", Check::Folder, "C:data", 0},
    {"FolderEmpty", Check::Folder, "", 0},
    {"FolderBackslash", Check::Folder, "a\\b", 1},
    {"FolderSlash", Check::Folder, "a/b", 0},
    {"FolderStar", Check::Folder, "a*", 0},
    {"FolderQuestion", Check::Folder, "a?", 0},
    {"FolderQuote", Check::Folder, "a\"b", 0},
    {"FolderAngles", Check::Folder, "<a>", 0},
    {"FolderBar", Check::Folder, "a|b", 0},
    {"FolderNonAscii", Check::Folder, "M\xC3\xBCller \xE4\xB8\xAD", 1},

    {"GuidBareWithoutBraces", Check::GuidBare, kGuid, 1},
    {"GuidBareAskedWithBraces", Check::GuidBraced, kGuid, 0},
    {"GuidBraced", Check::GuidBraced, std::string("{") + kGuid + "}", 1},
    {"GuidBracedAskedBare", Check::GuidBare, std::string("{") + kGuid + "}", 0},
    {"GuidLowerBare", Check::GuidBare, "0123abcd-4567-89ef-abcd-0123456789ab", 0},
    {"GuidLowerBraced", Check::GuidBraced, "{0123abcd-4567-89ef-abcd-0123456789ab}", 0},
    {"GuidShortGroup", Check::GuidBare, "0123ABC-4567-89EF-ABCD-0123456789AB", 0},
    {"GuidNotHex", Check::GuidBare, "0123ABCG-4567-89EF-ABCD-0123456789AB", 0},
};

// Uses non-fatal expectations, so one failing row does not hide the later ones.
void ExpectRowsOf(Check check) {
    int rows = 0;
    for (const Case& row : kCases) {
        if (row.check == check) {
            ++rows;
            // One test covers many rows, so the message carries the row's name and text to tell
            // which one failed.
            EXPECT_EQ(RunCheck(row.check, row.text), row.expected) << row.name << " \"" << row.text << '"';
        }
    }
    // Without this count, a check whose rows were all removed would still pass.
    EXPECT_GT(rows, 0);
}

} // namespace

TEST(CQelRegex, NumberTable) {
    // Only ASCII digits count: a sign, a blank or a digit of another script gives 0, and so does
    // the empty text.
    ExpectRowsOf(Check::Number);
}

TEST(CQelRegex, IPAddressTable) {
    // The rows allow a leading zero in a two-digit part (01) but not in a three-digit one (002),
    // and 256 is out of range.
    ExpectRowsOf(Check::IPAddress);
}

TEST(CQelRegex, FourToTwentyInHalfStepsTable) {
    // The fraction may be 5 or 0 with zeros after it: 19.50 passes and 4.25 fails. At the upper
    // end only zeros may follow, so 20.000 passes and 20.5 fails.
    ExpectRowsOf(Check::Range);
}

TEST(CQelRegex, EmailTable) {
    // The last label needs 2 to 9 letters: abcdefghi has 9 and passes, abcdefghij has 10 and
    // fails.
    ExpectRowsOf(Check::Email);
}

TEST(CQelRegex, FolderTable) {
    // A backslash is accepted while a slash, a colon and the wildcards are not.
    ExpectRowsOf(Check::Folder);
}

TEST(CQelRegex, GuidTable) {
    ExpectRowsOf(Check::GuidBraced);
    ExpectRowsOf(Check::GuidBare);
}

TEST(CQelRegex, EmailAgreesWithTheNestedPatternOnTheEmailRows) {
    // Every class of the nested form lists both cases, so the case-sensitive
    // general match gives the same answers. Only short texts: the nested form
    // is exponential on longer near misses.
    const std::string nested =
        R"(^([0-9a-zA-Z]([-.\w]*[0-9a-zA-Z])*@(([0-9a-zA-Z])+([-\w]*[0-9a-zA-Z])*\.)+[a-zA-Z]{2,9})$)";
    const CQelRegex regex;
    for (const Case& row : kCases) {
        if (row.check != Check::Email) {
            continue;
        }
        // Compares the two results with each other and not with row.expected. EmailTable ties
        // IsEmail to the expected values, so both tests together cover the pattern as well.
        EXPECT_EQ(regex.IsEmail(row.text), regex.IsMatch(row.text, nested)) << row.text;
    }
}

TEST(CQelRegex, EmailFailsFastOnALongNearMiss) {
    // One start time covers both calls, so the bound applies to their sum.
    const auto start = std::chrono::steady_clock::now();
    // The first text has 402 characters and goes wrong only at its end, where there is no dot
    // after the @ and a final '!'. The second never reaches an @.
    EXPECT_EQ(CQelRegex().IsEmail(std::string(200, 'a') + "@" + std::string(200, 'b') + "!"), 0);
    EXPECT_EQ(CQelRegex().IsEmail(std::string(200, 'a') + "!"), 0);
    // Exponential backtracking would take many minutes here; the bound leaves
    // a loaded machine all the time it may take for the linear scan.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(CQelRegex, MatchesTheWholeTextCaseSensitively) {
    const CQelRegex regex;
    // The first part takes the 2 and the optional group takes .5, which uses up the whole text.
    EXPECT_EQ(regex.IsMatch("2.5", "^[0-9]*([.][0-9]*){0,1}$"), 1);
    EXPECT_EQ(regex.IsMatch("-12", "^[-]?[0-9][0-9]*$"), 1);
    EXPECT_EQ(regex.IsMatch("abc", "b"), 0) << "a part of the text is not enough";
    EXPECT_EQ(regex.IsMatch("abc", "ABC"), 0);
    EXPECT_EQ(regex.IsMatch("\xC3\xBC", "."), 1) << "one character, two bytes";
    EXPECT_EQ(regex.IsMatch("", ""), 1);
}

TEST(CQelRegex, RefusesWhatItCannotMatchSafely) {
    const CQelRegex regex;
    EXPECT_EQ(regex.IsMatch("abc", "(abc"), 0) << "invalid pattern";
    // 0xC3 opens a two-byte sequence whose second byte is absent. The pattern accepts any ordinary
    // line, so the 0 comes from the encoding.
    EXPECT_EQ(regex.IsMatch("a\xC3", ".*"), 0) << "malformed UTF-8";
    // Pins the limit from both sides: exactly kMaxTextLength digits are still a number, one more
    // digit gives 0.
    const std::string longest(CQelRegex::kMaxTextLength, '7');
    EXPECT_EQ(regex.IsNumber(longest), 1);
    EXPECT_EQ(regex.IsNumber(longest + "7"), 0);
    // The pattern fits a run of x of any length, so the expected 0 is a refusal of the size and
    // not a mismatch.
    EXPECT_EQ(regex.IsMatch(std::string(100000, 'x'), "x*"), 0);
}
