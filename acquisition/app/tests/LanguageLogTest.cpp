// Language choice and switches, and the program's rolling log.

#include "AppFixture.h"

#include "acquisition/app/CAcqLanguage.h"
#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "platform/log/testing/LogCapture.h"
#include "studystore/CSystemConfigDao.h"
#include "suitecommon/CInitDatabase.h"

#include <fstream>

using namespace AcqAppTest;
using namespace QEL::DAq;
using QEL::LANGPACK::CLangPackHelper;
using QEL::LANGPACK::CQelLangPack;

namespace {

class LanguageTest : public AppFixture {
protected:
    // Holds two languages in these tests: English with order 1 and Testish with order 4.
    fs::path LangDir() const { return Root() / "bin" / "lang"; }
};

TEST_F(LanguageTest, TheStartLanguageIsTheStoredOneElseTheSystemsElseTheFirst) {
    CLangPackHelper languages;
    ASSERT_EQ(languages.LoadAllLang(LangDir()), 2);
    struct Case {
        const char* stored;
        int system;
        int order;
    };
    // A stored name that exists wins over the system: Testish with system 1 gives order 4. An
    // unknown name falls back to the system's language, so Gone with system 4 also gives 4. When
    // the system's order 9 is not there either, the first language, order 1, is taken.
    for (const Case c : {Case{"Testish", 1, 4}, Case{"Gone", 4, 4}, Case{"Gone", 9, 1}, Case{"", 1, 1}}) {
        const auto* lang = CAcqLanguage::ChooseLanguage(languages, c.stored, c.system);
        ASSERT_NE(lang, nullptr);
        EXPECT_EQ(lang->m_nOrder, c.order) << c.stored << " / " << c.system;
    }
    // With no languages loaded there is nothing to fall back on, so the result is null and callers
    // have to check for it.
    CLangPackHelper none;
    none.LoadAllLang(Root() / "no-such-folder");
    EXPECT_EQ(CAcqLanguage::ChooseLanguage(none, "English", 1), nullptr);

    CQelLangPack langPack;
    CAcqLanguage language(langPack, none);
    LogCapture log;
    EXPECT_FALSE(language.InitLang(Root() / "empty", "English", 1));
    EXPECT_NE(log.Dump().find("No language file found"), std::string::npos) << log.Dump();
}

TEST_F(LanguageTest, AMissingFileOrAnUnlistedNameChangesNothing) {
    CQelLangPack langPack;
    CLangPackHelper languages;
    CAcqLanguage language(langPack, languages);
    ASSERT_TRUE(language.InitLang(LangDir(), "English", 1));
    // A failed load must leave the texts already loaded in place, as the lookup after it shows.
    EXPECT_EQ(langPack.LoadFile(LangDir() / "Missing.lang"), 0) << "LoadFile reports a missing file";
    EXPECT_EQ(langPack["vy7_ok"], "OK");
    int refreshed = 0;
    language.SetRefresh([&] { ++refreshed; });
    // Capturing starts after the failed load above, so the single error counted below belongs to
    // SwitchByName alone.
    LogCapture log;
    EXPECT_FALSE(language.SwitchByName("Klingon"));
    EXPECT_EQ(language.GetCurrentOrder(), 1);
    EXPECT_EQ(langPack["vy7_ok"], "OK");
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(log.Count(log4cplus::ERROR_LOG_LEVEL), 1);

    // A listed language whose file went away keeps the old one too.
    fs::remove(LangDir() / "Testish.lang");
    // Testish is still in the list read by InitLang, so the name is found and it is the loading of
    // its file that fails. Order and refresh count must stay as they were.
    EXPECT_FALSE(language.SwitchByName("Testish"));
    EXPECT_EQ(language.GetCurrentOrder(), 1);
    EXPECT_EQ(refreshed, 0);
}

TEST_F(LanguageTest, TheMenuTicksExactlyTheChosenEntryStoresItAndTellsTheOthers) {
    fs::create_directories(Paths().GetSysDBPath().parent_path());
    ASSERT_EQ(QEL::VY7::Common::CInitDatabase::InitSysDB(Paths().GetSysDBPath()), 1);
    CQelLangPack langPack;
    CLangPackHelper languages;
    CAcqLanguage language(langPack, languages);
    ASSERT_TRUE(language.InitLang(LangDir(), "", 1));
    std::vector<std::string> sent;
    language.SetNotify([&](const std::string& name) { sent.push_back(name); });
    // The result of the store call is handed back to the language object; 0 stands for a failed
    // store, as used at the end of this test.
    language.SetStoreDefault([&](const std::string& name) {
        return QEL::VY7::DAL::CSystemConfigDao(Paths().GetSysDBPath(), SettingsFolder())
            .SetDefaultLanguage(name);
    });
    int refreshed = 0;
    language.SetRefresh([&] { ++refreshed; });
    // A menu id is 10000 plus the language's order, so 10004 selects Testish and 10007 below finds
    // nothing.
    ASSERT_TRUE(language.SwitchFromMenu(10004));
    EXPECT_EQ(langPack["vy7_ok"], "Gut");
    EXPECT_EQ(refreshed, 1);
    // Ids without a language are included, so a tick on a wrong entry is caught too.
    for (int id = 10000; id <= 10010; ++id)
        EXPECT_EQ(language.IsMenuEntryChecked(id), id == 10004) << id;
    std::string stored;
    // Read through a second object, so the name comes from the database and not from something the
    // first one kept.
    QEL::VY7::DAL::CSystemConfigDao(Paths().GetSysDBPath(), SettingsFolder()).GetDefaultLanguage(stored);
    EXPECT_EQ(stored, "Testish");
    EXPECT_EQ(sent, std::vector<std::string>{"Testish"});

    LogCapture log;
    EXPECT_FALSE(language.SwitchFromMenu(10007)) << "no language of order 7";
    EXPECT_EQ(log.Count(log4cplus::WARN_LOG_LEVEL), 1);
    EXPECT_TRUE(language.IsMenuEntryChecked(10004));
    EXPECT_EQ(sent.size(), 1u);

    // A failed store still tells the others.
    language.SetStoreDefault([](const std::string&) { return 0; });
    EXPECT_TRUE(language.SwitchFromMenu(10001));
    EXPECT_EQ(sent, (std::vector<std::string>{"Testish", "English"}));
}

TEST_F(LanguageTest, TheLogRollsAtTwoMebibytesAndKeepsTenBackups) {
    const fs::path folder = Root() / "log";
    ASSERT_TRUE(CAcqLanguage::StartLog(folder));
    // Eleven files of two mebibytes hold 23,068,672 bytes, while the filler alone comes to
    // 24,000,000. The oldest entries must therefore be dropped.
    const std::string filler(1000, 'x');
    // About 24 MB: more than eleven files' worth.
    for (int i = 0; i < 24000; ++i)
        QEL_LOG_INFO("%d %s", i, filler.c_str());
    // The log is closed before the files are counted and measured, so that nothing is still
    // buffered.
    QEL::Log::CQelLog::Shutdown();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files;
        // The entry that reaches the limit is still written whole, so a file may end a little
        // above it. The extra 2048 bytes leave room for one entry of 1000 characters with its
        // prefix.
        EXPECT_LE(fs::file_size(entry.path()), CAcqLanguage::kLogFileBytes + 2048) << entry.path();
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // for the prefix.
        EXPECT_EQ(name.rfind("Acquisition.log", 0), 0u) << name;
    }
    EXPECT_EQ(files, 11) << "the file and ten backups";
    EXPECT_TRUE(fs::exists(folder / "Acquisition.log.10"));
    EXPECT_FALSE(fs::exists(folder / "Acquisition.log.11"));
    // Each entry names its level, file, line and function.
    std::ifstream in(folder / "Acquisition.log");
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find("INFO"), std::string::npos) << line;
    EXPECT_NE(line.find("LanguageLogTest.cpp:"), std::string::npos) << line;
    // TestBody is the method in which googletest puts the code of a test, so it is the function
    // name the log macro sees here.
    EXPECT_NE(line.find("TestBody"), std::string::npos) << line;
}

} // namespace
