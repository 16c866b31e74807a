// Every key that code looks up with a literal must have an English text.

#include "platform/langpack/CQelLangPack.h"

#include "LangKeyScanner.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using QEL::LANGPACK::CQelLangPack;

namespace {

// Keys looked up in the sources under `root` that `lang` has no text for,
// one "key (file:line)" line each.
std::string MissingKeys(const std::filesystem::path& root, const CQelLangPack& lang, int& missing) {
    std::ostringstream report;
    std::set<std::string> reported;
    missing = 0;
    for (const auto& use : LangKeyScanner::ScanTree(root)) {
        if (lang.HasText(use.key) || !reported.insert(use.key).second)
            continue;
        ++missing;
        report << "  \"" << use.key << "\" (" << use.file.string() << ":" << use.line << ")\n";
    }
    return report.str();
}

} // namespace

TEST(LangKeyCoverage, EveryLookedUpKeyHasAnEnglishText) {
    const std::filesystem::path root(SUITE_SOURCE_DIR);
    CQelLangPack english;
    ASSERT_EQ(english.LoadFile(root / "resources" / "lang" / "English.lang"), 1);
    int missing = 0;
    const std::string report = MissingKeys(root, english, missing);
    EXPECT_EQ(missing, 0) << "keys without a text in resources/lang/English.lang:\n" << report;
}

TEST(LangKeyCoverage, ReportsKeysMissingFromTheLanguage) {
    TempFolder tree;
    std::filesystem::create_directories(tree.Path() / "lib" / "tests");
    std::filesystem::create_directories(tree.Path() / "build" / "gen");
    std::filesystem::create_directories(tree.Path() / "out");
    tree.Write("lib/Window.cpp", "void W() { Tr(\"known\"); Tr(\"unknown\"); Tr(\"unknown\"); }\n");
    tree.Write("lib/Window.h", "// Tr(\"only_in_a_comment\")\nstd::string t = (*pLang)[\"empty\"];\n");
    tree.Write("lib/tests/WindowTest.cpp", "Tr(\"test_only\");\n");
    tree.Write("build/gen/Gen.cpp", "Tr(\"generated\");\n");
    tree.Write("out/CMakeCache.txt", "");
    tree.Write("out/Other.cpp", "Tr(\"in_a_build_folder\");\n");
    tree.Write("lib/notes.txt", "Tr(\"not_a_source\");\n");
    const auto langFile = tree.Write("English.lang", "known=Known\nempty=\n");

    CQelLangPack lang;
    ASSERT_EQ(lang.LoadFile(langFile), 1);
    int missing = 0;
    const std::string report = MissingKeys(tree.Path(), lang, missing);
    EXPECT_EQ(missing, 2) << report;
    EXPECT_NE(report.find("\"unknown\" (lib/Window.cpp:1)"), std::string::npos) << report;
    EXPECT_NE(report.find("\"empty\" (lib/Window.h:2)"), std::string::npos) << report;
}
