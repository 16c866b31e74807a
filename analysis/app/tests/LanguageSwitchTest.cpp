/*
 * Checks how the program changes its language, either on a notice received from another program or
 * by a menu choice. Each test runs CLanguageSwitch on two small language files and looks at the
 * loaded texts, the language recorded in the context and the calls made to the outlets. A received
 * change only switches and refreshes, while a menu choice is also stored and forwarded.
 */
#include "analysis/app/CLanguageSwitch.h"

#include "analysis/shell/AnalysisContext.h"
#include "platform/langpack/CQelLangPack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::App;
namespace fs = std::filesystem;

namespace {

// Notes each outlet call instead of acting on it, so a test can count what would have been stored,
// sent or refreshed.
class RecordingOutlets : public CILanguageOutlets {
public:
    void StoreDefault(const std::string& name) override { stored.push_back(name); }
    void SendToOtherPrograms(const std::string& name) override { sent.push_back(name); }
    void RefreshWindows() override { ++refreshes; }
    std::vector<std::string> stored;
    std::vector<std::string> sent;
    int refreshes = 0;
};

class LanguageSwitchTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_folder = fs::temp_directory_path() / ("app-lang-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        Write("English", 1, "OK");
        Write("Chinese", 2, "Queding");
        // The files have to be written before this call, which reads the folder. Text and context
        // then both start in English, order 1, so a switch to Chinese shows in each.
        m_context.m_langHelper.LoadAllLang(m_folder);
        m_lang.LoadFile(m_folder / "English.lang");
        m_context.m_nLanguageOrder = 1;
        m_context.m_strLanguage = "English";
    }
    void TearDown() override { fs::remove_all(m_folder); }
    void Write(const char* name, int order, const char* ok) {
        std::ofstream(m_folder / (std::string(name) + ".lang"))
            << "@name=" << name << "\n@order=" << order << "\nvy7_ok=" << ok << "\n";
    }

    fs::path m_folder;
    AnalysisContext m_context;
    QEL::LANGPACK::CQelLangPack m_lang;
    RecordingOutlets m_outlets;
};

} // namespace

TEST_F(LanguageSwitchTest, ReceivedChangeSwitchesWithoutStoringOrForwarding) {
    CLanguageSwitch languages(m_context, m_lang, m_outlets);
    ASSERT_TRUE(languages.Receive(2, "Chinese"));
    EXPECT_EQ(m_lang["vy7_ok"], "Queding");
    EXPECT_EQ(m_context.m_nLanguageOrder, 2);
    EXPECT_EQ(m_context.m_strLanguage, "Chinese");
    EXPECT_EQ(m_outlets.refreshes, 1);
    EXPECT_TRUE(m_outlets.stored.empty());
    EXPECT_TRUE(m_outlets.sent.empty());
}

TEST_F(LanguageSwitchTest, UnknownNamesAndOtherCodesChangeNothing) {
    CLanguageSwitch languages(m_context, m_lang, m_outlets);
    struct Case {
        unsigned long code;
        const char* name;
    };
    // The first three names match no loaded language, the path-like one included. The last two use
    // the loaded name Chinese, but with codes 1 and 3, and are refused all the same.
    for (const Case& c :
         {Case{2, "Klingon"}, Case{2, ""}, Case{2, "../English"}, Case{1, "Chinese"}, Case{3, "Chinese"}}) {
        EXPECT_FALSE(languages.Receive(c.code, c.name)) << c.name;
        EXPECT_EQ(m_lang["vy7_ok"], "OK");
        EXPECT_EQ(m_context.m_nLanguageOrder, 1);
        EXPECT_EQ(m_context.m_strLanguage, "English");
    }
    EXPECT_EQ(m_outlets.refreshes, 0);
    EXPECT_TRUE(m_outlets.stored.empty());
    EXPECT_TRUE(m_outlets.sent.empty());
}

TEST_F(LanguageSwitchTest, MenuChoiceStoresAndForwardsEvenTheCurrentLanguage) {
    CLanguageSwitch languages(m_context, m_lang, m_outlets);
    ASSERT_TRUE(languages.ChooseFromMenu(2));
    EXPECT_EQ(m_lang["vy7_ok"], "Queding");
    // Chinese is already current here, yet the choice is stored and sent again, which gives two
    // entries in each list.
    ASSERT_TRUE(languages.ChooseFromMenu(2));
    EXPECT_EQ(m_outlets.stored, (std::vector<std::string>{"Chinese", "Chinese"}));
    EXPECT_EQ(m_outlets.sent, (std::vector<std::string>{"Chinese", "Chinese"}));
    // No language has order 7, so nothing is stored and the language stays at order 2.
    EXPECT_FALSE(languages.ChooseFromMenu(7));
    EXPECT_EQ(m_outlets.stored.size(), 2u);
    EXPECT_EQ(m_context.m_nLanguageOrder, 2);
}
