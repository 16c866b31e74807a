/*
 * Ties a data root to the language texts and the analysis context that the study commands work on,
 * and turns a case GUID into a patient record or a reason for refusing it. ChooseCase loads a case
 * list with this session as its message sink, so questions raised while choosing arrive at Ask,
 * which reports them and cancels. Database files are checked for being plain files before they are
 * used.
 */
#include "tools/src/analysis-cli/CCaseSession.h"

#include "tools/src/make-study/CStudyRoot.h"

#include "analysis/shell/CCaseFolder.h"
#include "analysis/shell/CCaseList.h"
#include "analysis/shell/CStudyMessages.h"
#include "foundation/utility/CPathHelper.h"
#include "studystore/sqlite/SQLiteDatabase.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace QEL::Tools::AnalysisCli {

namespace fs = std::filesystem;
using namespace VY7::Analysis;

// The delegated constructor first sets the root to the parent of the system database path; this
// then puts back the folder as the user gave it, which the error texts quote.
CCaseSession::CCaseSession(const fs::path& root) : CCaseSession(MakeStudy::CStudyRoot::AppPathOf(root)) {
    m_root = root;
}

CCaseSession::CCaseSession(const VY7::Common::CAppPath& suitePaths)
    : m_root(suitePaths.GetSysDBPath().parent_path()), m_appPath(suitePaths) {
    fs::path programFolder;
    // The error code overload keeps a file system error from throwing; without a readable program
    // folder or language file the session simply goes on with no texts loaded.
    std::error_code code;
    if (QEL::Util::CPathHelper::GetAppPath(programFolder) &&
        fs::is_regular_file(programFolder / "lang" / "English.lang", code))
        m_lang.LoadFile(programFolder / "lang" / "English.lang");
}

bool CCaseSession::IsValid(std::string& error) const {
    // An empty answer means no objection. It does not mean the file exists, which is why that is
    // tested separately below.
    error = Kompex::SQLiteDatabase::WhyNotPlainFiles(m_appPath.GetSysDBPath());
    if (!error.empty())
        return false;
    std::error_code code;
    if (fs::is_regular_file(m_appPath.GetSysDBPath(), code))
        return true;
    error = "no system database in " + m_root.string();
    return false;
}

std::string CCaseSession::RefusedDatabase(const fs::path& recordFolder, const std::string& analysis) {
    if (analysis.empty())
        return CCaseList::RefusedPersonalDb(recordFolder);
    // With no record folder there is nothing to object to; joining an empty path would give one
    // relative to the working directory.
    if (recordFolder.empty())
        return {};
    return Kompex::SQLiteDatabase::WhyNotPlainFiles(recordFolder / analysis / "SingleAnalysis");
}

std::optional<VY7::Entity::Patient> CCaseSession::ChooseCase(const std::string& guid, std::string& error) {
    CCaseList cases(m_appPath, *this, m_lang);
    if (!cases.Load()) {
        error = "the cases cannot be read";
        return std::nullopt;
    }
    // Searched before the rows, so that a case left out for its database gets its real reason
    // instead of being called unlisted.
    for (const CCaseList::LeftOutCase& left : cases.LeftOut()) {
        if (left.guid == guid) {
            error = "refused: case " + guid + ": " + left.why;
            return std::nullopt;
        }
    }
    const int row = cases.FindRow(guid);
    if (row < 0) {
        error = "no case " + guid + " is listed";
        return std::nullopt;
    }
    // Two steps of indexing: the row number selects a row, and that row's caseIndex selects the
    // case. The two numbers need not agree.
    const fs::path record = CCaseFolder::RecordFolder(m_appPath, cases.Cases()[cases.Rows()[row].caseIndex]);
    if (std::string why = RefusedDatabase(record); !why.empty()) {
        error = "refused: case " + guid + ": " + why;
        return std::nullopt;
    }
    const CCaseList::ChooseResult chosen = cases.Choose(row);
    if (chosen == CCaseList::ChooseResult::DatabaseRefused) {
        error = "refused: case " + guid + ": " + cases.GetDatabaseProblem();
        return std::nullopt;
    }
    if (chosen == CCaseList::ChooseResult::BeingRecorded) {
        error = "refused: case " + guid + ": " + cases.GetLockProblem();
        return std::nullopt;
    }
    if (chosen == CCaseList::ChooseResult::OtherDataFolder) {
        error = "refused: case " + guid + " lies in another data folder than " + m_root.string();
        return std::nullopt;
    }
    // Catches the results not named above, so a new ChooseResult value would get this text unless
    // it is handled earlier.
    if (chosen != CCaseList::ChooseResult::Chosen) {
        error = "the recording or the personal database of case " + guid + " is missing";
        return std::nullopt;
    }
    // Returned by value, since the list that holds the choice ends with this method.
    return *cases.GetChosen();
}

StudyMessageAnswer CCaseSession::Ask(const StudyMessage& message) {
    m_lastMessage = message.textKey;
    std::fprintf(stderr, "message: %s\n", message.textKey.c_str());
    // The text the dialog shows, with what it speaks of (a file and its
    // missing seconds, a reason), line by line.
    const std::string text = CStudyMessages::Text(message, m_lang);
    std::size_t from = 0;
    // Splits at either line-end character and skips empty pieces. For "a\r\nb" it prints "a" (0 to
    // 1), finds nothing between \r and \n, then prints "b" (3 to 4) and stops at 5.
    while (from < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", from), text.size());
        if (end > from)
            std::fprintf(stderr, "  %s\n", text.substr(from, end - from).c_str());
        from = end + 1;
    }
    return StudyMessageAnswer::Cancel;
}

} // namespace QEL::Tools::AnalysisCli
