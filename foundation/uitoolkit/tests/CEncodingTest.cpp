#include "foundation/uitoolkit/CEncoding.h"

#include <gtest/gtest.h>

#include <string>

using QEL::Util::CEncoding;

namespace {

// Leaves the process-wide code page as it found it.
class CEncodingTest : public ::testing::Test {
protected:
    void TearDown() override { ASSERT_EQ(CEncoding::SetAnsiCodePage("WINDOWS-1252"), 1); }
    CEncoding m_encoding;
};

bool IsUndefinedIn1252(int byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

} // namespace

TEST_F(CEncodingTest, NullAndEmptyGiveEmpty) {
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
    EXPECT_EQ(m_encoding.WideCharToMultiByte("a\xE4\xB8\xAD"
                                             "b\xF0\x9F\x98\x80"),
              "a?b?");
    // A byte Windows-1252 leaves undefined reads as the replacement character.
    EXPECT_EQ(m_encoding.MultiByteToWideChar("x\x81y"), "x\xEF\xBF\xBDy");
}

TEST_F(CEncodingTest, EveryDefinedAnsiByteRoundTrips) {
    std::string all;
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
    EXPECT_EQ(CEncoding::SetAnsiCodePage("NO-SUCH-CODE-PAGE"), 0);
    EXPECT_EQ(CEncoding::SetAnsiCodePage(""), 0);
    EXPECT_EQ(CEncoding::GetAnsiCodePage(), "WINDOWS-1252");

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
    for (int i = 0; i < 5000; ++i) {
        utf8 += "\xC3\xA9t\xE2\x82\xAC";
        ansi += "\xE9t\x80";
    }
    EXPECT_EQ(m_encoding.WideCharToMultiByte(utf8), ansi);
    EXPECT_EQ(m_encoding.MultiByteToWideChar(ansi), utf8);
}
