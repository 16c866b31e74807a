#pragma once
// Names of workspace property tables, the one kind of table name that reaches
// the review program's SQL from the database itself (WorkspaceDataTable).
// A name is used as an identifier only when it is a name the program makes
// ("<model>WorkspacePropertyTable<id>") or, for reading, one of the models'
// default tables; it is then written in double quotes.

#include "analysis/shell/analysisshell_export.h"

#include <string>
#include <string_view>

namespace QEL::VY7::Analysis {

class ANALYSISSHELL_EXPORT CWorkspaceTableName {
public:
    // The model text without blanks and "-", "WorkspacePropertyTable" and the
    // workspace id ("J8 Pro", 8 gives "J8ProWorkspacePropertyTable8").
    static std::string Build(std::string_view modelText, int workspaceId);
    // True for ^[A-Za-z0-9]+WorkspacePropertyTable[0-9]+$.
    static bool IsGenerated(std::string_view name);
    // True for the default property table of one of the recorder models.
    static bool IsModelDefault(std::string_view name);
    // The name in double quotes; only for names that passed one of the checks.
    static std::string Quoted(std::string_view name);
};

} // namespace QEL::VY7::Analysis
