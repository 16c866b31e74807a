// Every text key the suite uses must have an English text: the keys code
// looks up with a literal, and every literal of the tree that has the shape
// of a key of a family English.lang knows (ribbon and pane tables, message
// boxes, the catalogues' default rows).

#include "platform/langpack/CQelLangPack.h"

#include "LangKeyScanner.h"
#include "TempFolder.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/CCatalogueDaoFactory.h"
#include "studystore/CEventTypeToSubTypeDao.h"
#include "studystore/CTechnicianMarkerDao.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using QEL::LANGPACK::CQelLangPack;

namespace {

// Literals of a key's shape that name something else.
const std::set<std::string> kNotTexts = {
    "ECG_EVENT_VIEW", // an SQL view of the report statistics
};

// The families of the keys of a language file: what a key holds before its
// first "_", for families of three keys or more.
std::set<std::string> FamiliesOf(const std::filesystem::path& langFile) {
    std::map<std::string, int> counts;
    std::ifstream in(langFile);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '@')
            continue;
        const std::string key = line.substr(0, line.find('='));
        const std::size_t bar = key.find('_');
        if (bar != std::string::npos && bar > 0)
            ++counts[key.substr(0, bar)];
    }
    std::set<std::string> families;
    for (const auto& [family, count] : counts)
        if (count >= 3)
            families.insert(family);
    return families;
}

// Keys used in the sources under `root` that `lang` has no text for, one
// "key (file:line)" line each.
std::string MissingKeys(const std::filesystem::path& root, const CQelLangPack& lang,
                        const std::set<std::string>& families, int& missing) {
    std::ostringstream report;
    std::set<std::string> reported;
    missing = 0;
    for (const auto& use : LangKeyScanner::ScanTree(root, &families)) {
        if (lang.HasText(use.key) || kNotTexts.count(use.key) != 0 || !reported.insert(use.key).second)
            continue;
        ++missing;
        report << "  \"" << use.key << "\" (" << use.file.string() << ":" << use.line << ")\n";
    }
    return report.str();
}

} // namespace

TEST(LangKeyCoverage, EveryUsedKeyHasAnEnglishText) {
    const std::filesystem::path root(SUITE_SOURCE_DIR);
    const std::filesystem::path langFile = root / "resources" / "lang" / "English.lang";
    CQelLangPack english;
    ASSERT_EQ(english.LoadFile(langFile), 1);
    const std::set<std::string> families = FamiliesOf(langFile);
    // The families of the programs' own texts are among them.
    for (const char* family : {"ANALYSIS", "daq", "studydesk", "launcher", "REPORT", "TECHNICIAN"})
        EXPECT_EQ(families.count(family), 1U) << family;
    int missing = 0;
    const std::string report = MissingKeys(root, english, families, missing);
    EXPECT_EQ(missing, 0) << "keys without a text in resources/lang/English.lang:\n" << report;
}

