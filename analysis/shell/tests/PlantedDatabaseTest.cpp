// A shared data root where another user put a FIFO, a symbolic link or a
// second name in the place of a case's or an analysis's database: the case
// list goes on without that case and says which and why, and a case or an
// analysis is refused at once by name, whenever the plant came. Nothing is
// opened half, nothing is offered for deletion, and the other study keeps
// every byte.

#include "foundation/devicemodels/DeviceModels.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CAnalysisChoice.h"
#include "analysis/shell/CCaseList.h"

#include "CaseRoot.h"
#include "ScriptedSink.h"
#include "StudyFiles.h"
#include "TextKeys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>

using namespace QEL::VY7::Analysis;
using QEL::VY7::Entity::Patient;
namespace fs = std::filesystem;

namespace {

// Every plain file below a record folder with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.is_symlink())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().string()] = bytes.str();
    }
    return files;
}

void Fifo(const fs::path& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0) << path;
}

// The database of `from` gives its place to what `plant` puts there.
void Replace(const fs::path& from, const std::function<void(const fs::path&)>& plant) {
    fs::rename(from, from.string() + ".kept");
    plant(from);
}

} // namespace

// When the plant comes: before the list is read, after it (OK on the listed
// case), or once the case is chosen (the analysis dialog reads its list).
enum class When { BeforeTheList, AfterTheList, AfterTheChoice };

struct PlantedDatabase {
    const char* name;
    When when;
    // Plants in case A (B being the other study) and returns the file named.
    std::function<fs::path(const Patient& a, const Patient& b)> plant;
    const char* why;
    // The message that refuses it.
    const char* refusal;
};

void PrintTo(const PlantedDatabase& c, std::ostream* os) {
    *os << c.name;
}

class PlantedDatabaseChoice : public ::testing::TestWithParam<PlantedDatabase> {};

TEST_P(PlantedDatabaseChoice, IsRefusedByNameAndNothingElseIsTouched) {
    const PlantedDatabase& c = GetParam();
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21, 6};
    const Patient a = root.AddCase(spec);
    const Patient b = root.AddCase(spec);
    root.AddDefaultAnalysis(a, kDeviceJ8);
    root.AddDefaultAnalysis(b, kDeviceJ8);
    {
        // The first list marks both cases analysed; what follows must write nothing more.
        ScriptedSink settle;
        CCaseList list(root.AppPath(), settle, Keys());
        ASSERT_EQ(list.Load(), 1);
        ASSERT_TRUE(settle.Asked().empty());
    }
    const fs::path recordA = CaseRoot::RecordFolder(a);
    const auto other = Contents(CaseRoot::RecordFolder(b));
    fs::path named;
    const auto plant = [&] { named = c.plant(a, b); };

    // Every question answered OK: a deletion asked would be carried out.
    ScriptedSink sink({ScriptedSink::Answer::Ok, ScriptedSink::Answer::Ok, ScriptedSink::Answer::Ok});
    AnalysisContext context;
    const std::string refusal = c.refusal;
    if (c.when == When::BeforeTheList)
        plant();
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    EXPECT_GE(list.FindRow(b.GUID), 0) << "the other case is listed";
    if (refusal == "ANALYSIS_CASES_LEFT_OUT") {
        EXPECT_EQ(list.FindRow(a.GUID), -1);
        ASSERT_EQ(list.LeftOut().size(), 1u);
        EXPECT_EQ(list.LeftOut()[0].guid, a.GUID);
        EXPECT_EQ(list.LeftOut()[0].why, named.string() + " " + c.why);
    } else {
        ASSERT_GE(list.FindRow(a.GUID), 0);
        EXPECT_TRUE(list.LeftOut().empty());
        if (c.when == When::AfterTheList)
            plant();
        const CCaseList::ChooseResult chosen = list.Choose(list.FindRow(a.GUID));
        if (c.when == When::AfterTheList && refusal == "ANALYSIS_CASE_DATABASE_REFUSED") {
            EXPECT_EQ(chosen, CCaseList::ChooseResult::DatabaseRefused);
            EXPECT_EQ(list.GetChosen(), nullptr);
            EXPECT_EQ(list.GetDatabaseProblem(), named.string() + " " + c.why);
        } else {
            ASSERT_EQ(chosen, CCaseList::ChooseResult::Chosen);
            CAnalysisChoice choice(context, root.AppPath(), sink, Keys(), *list.GetChosen());
            if (c.when == When::AfterTheChoice)
                plant();
            const int listed = choice.Init();
            if (refusal == "ANALYSIS_CASE_DATABASE_REFUSED") {
                EXPECT_EQ(listed, 0);
                EXPECT_TRUE(choice.Analyses().empty());
            } else {
                ASSERT_EQ(listed, 1);
                choice.ClickAnalysisList(choice.FindAnalysis("Default"));
                int row = 7;
                EXPECT_EQ(choice.OpenExistedAnalaysis(row), CAnalysisChoice::OpenResult::Nothing);
                EXPECT_EQ(row, -1);
                EXPECT_EQ(choice.Analyses().size(), 1u);
            }
            EXPECT_EQ(choice.GetDatabaseProblem(), named.string() + " " + c.why);
        }
    }
    // One message, naming the file and why.
    ASSERT_EQ(sink.Keys(), std::vector<std::string>{c.refusal});
    const std::string said = refusal == "ANALYSIS_CASES_LEFT_OUT"
                                 ? a.Name + " " + a.GUID + ": " + named.string() + " " + c.why
                                 : named.string() + " " + c.why;
    EXPECT_EQ(sink.Asked()[0].subject, said);
    EXPECT_EQ(sink.Asked()[0].icon, StudyMessageIcon::Error);
    // Nothing opened half, nothing deleted, the other study unchanged.
    EXPECT_TRUE(context.m_strAnalysisName.empty());
    EXPECT_TRUE(context.m_strAnalysisDbPath.empty());
    EXPECT_TRUE(fs::is_directory(recordA / "Default"));
    EXPECT_TRUE(fs::exists(fs::symlink_status(recordA / "PC_RawData" / "Signal.time")));
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT COUNT(*) FROM PatientBasicInfo").at(0), "2");
    EXPECT_EQ(Contents(CaseRoot::RecordFolder(b)), other);
}

