/*
 * Tests loading, look-up, missing-key warnings, a change of language under concurrent readers, and
 * the mapping from locale to type code. Most tests write small language files to a temporary
 * folder and load them into a local object; where warnings matter, a log capture is set up before
 * the load. Two tests touch state of the whole process: one sets the current translation object
 * and leaves it unset again, the other changes the locale variables and restores them through a
 * scope guard.
 */
#include "platform/langpack/CQelLangPack.h"

#include "platform/log/testing/LogCapture.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using QEL::LANGPACK::CQelLangPack;

namespace {

// Header, comments, blank lines, a byte-order mark and CRLF line ends around
// the texts whose values the table below checks.
const std::string kMixedFile = "\xEF\xBB\xBF"
                               "# German texts\r\n"
                               "@name=German\r\n"
                               "@order=4\r\n"
                               "@caption=Schlaflabor\r\n"
                               "\r\n"
                               "  ; an indented comment\r\n"
                               "plain=Abbrechen\r\n"
                               "newline=zwei\\nZeilen\r\n"
                               "tab=a\\tb\r\n"
                               "backslash=C:\\\\Daten\r\n"
                               "unknown=keep \\q as written\r\n"
                               "trailing=ends with\\\r\n"
                               "equals=a=b\r\n"
                               "  spaced\t=  kept as is \r\n"
                               "utf8=Grüße 睡眠\r\n"
                               "empty=\r\n"
                               "#commented=no\r\n"
                               "last=no line end";

struct ValueCase {
    const char* key;
    const char* text;
};

// The load test compares the number of rows with the text count, so a text added to the file above
// needs a row here. The file has 11 texts and its caption adds the empty key, which makes 12.
const ValueCase kValueCases[] = {
    {"plain", "Abbrechen"},
    {"newline", "zwei\nZeilen"},
    {"tab", "a\tb"},
    {"backslash", "C:\\Daten"},
    {"unknown", "keep \\q as written"},
    {"trailing", "ends with\\"},
    {"equals", "a=b"},
    {"spaced", "  kept as is "},
    {"utf8", "Grüße 睡眠"},
    {"empty", ""},
    {"last", "no line end"},
    {"", "Schlaflabor"},
};

// Saves one environment variable and puts it back at the end of the scope; an empty `m_saved`
// means it was not set and is removed again. The name is kept as a pointer, so it must outlive the
// object.
class ScopedEnv {
public:
    explicit ScopedEnv(const char* name) : m_name(name) {
        if (const char* v = std::getenv(name))
            m_saved = v;
    }
    ~ScopedEnv() {
        if (m_saved)
            ::setenv(m_name, m_saved->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    void Set(const char* value) const {
        if (*value)
            ::setenv(m_name, value, 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_saved;
};

} // namespace

TEST(CQelLangPack, LoadsTextsWithEscapesCommentsAndHeader) {
    TempFolder dir;
    CQelLangPack lang;
    ASSERT_EQ(lang.LoadFile(dir.Write("German.lang", kMixedFile)), 1);
    for (const ValueCase& c : kValueCases)
        EXPECT_EQ(lang[c.key], c.text) << "key '" << c.key << "'";
    EXPECT_EQ(lang.GetTextCount(), static_cast<int>(std::size(kValueCases)));
    EXPECT_FALSE(lang.HasText("empty"));
    EXPECT_FALSE(lang.HasText("#commented"));
    EXPECT_TRUE(lang.HasText("plain"));
}

TEST(CQelLangPack, SkipsMalformedLinesWithAWarningAndKeepsTheRest) {
    TempFolder dir;
    LogCapture log;
    CQelLangPack lang;
    const std::string file = "@name=English\n"
                             "before=1\n"
                             "a line without an equals sign\n"
                             "=no key\n"
                             "two words=x\n"
                             "latin1=Gr\xFC\xDF"
                             "e\n"
                             "@order=2\n"
                             "twice=first\n"
                             "twice=second\n"
                             "after=2\n";
    ASSERT_EQ(lang.LoadFile(dir.Write("English.lang", file)), 1);
    EXPECT_EQ(lang["before"], "1");
    EXPECT_EQ(lang["after"], "2");
    EXPECT_EQ(lang["twice"], "second");
    EXPECT_EQ(lang.GetTextCount(), 3);
    EXPECT_EQ(log.CountWarnings("line skipped"), 5);
    EXPECT_EQ(log.CountWarnings("English.lang:3:"), 1);
    EXPECT_EQ(log.CountWarnings("English.lang:6: line skipped (text is not UTF-8)"), 1);
    EXPECT_EQ(log.CountWarnings("given again"), 1);
}

TEST(CQelLangPack, MissingKeyGivesTheKeyAndWarnsOncePerKeyAndLanguage) {
    TempFolder dir;
    const auto english = dir.Write("English.lang", "@name=English\nvy7_ok=OK\n");
    LogCapture log;
    CQelLangPack lang;

    // This warning names no file, so it is not among the three counted for English.lang below.
    EXPECT_EQ(lang["vy7_ok"], "vy7_ok") << "nothing loaded yet";
    ASSERT_EQ(lang.LoadFile(english), 1);
    EXPECT_EQ(lang["vy7_ok"], "OK");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lang["daq_unknown"], "daq_unknown");
        EXPECT_EQ(lang["other_unknown"], "other_unknown");
    }
    // The key itself is empty too, so the result looks the same as an empty caption; the warning
    // counted below shows the gap.
    EXPECT_EQ(lang[""], "") << "no caption in this file";
    EXPECT_EQ(log.CountWarnings("\"daq_unknown\""), 1);
    EXPECT_EQ(log.CountWarnings("\"other_unknown\""), 1);
    EXPECT_EQ(log.CountWarnings("key \"\""), 1);
    EXPECT_EQ(log.CountWarnings("English.lang"), 3);

    // Another language may lack other keys: its gaps are reported afresh.
    ASSERT_EQ(lang.LoadFile(english), 1);
    EXPECT_EQ(lang["daq_unknown"], "daq_unknown");
    EXPECT_EQ(log.CountWarnings("\"daq_unknown\""), 2);
}

TEST(CQelLangPack, FailedLoadKeepsTheLanguageInUse) {
    TempFolder dir;
    CQelLangPack lang;
    ASSERT_EQ(lang.LoadFile(dir.Write("English.lang", "vy7_ok=OK\n")), 1);
    std::filesystem::create_directory(dir.Path() / "Folder.lang");

    // All three fail the check for a regular file, before the loaded texts are touched.
    EXPECT_EQ(lang.LoadFile(dir.Path() / "Missing.lang"), 0);
    EXPECT_EQ(lang.LoadFile(dir.Path() / "Folder.lang"), 0);
    EXPECT_EQ(lang.LoadFile(""), 0);
    EXPECT_EQ(lang["vy7_ok"], "OK");
}

TEST(CQelLangPack, LoadingAnotherLanguageReplacesEveryText) {
    TempFolder dir;
    CQelLangPack lang;
    ASSERT_EQ(lang.LoadFile(dir.Write("English.lang", "vy7_ok=OK\nvy7_cancel=Cancel\n")), 1);
    ASSERT_EQ(lang.LoadFile(dir.Write("German.lang", "vy7_ok=Gut\n")), 1);
    EXPECT_EQ(lang["vy7_ok"], "Gut");
    EXPECT_EQ(lang["vy7_cancel"], "vy7_cancel");
    EXPECT_EQ(lang.GetTextCount(), 1);
}

TEST(CQelLangPack, ReadersSeeOneWholeLanguageWhileAnotherLoads) {
    TempFolder dir;
    // The values name their language, so a reader can tell a valid answer from anything else, such
    // as the key "a" that a missing text would give.
    const auto english = dir.Write("English.lang", "a=OK-en\nb=Cancel-en\n");
    const auto german = dir.Write("German.lang", "a=OK-de\nb=Cancel-de\n");
    CQelLangPack lang;
    ASSERT_EQ(lang.LoadFile(english), 1);

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const std::string a = lang["a"];
                if (a != "OK-en" && a != "OK-de")
                    ++bad;
            }
        });
    }
    // Starts with German since English is loaded, so each of the 200 loads changes the language.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(lang.LoadFile(i % 2 ? english : german), 1);
    // Readers use `lang` and the counters by reference, so they are joined before the result is
    // read and before those go out of scope.
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(CQelLangPack, TrAnswersThroughTheCurrentObject) {
    TempFolder dir;
    EXPECT_EQ(QEL::LANGPACK::Tr("vy7_ok"), "vy7_ok") << "no current object";
    {
        // Declared in an inner scope so that its destructor runs before the last check.
        CQelLangPack lang;
        ASSERT_EQ(lang.LoadFile(dir.Write("English.lang", "vy7_ok=OK\n")), 1);
        CQelLangPack::SetCurrent(&lang);
        EXPECT_EQ(CQelLangPack::Current(), &lang);
        EXPECT_EQ(QEL::LANGPACK::Tr("vy7_ok"), "OK");
    }
    EXPECT_EQ(CQelLangPack::Current(), nullptr) << "a destroyed object is no longer current";
}

