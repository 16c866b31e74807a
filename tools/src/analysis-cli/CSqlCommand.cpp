/*
 * Runs one named query from the CSqlQueries table on the system, patient or analysis database of a
 * case. Run first settles everything that can be judged from the arguments, then looks the case up
 * in the root's system database, locates its record folder and opens the chosen database. The
 * query's own function receives the open database and the output texts in a QueryCall and does the
 * printing. Usage is built from the same table, so the help and the accepted queries stay
 * together.
 */
#include "tools/src/analysis-cli/CSqlCommand.h"

#include "tools/src/analysis-cli/CSqlQueries.h"
#include "tools/src/make-study/CStudyRoot.h"

#include "analysis/shell/CStudyDatabase.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/CStudyFolder.h"

#include <filesystem>
#include <vector>

namespace QEL::Tools::AnalysisCli {

namespace fs = std::filesystem;
using namespace VY7::Analysis;

namespace {

// Adds the braces if the text does not start with one: "1A2B" becomes "{1A2B}". Only the first
// character is tested, so a text that starts with "{" is returned unchanged.
std::string BracedGuid(const std::string& guid) {
    if (!guid.empty() && guid.front() == '{')
        return guid;
    return "{" + guid + "}";
}

// The error_code overload makes a path that is absent or cannot be read come back as false instead
// of an exception.
bool IsFile(const fs::path& path) {
    std::error_code code;
    return fs::is_regular_file(path, code);
}

} // namespace

std::string CSqlCommand::Usage() {
    std::string text =
        "  sql --root OUT --case GUID --db system|patient|analysis [--analysis NAME] QUERY [ARGS]\n"
        "      runs one query of the study-database accessor on a case of OUT (the\n"
        "      analysis NAME defaults to \"Default\") and prints its rows; QUERY is one of\n";
    for (const SqlQuery& q : CSqlQueries::All()) {
        std::string dbs;
        // Joins the names of the set bits with "|": a query marked kPatient | kAnalysis is shown
        // as "patient|analysis".
        for (const auto& [bit, name] :
             {std::pair{kSystem, "system"}, std::pair{kPatient, "patient"}, std::pair{kAnalysis, "analysis"}})
            if (q.dbs & bit)
                dbs += std::string(dbs.empty() ? "" : "|") + name;
        text +=
            "        " + std::string(q.name) + (*q.arguments ? " " : "") + q.arguments + "  (" + dbs + ")\n";
    }
    return text;
}

const std::set<std::string>& CSqlCommand::Options() {
    static const std::set<std::string> options = {"root", "case", "db", "analysis"};
    return options;
}

// Exit code 2 covers what is wrong with the arguments and is decided before any database is
// touched; from the system database on, failures give 1.
int CSqlCommand::Run(const CliArguments& args, std::string& output, std::string& error) {
    if (!args.Has("root") || !args.Has("case") || !args.Has("db") || args.positional.empty()) {
        error = "sql takes --root OUT --case GUID --db system|patient|analysis QUERY [ARGS]";
        return 2;
    }
    const std::string& dbName = args.Get("db");
    // An unknown name also ends up as Analysis here; the zero bit below rejects it before which is
    // used.
    const StudyDb which = dbName == "system"    ? StudyDb::System
                          : dbName == "patient" ? StudyDb::Patient
                                                : StudyDb::Analysis;
    const unsigned bit = dbName == "system"     ? kSystem
                         : dbName == "patient"  ? kPatient
                         : dbName == "analysis" ? kAnalysis
                                                : 0u;
    if (bit == 0) {
        error = "--db takes system, patient or analysis";
        return 2;
    }
    // The pointer stays valid after the loop because the table is a static vector that is not
    // changed.
    const SqlQuery* query = nullptr;
    for (const SqlQuery& q : CSqlQueries::All())
        if (args.positional[0] == q.name)
            query = &q;
    // The first positional argument is the query name; the rest are numbered from 0 for the query
    // functions.
    const std::vector<std::string> queryArgs(args.positional.begin() + 1, args.positional.end());
    if (!query) {
        error = "unknown query " + args.positional[0];
        return 2;
    }
    // The query functions index their arguments up to minArgs without testing the size, so this
    // check has to come before run.
    if (queryArgs.size() < query->minArgs || queryArgs.size() > query->maxArgs) {
        error =
            std::string(query->name) + " takes " + (*query->arguments ? query->arguments : "no arguments");
        return 2;
    }
    if (!(query->dbs & bit)) {
        error = std::string(query->name) + " does not run on the " + dbName + " database";
        return 2;
    }

    const fs::path root = args.Get("root");
    const fs::path sysDb = MakeStudy::CStudyRoot::AppPathOf(root).GetSysDBPath();
    if (!IsFile(sysDb)) {
        error = "no system database in " + root.string();
        return 1;
    }
    // The braced form is used for the lookup, for locating the folder and in the messages.
    const std::string guid = BracedGuid(args.Get("case"));
    std::string dataRoot;
    VY7::DAL::CPatientDao patients(sysDb);
    if (!patients.GetFileFolderByGuid(dataRoot, guid)) {
        error = "no case " + guid + " in " + sysDb.string();
        return 1;
    }
    // Only the root's own study: a copied root's rows still name the original's folders.
    const VY7::Common::CStudyFolder::Place place = VY7::Common::CStudyFolder::Locate(sysDb, dataRoot, guid);
    if (!place.IsFound()) {
        error = "refused: " + place.refusal;
        return 1;
    }
    const fs::path record = place.recordFolder;
    const std::string analysisName = args.Has("analysis") ? args.Get("analysis") : "Default";
    // Only existing files are opened: SQLite would make an empty one otherwise.
    CStudyDatabase db;
    int opened = 0;
    switch (which) {
        case StudyDb::System:
            opened = db.OpenSystemDb(sysDb);
            break;
        case StudyDb::Patient:
            opened = IsFile(record / "PersonalDB") && db.OpenPersonalDb(record);
            break;
        case StudyDb::Analysis:
            // A name with a separator is not opened: for "a/b" filename() gives "b", which differs
            // from the whole name. The && chain reaches OpenAnalysisDb only when the file is
            // there.
            opened = fs::path(analysisName).filename() == analysisName &&
                     IsFile(record / analysisName / "SingleAnalysis") &&
                     db.OpenAnalysisDb(record / analysisName);
            break;
    }
    if (!opened) {
        error = "the " + dbName + " database of case " + guid + " cannot be opened";
        return 1;
    }
    // QueryCall is built from the locals of this function, so run has to finish its work before
    // returning.
    QueryCall call{db, which, queryArgs, output, error};
    const int result = query->run(call);
    // A query function returns 1 without a text when the accessor reports failure, so a general
    // one is filled in. A result of 2 comes with the text set by QueryCall::Int.
    if (result == 1 && error.empty())
        error = std::string(query->name) + " failed (see the log on standard error)";
    return result;
}

} // namespace QEL::Tools::AnalysisCli
