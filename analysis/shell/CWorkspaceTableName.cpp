/*
 * Makes the names of workspace property tables and tests whether a given name may serve as an SQL
 * identifier. Build writes a name and IsGenerated recognises its form, so the two must change
 * together; IsModelDefault accepts the names the table classes report. Quoted does no test itself
 * and relies on one made before.
 */
#include "analysis/shell/CWorkspaceTableName.h"

#include "studystore/CJ8EliteWorkspaceInfoDao.h"
#include "studystore/CJ8PlusWorkspaceInfoDao.h"
#include "studystore/CJ8ProWorkspaceInfoDao.h"
#include "studystore/CJ8WorkspaceInfoDao.h"
#include "studystore/CRQ1000CWorkspaceInfoDao.h"
#include "studystore/CRQ600AWorkspaceInfoDao.h"
#include "studystore/CRQ600BWorkspaceInfoDao.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace QEL::VY7::Analysis {

namespace {

constexpr std::string_view kInfix = "WorkspacePropertyTable";

bool AllOf(std::string_view text, int (*predicate)(int)) {
    // Empty text fails, so a name without a model or without an id is refused. The cast is needed
    // because the cctype functions do not take a negative char.
    return !text.empty() && std::all_of(text.begin(), text.end(), [predicate](char c) {
        return predicate(static_cast<unsigned char>(c)) != 0;
    });
}

// The default tables as their table classes name them.
const std::array<std::string, 7>& ModelDefaults() {
    static const std::array<std::string, 7> names = [] {
        using namespace QEL::VY7::DAL;
        return std::array<std::string, 7>{
            CJ8WorkspaceInfoDao().GetTableName(),      CJ8PlusWorkspaceInfoDao().GetTableName(),
            CJ8EliteWorkspaceInfoDao().GetTableName(), CJ8ProWorkspaceInfoDao().GetTableName(),
            CRQ600AWorkspaceInfoDao().GetTableName(),  CRQ600BWorkspaceInfoDao().GetTableName(),
            CRQ1000CWorkspaceInfoDao().GetTableName()};
    }();
    return names;
}

} // namespace

std::string CWorkspaceTableName::Build(std::string_view modelText, int workspaceId) {
    std::string name;
    for (char c : modelText) {
        // Other signs are kept, so a model text with "_" gives a name that IsGenerated refuses.
        if (c != ' ' && c != '-')
            name += c;
    }
    return name + std::string(kInfix) + std::to_string(workspaceId);
}

bool CWorkspaceTableName::IsGenerated(std::string_view name) {
    // Only digits may follow the infix, so only its last occurrence can split
    // a name that matches.
    const auto at = name.rfind(kInfix);
    if (at == std::string_view::npos)
        return false;
    return AllOf(name.substr(0, at), std::isalnum) && AllOf(name.substr(at + kInfix.size()), std::isdigit);
}

bool CWorkspaceTableName::IsModelDefault(std::string_view name) {
    const auto& names = ModelDefaults();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string CWorkspaceTableName::Quoted(std::string_view name) {
    // Adds the outer quotes only; a quote inside the name would end the identifier early, so the
    // check must come first.
    return "\"" + std::string(name) + "\"";
}

} // namespace QEL::VY7::Analysis