// `name` becomes the ending of the test name, where GoogleTest accepts letters, digits and
// underscores but not the '.', '@' or '-' of a locale.
struct LocaleCase {
    const char* name;
    const char* locale;
    int type;
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of the struct;
// without it a failure would print the raw bytes of the parameter.
void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.locale;
}

class LocaleType : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleType, MapsLocaleToLanguageType) {
    EXPECT_EQ(CQelLangPack::LangTypeOfLocale(GetParam().locale), GetParam().type);
}

// "PT-br" shows that '-' separates too and case is ignored: it becomes "pt" and "BR" and matches
// the general row, 8. "C.UTF-8" loses its codeset first and then counts as English.
INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleType,
    ::testing::Values(LocaleCase{"EnglishUs", "en_US.UTF-8", 1},
                      LocaleCase{"GermanWithModifier", "de_DE@euro", 4},
                      LocaleCase{"ChineseSimplified", "zh_CN.UTF-8", 2},
                      LocaleCase{"ChineseTraditional", "zh_TW.Big5", 3}, LocaleCase{"BareLanguage", "fr", 5},
                      LocaleCase{"DashAndCase", "PT-br", 8}, LocaleCase{"CLocale", "C.UTF-8", 1},
                      LocaleCase{"Posix", "POSIX", 1}, LocaleCase{"UnknownLanguage", "xx_YY", 0},
                      LocaleCase{"Empty", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CQelLangPack, SystemLanguageFollowsPosixPrecedence) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int type;
    };
    // In the first three rows a stronger variable is added each time: LANG alone gives 4,
    // LC_MESSAGES over it 5, LC_ALL over both 10. With none set the answer is English, but a set
    // LANG without a code gives 0.
    const Case cases[] = {
        {"", "", "de_DE.UTF-8", 4},
        {"", "fr_FR", "de_DE.UTF-8", 5},
        {"ja_JP", "fr_FR", "de_DE.UTF-8", 10},
        {"", "", "", 1},
        {"", "", "xx_XX", 0},
    };
    ScopedEnv lcAll("LC_ALL"), lcMessages("LC_MESSAGES"), lang("LANG");
    for (const Case& c : cases) {
        lcAll.Set(c.lcAll);
        lcMessages.Set(c.lcMessages);
        lang.Set(c.lang);
        EXPECT_EQ(CQelLangPack::GetSystemDefaultLangType(), c.type)
            << "LC_ALL=" << c.lcAll << " LC_MESSAGES=" << c.lcMessages << " LANG=" << c.lang;
    }
}