// The catalogues as every model's analysis database holds them: each
// sub-type's and marker's label key, and the filter text of each main type
// (the event lists look up "DOCKPANEL_EVENT_CKCB_" + its type).
TEST(LangKeyCoverage, EveryCatalogueKeyOfEveryModelHasAnEnglishText) {
    const std::filesystem::path root(SUITE_SOURCE_DIR);
    CQelLangPack english;
    ASSERT_EQ(english.LoadFile(root / "resources" / "lang" / "English.lang"), 1);
    TempFolder folder;
    std::set<std::string> missing;
    for (const unsigned model : {kDeviceJ8, kDeviceJ8Plus, kDeviceJ8Elite, kDeviceJ8Pro, kDeviceRQ600A,
                                 kDeviceRQ600B, kDeviceRQ1000C}) {
        const std::filesystem::path db = folder.Path() / (std::to_string(model) + ".db");
        for (auto& table : QEL::VY7::DAL::CCatalogueDaoFactory::CreateAnalysisTableDaos(model)) {
            ASSERT_EQ(table.dao->Open(db), 1);
            ASSERT_EQ(table.dao->CreateTable(), 1);
        }
        QEL::VY7::DAL::CTechnicianMarkerDao markers;
        ASSERT_EQ(markers.Open(db), 1);
        ASSERT_EQ(markers.CreateTable(), 1);
        std::vector<QEL::VY7::Entity::EventTypetoSubType> rows;
        ASSERT_EQ(QEL::VY7::DAL::CEventTypeToSubTypeDao(db).GetEventDetailInfoByType(-1, rows), 1);
        std::vector<std::string> keys;
        for (const auto& row : rows) {
            keys.push_back(row.EventType_SubtypeLabelIni);
            keys.push_back("DOCKPANEL_EVENT_CKCB_" + row.EventType_Type);
        }
        std::vector<QEL::VY7::Entity::TechnMarker> marks;
        ASSERT_EQ(markers.GetAllMarker(marks), 1);
        for (const auto& mark : marks)
            keys.push_back(mark.EventType_SubtypeLabelIni);
        EXPECT_GT(keys.size(), 40U) << model;
        for (const std::string& key : keys)
            if (!key.empty() && !english.HasText(key))
                missing.insert(key);
    }
    std::ostringstream report;
    for (const std::string& key : missing)
        report << "  " << key << "\n";
    EXPECT_TRUE(missing.empty()) << "catalogue keys without a text in resources/lang/English.lang:\n"
                                 << report.str();
}

TEST(LangKeyCoverage, ReportsKeysMissingFromTheLanguage) {
    TempFolder tree;
    std::filesystem::create_directories(tree.Path() / "lib" / "tests");
    std::filesystem::create_directories(tree.Path() / "build" / "gen");
    std::filesystem::create_directories(tree.Path() / "out");
    tree.Write("lib/Window.cpp",
               "void W() { Tr(\"known\"); Tr(\"unknown\"); Tr(\"unknown\"); }\n"
               "Ribbon r{\"app_known\", \"app_missing\", \"app_prefix_\" + n, \"other_x\"};\n"
               "const char* kRow = \"VALUES (9, 'app_row', 'plain')\";\n");
    tree.Write("lib/bench/Bench.cpp", "Tr(\"bench_only\");\n");
    tree.Write("lib/Window.h", "// Tr(\"only_in_a_comment\")\nstd::string t = (*pLang)[\"empty\"];\n");
    tree.Write("lib/tests/WindowTest.cpp", "Tr(\"test_only\");\n");
    tree.Write("build/gen/Gen.cpp", "Tr(\"generated\");\n");
    tree.Write("out/CMakeCache.txt", "");
    tree.Write("out/Other.cpp", "Tr(\"in_a_build_folder\");\n");
    tree.Write("lib/notes.txt", "Tr(\"not_a_source\");\n");
    const auto langFile =
        tree.Write("English.lang", "known=Known\nempty=\napp_known=A\napp_b=B\napp_c=C\nother_y=Y\n");

    CQelLangPack lang;
    ASSERT_EQ(lang.LoadFile(langFile), 1);
    const std::set<std::string> families = FamiliesOf(langFile);
    EXPECT_EQ(families, std::set<std::string>{"app"});
    int missing = 0;
    const std::string report = MissingKeys(tree.Path(), lang, families, missing);
    EXPECT_EQ(missing, 4) << report;
    EXPECT_NE(report.find("\"unknown\" (lib/Window.cpp:1)"), std::string::npos) << report;
    EXPECT_NE(report.find("\"empty\" (lib/Window.h:2)"), std::string::npos) << report;
    EXPECT_NE(report.find("\"app_missing\" (lib/Window.cpp:2)"), std::string::npos) << report;
    EXPECT_NE(report.find("\"app_row\" (lib/Window.cpp:3)"), std::string::npos) << report;
}
