/*
 * Tests the language list against small files written to a temporary folder, and once against the
 * language folder of the source tree. Each test loads a folder and checks the returned count
 * before it looks at entries, since later checks index the list or follow its pointers. The skip
 * test also counts log warnings to tell the two kinds of skip apart, and two tests hand a listed
 * path on to the loader of texts.
 */
#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"

#include "platform/log/testing/LogCapture.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using QEL::LANGPACK::CLangPackHelper;
using QEL::LANGPACK::CQelLangPack;
using QEL::LANGPACK::LangProp;

namespace {

// `order` is text so that callers can pass unusable numbers such as "two" or "6x". The text line
// after the header makes it a complete small language file.
std::string Header(const std::string& name, const std::string& order, const std::string& display = "") {
    std::string text = "# " + name + "\n@name=" + name + "\n@order=" + order + "\n";
    if (!display.empty())
        text += "@display=" + display + "\n";
    return text + "vy7_ok=OK\n";
}

} // namespace

TEST(CLangPackHelper, ListsLanguagesByOrderAndFindsThemByNameAndOrder) {
    TempFolder dir;
    // Neither this order of writing nor the order of file names (Chinese, English, German) is the
    // expected one of 1, 2, 4.
    dir.Write("German.lang", Header("German", "4", "Deutsch"));
    dir.Write("English.lang", Header("English", "1"));
    dir.Write("Chinese.lang", Header("Chinese", "2", "简体中文"));
    CLangPackHelper helper;
    ASSERT_EQ(helper.LoadAllLang(dir.Path()), 3);

    int count = -1;
    const LangProp* const* all = helper.GetAllLang(count);
    ASSERT_EQ(count, 3);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all[0]->m_strLanguage, "English");
    EXPECT_EQ(all[0]->m_strDisplay, "English") << "display defaults to the name";
    EXPECT_EQ(all[1]->m_strDisplay, "简体中文");
    EXPECT_EQ(all[2]->m_nOrder, 4);
    EXPECT_EQ(all[2]->m_filePath, dir.Path() / "German.lang");

    // Compares pointers: the look-ups must return the entries of the list itself, not equal
    // copies.
    EXPECT_EQ(helper.GetLangByName("German"), all[2]);
    EXPECT_EQ(helper.GetLangByOrder(2), all[1]);
    EXPECT_EQ(helper.GetLangByName("german"), nullptr) << "names match exactly";
    EXPECT_EQ(helper.GetLangByName(""), nullptr);
    EXPECT_EQ(helper.GetLangByOrder(3), nullptr);
    EXPECT_EQ(helper.GetLangByOrder(0), nullptr);

    CQelLangPack lang;
    EXPECT_EQ(lang.LoadFile(helper.GetLangByName("German")->m_filePath), 1);
}

TEST(CLangPackHelper, SkipsFilesWithoutAUsableHeaderOrThatClash) {
    TempFolder dir;
    dir.Write("A_English.lang", Header("English", "1"));
    dir.Write("B_NoName.lang", "@order=5\nx=y\n");
    dir.Write("C_NoOrder.lang", "@name=Nameless\nx=y\n");
    dir.Write("D_TextOrder.lang", Header("Text", "two"));
    dir.Write("E_ZeroOrder.lang", Header("Zero", "0"));
    dir.Write("F_Negative.lang", Header("Negative", "-3"));
    dir.Write("G_Trailing.lang", Header("Trailing", "6x"));
    dir.Write("H_SameOrder.lang", Header("Other", "1"));
    dir.Write("I_SameName.lang", Header("English", "9"));
    dir.Write("J_HeaderLate.lang", "x=y\n@name=Late\n@order=10\n");
    // A valid header, but not a ".lang" file; the folder below has the ending but is not a file.
    // Neither may enter the list.
    dir.Write("German.txt", Header("German", "4"));
    std::filesystem::create_directory(dir.Path() / "Folder.lang");

    LogCapture log;
    CLangPackHelper helper;
    ASSERT_EQ(helper.LoadAllLang(dir.Path()), 1);
    EXPECT_EQ(helper.GetAllLang()[0]->m_filePath.filename(), "A_English.lang");
    // B, C, D, E, F, G and J; J has its header lines after a text, where they no longer count.
    EXPECT_EQ(log.CountWarnings("skipped: it needs @name"), 7);
    EXPECT_EQ(log.CountWarnings("already has its name or order number"), 2);
}

TEST(CLangPackHelper, MissingFolderGivesAnEmptyListAndReloadReplacesTheList) {
    TempFolder dir;
    dir.Write("English.lang", Header("English", "1"));
    CLangPackHelper helper;
    ASSERT_EQ(helper.LoadAllLang(dir.Path()), 1);

    EXPECT_EQ(helper.LoadAllLang(dir.Path() / "missing"), 0);
    int count = -1;
    EXPECT_EQ(helper.GetAllLang(count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(helper.GetLangByName("English"), nullptr);
}

TEST(CLangPackHelper, ShippedLanguageFolderHasEnglishFirst) {
    const auto folder = std::filesystem::path(SUITE_SOURCE_DIR) / "resources" / "lang";
    LogCapture log;
    CLangPackHelper helper;
    ASSERT_GE(helper.LoadAllLang(folder), 1);
    const LangProp* english = helper.GetLangByName("English");
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english, helper.GetAllLang().front());
    // Ties the order number in the shipped file to the code the locale table gives for English, 1.
    EXPECT_EQ(english->m_nOrder, CQelLangPack::LangTypeOfLocale("en_US"));

    CQelLangPack lang;
    ASSERT_EQ(lang.LoadFile(english->m_filePath), 1);
    for (const char* key : {"vy7_ok", "daq_confirm_exit", "ANALYSIS_Ribbon_Category1_ArbitraryFrame", ""})
        EXPECT_TRUE(lang.HasText(key)) << "key '" << key << "'";
    EXPECT_EQ(log.CountWarnings(""), 0) << "the shipped files have no malformed lines";
}