namespace {

constexpr const char* kFifo = "is not a plain file (a FIFO)";
constexpr const char* kLink = "is a symbolic link, which is not followed";
constexpr const char* kSecondName = "has more than one name (a hard link)";
constexpr const char* kLeftOut = "ANALYSIS_CASES_LEFT_OUT";
constexpr const char* kCaseRefused = "ANALYSIS_CASE_DATABASE_REFUSED";
constexpr const char* kAnalysisRefused = "ANALYSIS_ANALYSIS_DATABASE_REFUSED";

fs::path FifoAsPersonalDbJournal(const Patient& a, const Patient&) {
    const fs::path journal = CaseRoot::RecordFolder(a) / "PersonalDB-journal";
    Fifo(journal);
    return journal;
}

fs::path LinkToTheOthersPersonalDb(const Patient& a, const Patient& b) {
    const fs::path db = CaseRoot::RecordFolder(a) / "PersonalDB";
    Replace(db,
            [&](const fs::path& at) { fs::create_symlink(CaseRoot::RecordFolder(b) / "PersonalDB", at); });
    return db;
}

// A link to nothing: taken for a missing database, it would ask to delete the case.
fs::path LinkToNothingAsPersonalDb(const Patient& a, const Patient&) {
    const fs::path db = CaseRoot::RecordFolder(a) / "PersonalDB";
    Replace(db, [](const fs::path& at) { fs::create_symlink(at.string() + ".gone", at); });
    return db;
}

fs::path SecondNameOfTheOthersAnalysis(const Patient& a, const Patient& b) {
    const fs::path db = CaseRoot::RecordFolder(a) / "Default" / "SingleAnalysis";
    Replace(db, [&](const fs::path& at) {
        fs::create_hard_link(CaseRoot::RecordFolder(b) / "Default" / "SingleAnalysis", at);
    });
    return db;
}

// A FIFO is no plain file: taken for a missing database, it would ask to delete the analysis.
fs::path FifoAsSingleAnalysis(const Patient& a, const Patient&) {
    const fs::path db = CaseRoot::RecordFolder(a) / "Default" / "SingleAnalysis";
    Replace(db, Fifo);
    return db;
}

fs::path FifoAsSingleAnalysisJournal(const Patient& a, const Patient&) {
    const fs::path journal = CaseRoot::RecordFolder(a) / "Default" / "SingleAnalysis-journal";
    Fifo(journal);
    return journal;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedDatabaseChoice,
    ::testing::Values(PlantedDatabase{"FifoAsPersonalDbJournal", When::BeforeTheList, FifoAsPersonalDbJournal,
                                      kFifo, kLeftOut},
                      PlantedDatabase{"LinkAsPersonalDb", When::BeforeTheList, LinkToTheOthersPersonalDb,
                                      kLink, kLeftOut},
                      PlantedDatabase{"SecondNameAsSingleAnalysis", When::BeforeTheList,
                                      SecondNameOfTheOthersAnalysis, kSecondName, kAnalysisRefused},
                      PlantedDatabase{"FifoAsSingleAnalysis", When::BeforeTheList, FifoAsSingleAnalysis,
                                      kFifo, kAnalysisRefused},
                      PlantedDatabase{"FifoAsSingleAnalysisJournal", When::BeforeTheList,
                                      FifoAsSingleAnalysisJournal, kFifo, kAnalysisRefused},
                      PlantedDatabase{"FifoAsPersonalDbJournalAfterTheList", When::AfterTheList,
                                      FifoAsPersonalDbJournal, kFifo, kCaseRefused},
                      PlantedDatabase{"LinkToNothingAsPersonalDbAfterTheList", When::AfterTheList,
                                      LinkToNothingAsPersonalDb, kLink, kCaseRefused},
                      PlantedDatabase{"FifoAsPersonalDbJournalAfterTheChoice", When::AfterTheChoice,
                                      FifoAsPersonalDbJournal, kFifo, kCaseRefused}),
    [](const auto& info) { return std::string(info.param.name); });
