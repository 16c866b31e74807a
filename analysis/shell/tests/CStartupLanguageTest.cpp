// The language the review program starts in.

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CStartupLanguage.h"

#include "platform/log/testing/LogCapture.h"
#include "StudyFiles.h"

#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace QEL::VY7::Analysis;
using QEL::LANGPACK::CLangPackHelper;
using QEL::LANGPACK::CQelLangPack;
namespace fs = std::filesystem;

namespace {

// The order serves two purposes: it is matched against the system language code, and it decides
// which language comes first when nothing matches.
struct Language {
    const char* name;
    int order;
};

void WriteLanguages(const fs::path& folder, const std::vector<Language>& languages) {
    fs::create_directories(folder);
    for (const Language& l : languages) {
        // The stream is a temporary, so each file is written and closed at the end of the
        // statement, before a test loads the folder. The text of vy7_ok carries the language name
        // and so shows which file was loaded.
        std::ofstream(folder / (std::string(l.name) + ".lang"))
            << "@name=" << l.name << "\n@order=" << l.order << "\nvy7_ok=OK " << l.name << "\n";
    }
}

} // namespace

TEST(CStartupLanguageTest, StoredNameThenSystemLanguageThenTheFirstOfTheFolder) {
    struct Case {
        const char* name;
        std::vector<Language> folder;
        const char* stored;
        int systemLanguage;
        const char* chosen; // empty: no language
    };
    // Each case goes one step further down the fallback. With "Klingon" stored, code 4 finds
    // Deutsch. Code 9 finds nothing, so English wins by its order 1 although Deutsch is listed
    // first.
    const std::vector<Case> cases = {
        {"the stored name wins", {{"English", 1}, {"Deutsch", 4}}, "Deutsch", 1, "Deutsch"},
        {"an unknown stored name falls back to the system",
         {{"English", 1}, {"Deutsch", 4}},
         "Klingon",
         4,
         "Deutsch"},
        {"then to the first by order", {{"Deutsch", 4}, {"English", 1}}, "Klingon", 9, "English"},
        {"nothing stored, no system code", {{"Deutsch", 4}, {"Francais", 5}}, "", 0, "Deutsch"},
        {"an empty folder gives no language", {}, "English", 1, ""},
    };
    for (const Case& c : cases) {
        // Every case gets a folder of its own, so language files of an earlier case cannot be
        // found by a later one.
        StudyFiles files;
        WriteLanguages(files.Root() / "lang", c.folder);
        CLangPackHelper languages;
        languages.LoadAllLang(files.Root() / "lang");
        const auto* chosen = CStartupLanguage::Choose(languages, c.stored, c.systemLanguage);
        // A null result is turned into an empty text, which is how the table marks that no
        // language was chosen.
        EXPECT_EQ(chosen ? chosen->m_strLanguage : std::string(), c.chosen) << c.name;
    }
}

TEST(CStartupLanguageTest, UnknownNamesAndOrdersFindNoLanguage) {
    StudyFiles files;
    WriteLanguages(files.Root() / "lang", {{"English", 1}});
    CLangPackHelper languages;
    languages.LoadAllLang(files.Root() / "lang");
    // The lookups themselves do not fall back to another language; they return null, and
    // CStartupLanguage::Choose goes on to the next step.
    EXPECT_EQ(languages.GetLangByName("Deutsch"), nullptr);
    EXPECT_EQ(languages.GetLangByOrder(4), nullptr);
    EXPECT_NE(languages.GetLangByName("English"), nullptr);
}

TEST(CStartupLanguageTest, InitLangLoadsTheChoiceIntoTheContext) {
    StudyFiles files;
    WriteLanguages(files.Root() / "lang", {{"English", 1}, {"Deutsch", 4}});
    AnalysisContext context;
    CQelLangPack lang;
    // The system code 1 would lead to English, so Deutsch in the context and in the loaded texts
    // shows that the stored name came first.
    ASSERT_EQ(CStartupLanguage::InitLang(context, lang, files.Root() / "lang", "Deutsch", 1), 1);
    EXPECT_EQ(context.m_strLanguage, "Deutsch");
    EXPECT_EQ(context.m_nLanguageOrder, 4);
    EXPECT_EQ(lang["vy7_ok"], "OK Deutsch");
}

TEST(CStartupLanguageTest, AnEmptyLanguageFolderFailsWithOneFatalEntry) {
    StudyFiles files;
    // The folder exists but holds no file, so the failure comes from the missing languages and not
    // from a missing path.
    fs::create_directories(files.Root() / "lang");
    AnalysisContext context;
    CQelLangPack lang;
    // The capture has to be in place before InitLang runs, or the entry would not be counted.
    LogCapture log;
    EXPECT_EQ(CStartupLanguage::InitLang(context, lang, files.Root() / "lang", "English", 1), 0);
    EXPECT_EQ(log.Count(log4cplus::FATAL_LOG_LEVEL), 1);
    EXPECT_NE(log.Dump().find("No language file found"), std::string::npos);
    EXPECT_EQ(context.m_strLanguage, "");
}
