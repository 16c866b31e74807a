// The records' fixed-size text fields: cut to fit, ended and padded with
// zeros, ASCII fields with '?' for everything else.

#include "cloudlink/internal/CWideText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace QEL::Cloud::Test {
namespace {

// The field has five elements, so at most four characters and the terminator fit.
TEST(CWideTextTest, WideFieldsAreCutEndedAndPadded) {
    struct Row {
        const char* what;
        std::string utf8;
        std::wstring field;
    };
    // Some literals are split because a hex escape swallows every hex digit that follows: "\x82b"
    // would be read as one escape.
    const Row rows[] = {
        {"fits exactly", "Zo\xC3\xAB\xE6\x9D\x8E", L"Zo\u00EB\u674E"},
        {"cut to four characters, not bytes", "\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E",
         L"\u674E\u674E\u674E\u674E"},
        {"ends at a NUL", std::string("ab\0cd", 5), L"ab"},
        {"malformed part",
         "a\xE2\x82"
         "b",
         L"a\uFFFDb"},
        {"empty", "", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        wchar_t field[5];
        // Filled with '#' so that an element Copy fails to clear shows up in the padding check.
        std::fill(std::begin(field), std::end(field), L'#');
        CWideText::Copy(field, row.utf8);
        EXPECT_EQ(std::wstring(field), row.field);
        for (std::size_t i = row.field.size(); i < 5; ++i) {
            EXPECT_EQ(field[i], 0) << i;
        }
        EXPECT_EQ(CWideText::FieldToUtf8(field), CWideText::ToUtf8(row.field.c_str()));
    }
}

// Eight bytes hold seven characters and the terminator. The tab becomes one '?', the two-byte é
// also just one, and "042" is cut off.
TEST(CWideTextTest, AsciiFieldsTakePrintableAsciiOnly) {
    char field[8];
    CWideText::CopyAscii(field, "J8\tP\xC3\xA9-0042");
    EXPECT_EQ(CWideText::AsciiField(field), "J8?P?-0");
    CWideText::CopyAscii(field, "a\xFF");
    EXPECT_EQ(CWideText::AsciiField(field), "a?");
    EXPECT_EQ(field[7], 0);
}

TEST(CWideTextTest, WideToUtf8) {
    EXPECT_EQ(CWideText::ToUtf8(nullptr), "");
    // A lone surrogate and a value above 0x10FFFF are not characters; each turns into U+FFFD, the
    // bytes EF BF BD.
    const wchar_t bad[] = {L'x', static_cast<wchar_t>(0xDC00), static_cast<wchar_t>(0x110000), 0};
    EXPECT_EQ(CWideText::ToUtf8(bad), "x\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(CWideText::ToUtf8(L"Dr \u00D6de"), "Dr \xC3\x96"
                                                 "de");
}

} // namespace
} // namespace QEL::Cloud::Test
