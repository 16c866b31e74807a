/*
 * Decides whether a typed text may become the name and folder of a new analysis. Check first
 * applies the text rules of CheckText, then looks in the case's personal database, and last at the
 * record folder itself, so a badly formed name never reaches a path or a query. Each stage hands
 * back a Result whose refusal ends the check. When the existing names cannot be read, the name is
 * refused rather than taken as free.
 */
#include "analysis/shell/CAnalysisNameCheck.h"

#include "analysis/shell/CStudyMessages.h"

#include "foundation/uitoolkit/CQelRegex.h"
#include "platform/log/CQelLog.h"
#include "studystore/CAnalysisDataDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"

#include <algorithm>
#include <system_error>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWhiteSpace = " \t\r\n\v\f";

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

bool HasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast, a platform with signed char would see the bytes of a UTF-8 letter as
        // negative, below 0x20, and refuse it as a control character.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// Characters no folder name of the suite may hold (a backslash is one of them).
bool HasIllegalCharacter(const std::string& text) {
    return text.find('\\') != std::string::npos || !QEL::Util::CQelRegex().IsFolder(text);
}

CAnalysisNameCheck::Result Refuse(StudyMessage message, bool clearEdit) {
    CAnalysisNameCheck::Result result;
    result.refusal = std::move(message);
    result.clearEdit = clearEdit;
    return result;
}

} // namespace

bool CAnalysisNameCheck::IsUsableName(const std::string& name) {
    // Outer blanks are rejected here, not removed: " Night" fails, whereas CheckText turns it into
    // "Night" before asking.
    return !name.empty() && Trim(name) == name && !HasIllegalCharacter(name) && !HasControlCharacter(name) &&
           name != "." && name != ".." && !Common::CAppPath::IsReservedDirName(name) &&
           Common::CInitDatabase::IsSafeAnalysisName(name);
}

CAnalysisNameCheck::Result CAnalysisNameCheck::CheckText(const std::string& typed) {
    if (HasIllegalCharacter(typed))
        return Refuse(CStudyMessages::NameHasIllegalCharacter(), false);
    const std::string name = Trim(typed);
    if (name.empty())
        return Refuse(CStudyMessages::NameIsBlank(), true);
    // A folder the recording uses is taken already.
    if (Common::CAppPath::IsReservedDirName(name))
        return Refuse(CStudyMessages::NameExists(name), true);
    // Catches what is left after trimming, such as ".", ".." or a tab inside the name; the edit
    // keeps its text so the user can correct it.
    if (!IsUsableName(name))
        return Refuse(CStudyMessages::NameHasIllegalCharacter(), false);
    Result accepted;
    accepted.name = name;
    return accepted;
}

CAnalysisNameCheck::Result CAnalysisNameCheck::Check(const std::string& typed, const fs::path& recordFolder) {
    Result text = CheckText(typed);
    if (text.refusal)
        return text;
    const std::string& name = text.name;
    std::error_code error;
    const fs::path personalDb = recordFolder / "PersonalDB";
    // An empty recordFolder would make the path just "PersonalDB", looked up in the working
    // directory, so it is tested first.
    if (recordFolder.empty() || !fs::is_regular_file(personalDb, error)) {
        QEL_LOG_ERROR("The analysis names of the case cannot be checked: no personal database");
        return Refuse(CStudyMessages::AnalysisListUnreadable(), false);
    }
    DAL::CAnalysisDataDao analyses(personalDb);
    int count = 0;
    // The return value tells whether the query worked; the answer itself is in count.
    if (!analyses.IsAnaNameExist(name, count)) {
        QEL_LOG_ERROR("The analysis names of the case cannot be read");
        return Refuse(CStudyMessages::AnalysisListUnreadable(), false);
    }
    // A folder of that name without a row (left by a failed creation or put
    // there by hand) would be filled a second time.
    if (count != 0 || fs::symlink_status(recordFolder / name, error).type() != fs::file_type::not_found)
        return Refuse(CStudyMessages::NameExists(name), true);
    // Reached only when the lookup said not_found: a dangling link or a failed lookup counts as
    // taken. Nothing is reserved, so the name can still be taken before the folder is created.
    return text;
}

} // namespace QEL::VY7::Analysis
