/*
 * Checks the scanner on source snippets held in memory, without touching the disk. A table of
 * cases drives one parameterised test that compares the keys from ScanText with the expected list,
 * and two single tests cover the line numbers and the blanking, which the table does not compare.
 */
#include "LangKeyScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ScanCase {
    const char* name;
    const char* code;
    std::vector<std::string> keys;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScanCase.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

// Drops file and line, but order and duplicates still count in the comparison.
std::vector<std::string> KeysOf(const std::vector<LangKeyScanner::Use>& uses) {
    std::vector<std::string> keys;
    for (const auto& use : uses)
        keys.push_back(use.key);
    return keys;
}

class LangKeyScannerForms : public ::testing::TestWithParam<ScanCase> {};

} // namespace

TEST_P(LangKeyScannerForms, FindsExactlyTheLookedUpKeys) {
    EXPECT_EQ(KeysOf(LangKeyScanner::ScanText(GetParam().code)), GetParam().keys) << GetParam().code;
}

// An empty list means the form must be refused. Case names become test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, LangKeyScannerForms,
    ::testing::Values(
        ScanCase{"TrCall", R"(auto t = Tr("vy7_ok");)", {"vy7_ok"}},
        ScanCase{"QualifiedTrWithBlanks", R"(QEL::LANGPACK::Tr( "a_b" ))", {"a_b"}},
        ScanCase{"IndexedLangObject", R"(s = m_langPack["c"] + langPack [ "d" ];)", {"c", "d"}},
        ScanCase{"DereferencedLangPointer", R"(((*pLang)["e"]); ( * m_pLangPack ) [ "f" ];)", {"e", "f"}},
        ScanCase{"Utf8Literal", R"(LANG[u8"g"])", {"g"}},
        ScanCase{"SplitOverLines", "Tr(\n    \"h\"\n)", {"h"}},
        ScanCase{"AfterQuoteCharacter", R"(if (c == '"') x = Tr("after_char");)", {"after_char"}},
        ScanCase{"AfterStringWithSlashes", R"(u = "http://x"; Tr("k");)", {"k"}},
        ScanCase{"OtherIndexedObject", R"(root["name"]; (*p)["x"]; m_langByName["English"];)", {}},
        ScanCase{"LineComment", "// Tr(\"commented\")\nx = 1;", {}},
        ScanCase{"BlockComment", "/* langPack[\"x\"]\n Tr(\"y\") */", {}},
        ScanCase{"ExpressionNotLiteral", R"(Tr("ANALYSIS_" + name); langPack[key];)", {}},
        ScanCase{"OtherFunctionNames", R"(MyTr("x"); Trace("y"); obj.Tr2("z");)", {}},
        ScanCase{"InsideAString", R"(const char* s = "Tr(\"x\") lang[\"y\"]";)", {}},
        ScanCase{"InsideARawString", "auto s = R\"js(Tr(\"raw\"))js\";", {}},
        ScanCase{"NonLiteralIndex", R"(langs[i]; lang[0];)", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LangKeyScanner, ReportsTheLineOfEachUse) {
    const auto uses = LangKeyScanner::ScanText("/* one\n two */\nTr(\"a\");\n\n x = Tr(\n\"b\");\n");
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].line, 3);
    EXPECT_EQ(uses[1].line, 5);
}

TEST(LangKeyScanner, StripCommentsKeepsLinesAndStrings) {
    // Each comment character becomes one blank, and the slashes within quotes stay.
    EXPECT_EQ(LangKeyScanner::StripComments("a /* b\nc */ d // e\n\"//f\""), "a     \n     d     \n\"//f\"");
}
