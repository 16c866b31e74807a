/*
 * Checks the conversions between UTF-8, UTF-16, wide text and the bytes of the ANSI code page. The
 * fixture tests go through an object and depend on a code page shared by the whole process, so
 * each one ends by setting Windows-1252 again; the wide tests call static functions and need no
 * fixture. The two groups treat bad input differently: the UTF-16 and ANSI calls return an empty
 * string for malformed text, while the wide calls put U+FFFD in its place. Expected bytes are
 * mostly spelled as hex escapes, which keeps them independent of the encoding of the source.
 */
#include "foundation/uitoolkit/CEncoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using QEL::Util::CEncoding;

namespace {

// Leaves the process-wide code page as it found it.
class CEncodingTest : public ::testing::Test {
protected:
    // Runs even when a test body stopped at a failed ASSERT, so a test that switched to GBK cannot
    // affect the ones after it.
    void TearDown() override { ASSERT_EQ(CEncoding::SetAnsiCodePage("WINDOWS-1252"), 1); }
    CEncoding m_encoding;
};

// These five bytes decode to U+FFFD, which Windows-1252 cannot encode, so they would come back as
// question marks and must stay out of the round trip.
bool IsUndefinedIn1252(int byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

} // namespace

TEST_F(CEncodingTest, NullAndEmptyGiveEmpty) {
    // In this class the "wide" side is UTF-8 in a std::string: WideCharToMultiByte turns UTF-8
    // into code page bytes and MultiByteToWideChar goes the other way. The casts give the null
    // literal a character pointer type.
    EXPECT_EQ(m_encoding.WideCharToMultiByte(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(m_encoding.WideCharToMultiByte(std::string()), "");
    EXPECT_EQ(m_encoding.MultiByteToWideChar(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(m_encoding.MultiByteToWideChar(""), "");
    EXPECT_EQ(m_encoding.UnicodeToUTF8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(m_encoding.UnicodeToUTF8(u""), "");
    EXPECT_EQ(m_encoding.UTF8ToUnicode(static_cast<const char*>(nullptr)), u"");
    EXPECT_EQ(m_encoding.UTF8ToUnicode(""), u"");
}

TEST_F(CEncodingTest, Utf16AndUtf8ConvertExactly) {
    struct Row {
        std::u16string utf16;
        std::string utf8;
    };
    // The last row sits on the length limits: U+007F is the last one-byte value, U+0080 and U+07FF
    // bound the two-byte range, and U+0800 is the first to need three bytes.
    const Row rows[] = {
        {u"\u00FC", "\xC3\xBC"},
        {u"Patient A", "Patient A"},
        {u"\u20AC 5", "\xE2\x82\xAC 5"},
        {u"\u4E2D\u6587", "\xE4\xB8\xAD\xE6\x96\x87"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"}, // surrogate pair
        {u"\u007F\u0080\u07FF\u0800\uFFFD", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.utf8);
        EXPECT_EQ(m_encoding.UnicodeToUTF8(row.utf16), row.utf8);
        EXPECT_EQ(m_encoding.UTF8ToUnicode(row.utf8), row.utf16);
    }
}

TEST_F(CEncodingTest, MalformedInputGivesEmpty) {
    // In order: an overlong slash, a cut sequence, an encoded surrogate, a value above U+10FFFF, a
    // byte that can start nothing, and a stray continuation byte. The good letters in "a" and "ok"
    // are dropped too, since one bad sequence empties the whole result.
    for (const char* bad : {"\xC0\xAF", "a\xC3", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "ok\x80"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(m_encoding.UTF8ToUnicode(bad), u"");
        EXPECT_EQ(m_encoding.WideCharToMultiByte(bad), "");
    }
    const std::u16string loneHigh{u'a', char16_t(0xD800)};
    const std::u16string loneLow{char16_t(0xDC00), u'a'};
    EXPECT_EQ(m_encoding.UnicodeToUTF8(loneHigh), "");
    EXPECT_EQ(m_encoding.UnicodeToUTF8(loneLow), "");
}

TEST_F(CEncodingTest, ConversionStopsAtTheFirstNul) {
    // The explicit length 5 puts the NUL inside the string. Without it the constructor itself
    // would stop at "ab" and the test would show nothing about the conversion.
    EXPECT_EQ(m_encoding.WideCharToMultiByte(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(m_encoding.UnicodeToUTF8(std::u16string(u"ab\0cd", 5)), "ab");
}

TEST_F(CEncodingTest, AnsiDefaultsToWindows1252) {
    EXPECT_EQ(CEncoding::GetAnsiCodePage(), "WINDOWS-1252");
    struct Row {
        std::string utf8;
        std::string ansi;
    };
    const Row rows[] = {
        {"M\xC3\xBCller", "M\xFCller"}, // u with diaeresis
        {"\xE2\x82\xAC", "\x80"},       // euro sign
        {"\xC5\xBD", "\x8E"},           // Z with caron
        {"Smith, J.", "Smith, J."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.utf8);
        EXPECT_EQ(m_encoding.WideCharToMultiByte(row.utf8), row.ansi);
        EXPECT_EQ(m_encoding.MultiByteToWideChar(row.ansi), row.utf8);
    }
}

TEST_F(CEncodingTest, CharactersTheCodePageLacksBecomeQuestionMarks) {
    // One question mark stands for one character, not for one byte: three bytes and then four
    // bytes each shrink to a single mark. The literal is split because a "b" right after \xAD
    // would be read as another hex digit.
    EXPECT_EQ(m_encoding.WideCharToMultiByte("a\xE4\xB8\xAD"
                                             "b\xF0\x9F\x98\x80"),
              "a?b?");
    // A byte Windows-1252 leaves undefined reads as the replacement character.
    EXPECT_EQ(m_encoding.MultiByteToWideChar("x\x81y"), "x\xEF\xBF\xBDy");
}

TEST_F(CEncodingTest, EveryDefinedAnsiByteRoundTrips) {
    std::string all;
    // Starts at 1 because the conversion ends at the first NUL. With the five undefined bytes left
    // out, 250 bytes make the trip.
    for (int byte = 1; byte < 256; ++byte) {
        if (!IsUndefinedIn1252(byte)) {
            all += static_cast<char>(byte);
        }
    }
    const std::string utf8 = m_encoding.MultiByteToWideChar(all);
    ASSERT_FALSE(utf8.empty());
    EXPECT_EQ(m_encoding.WideCharToMultiByte(utf8), all);
}

TEST_F(CEncodingTest, CodePageIsASetting) {
    // A refused name returns 0 and leaves the current code page in force, which the check on
    // GetAnsiCodePage confirms.
    EXPECT_EQ(CEncoding::SetAnsiCodePage("NO-SUCH-CODE-PAGE"), 0);
    EXPECT_EQ(CEncoding::SetAnsiCodePage(""), 0);
    EXPECT_EQ(CEncoding::GetAnsiCodePage(), "WINDOWS-1252");

    // An ASSERT, as the lines below mean nothing under another code page. In GBK each of the two
    // characters takes two bytes, so six bytes of UTF-8 become four.
    ASSERT_EQ(CEncoding::SetAnsiCodePage("GBK"), 1);
    EXPECT_EQ(CEncoding::GetAnsiCodePage(), "GBK");
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87";
    const std::string gbk = m_encoding.WideCharToMultiByte(chinese);
    EXPECT_EQ(gbk, "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(m_encoding.MultiByteToWideChar(gbk), chinese);
    // A lead byte without its trail byte is not a character.
    EXPECT_EQ(m_encoding.MultiByteToWideChar("a\xD6"), "a\xEF\xBF\xBD");
}

TEST_F(CEncodingTest, LongTextConverts) {
    std::string utf8;
    std::string ansi;
    // Each round adds 6 bytes of UTF-8 and 3 of ANSI, 30,000 and 15,000 in all. On the way back
    // the output is twice as long as the input, so a buffer sized by the input alone would be too
    // small.
    for (int i = 0; i < 5000; ++i) {
        utf8 += "\xC3\xA9t\xE2\x82\xAC";
        ansi += "\xE9t\x80";
    }
    EXPECT_EQ(m_encoding.WideCharToMultiByte(utf8), ansi);
    EXPECT_EQ(m_encoding.MultiByteToWideChar(ansi), utf8);
}

TEST(CEncodingWide, WellFormedTextConvertsBothWays) {
    struct Row {
        std::wstring wide;
        std::string utf8;
    };
    // The rows take the first and last value of each encoded length. U+D7FF and U+E000 are the
    // neighbours of the surrogate range and must pass, though everything between them is refused.
    const Row rows[] = {
        {L"", ""},
        {L"Patient A", "Patient A"},
        {L"\u0080\u00FC\u07FF", "\xC2\x80\xC3\xBC\xDF\xBF"}, // two bytes
        {L"\u0800\u20AC\uD7FF\uE000\uFFFD\uFFFF",            // three bytes
         "\xE0\xA0\x80\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xEF\xBF\xBF"},
        {L"\U00010000\U0001F634\U0010FFFF", "\xF0\x90\x80\x80\xF0\x9F\x98\xB4\xF4\x8F\xBF\xBF"}, // four bytes
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3)}, // a view keeps its NULs
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.utf8);
        EXPECT_EQ(CEncoding::WideToUTF8(row.wide), row.utf8);
        EXPECT_EQ(CEncoding::UTF8ToWide(row.utf8), row.wide);
    }
}

TEST(CEncodingWide, NullGivesEmptyAndPointersEndAtTheNul) {
    EXPECT_EQ(CEncoding::WideToUTF8(static_cast<const wchar_t*>(nullptr)), "");
    EXPECT_EQ(CEncoding::UTF8ToWide(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(CEncoding::WideToUTF8(L"\u00E9t\u00E9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(CEncoding::UTF8ToWide("\xC3\xA9t\xC3\xA9"), L"\u00E9t\u00E9");
    // Only the pointer forms stop at the NUL; the same kind of text passed with its length, in the
    // test above, keeps it.
    EXPECT_EQ(CEncoding::WideToUTF8(L"ab\0cd"), "ab");
    EXPECT_EQ(CEncoding::UTF8ToWide("ab\0cd"), L"ab");
}

// One U+FFFD for each maximal ill-formed part; the byte that broke a sequence
// starts the next one, so no good character is swallowed.
TEST(CEncodingWide, MalformedUtf8BecomesReplacementCharacters) {
    struct Row {
        const char* what;
        std::string utf8;
        std::wstring wide;
    };
    // The number of U+FFFD is the point of these rows. F0 9F could begin a character, so both
    // bytes make one mark and the E2 after them starts the euro sign. In E0 80 AF the second byte
    // is already below A0, so E0 stands alone and 80 and AF are strays: three marks.
    const Row rows[] = {
        {"stray bytes",
         "\xFF"
         "a\x80"
         "b\xFE",
         L"\uFFFDa\uFFFDb\uFFFD"},
        {"cut two-byte sequence", "a\xC3", L"a\uFFFD"},
        {"cut sequence before ASCII",
         "\xC3"
         "A",
         L"\uFFFDA"},
        {"cut three-byte sequence", "\xE2\x82", L"\uFFFD"},
        {"cut three-byte sequence before ASCII",
         "\xE2\x82"
         "A",
         L"\uFFFDA"},
        {"cut four-byte sequence", "\xF0\x9F\x98", L"\uFFFD"},
        {"cut sequence before a good one", "\xF0\x9F\xE2\x82\xAC", L"\uFFFD\u20AC"},
        {"overlong two bytes", "\xC0\xAF", L"\uFFFD\uFFFD"},
        {"overlong two bytes, highest", "\xC1\xBF", L"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"encoded high surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"encoded low surrogate", "\xED\xBF\xBF", L"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", std::wstring(6, L'\uFFFD')},
        {"above U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", std::wstring(5, L'\uFFFD')},
        {"too many continuation bytes", "\xC3\xA9\xA9", L"\u00E9\uFFFD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(CEncoding::UTF8ToWide(row.utf8), row.wide);
    }
}

TEST(CEncodingWide, WideValuesThatAreNoCharactersBecomeReplacementCharacters) {
    struct Row {
        const char* what;
        std::uint32_t value;
    };
    const Row rows[] = {
        {"high surrogate", 0xD800},  {"low surrogate", 0xDFFF}, {"above U+10FFFF", 0x110000},
        {"largest int", 0x7FFFFFFF}, {"negative", 0xFFFFFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The x and y on either side show that a bad value costs exactly one U+FFFD and neither
        // ends the text nor swallows a neighbour. The cast turns 0xFFFFFFFF into -1 where wchar_t
        // is signed.
        const std::wstring wide{L'x', static_cast<wchar_t>(row.value), L'y'};
        EXPECT_EQ(CEncoding::WideToUTF8(wide), "x\xEF\xBF\xBDy");
    }
}

// Every scalar value encodes as the UTF-16 path encodes it, and decodes back.
TEST(CEncodingWide, EveryScalarValueRoundTrips) {
    std::wstring wide;
    std::u16string utf16;
    // Starts at 1 because UnicodeToUTF8 stops at a NUL, which would end the reference text at
    // once. Without the 2,048 surrogates, 1,112,063 values remain.
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        wide += static_cast<wchar_t>(c);
        if (c < 0x10000) {
            utf16 += static_cast<char16_t>(c);
        } else {
            // The pairs are worked out here by hand, so the reference does not lean on the
            // converter: U+10FFFF leaves 0xFFFFF and gives DBFF DFFF.
            utf16 += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            utf16 += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    const std::string utf8 = CEncoding::WideToUTF8(wide);
    // Two separate inputs must meet in the same bytes; the way back then shows that no two values
    // were merged.
    EXPECT_EQ(utf8, CEncoding().UnicodeToUTF8(utf16));
    EXPECT_EQ(CEncoding::UTF8ToWide(utf8), wide);
}
