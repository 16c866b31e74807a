#pragma once
// The OK of the new-analysis name dialog: a name becomes one folder inside
// the record folder, so it is refused when it holds a character no folder
// name may hold, a control character or a path separator, when it is "." or
// "..", blank, the name of a folder the recording uses, or the name of an
// existing analysis (or folder) of the case. The same check guards names
// read from the analysis list before a path is built of them.

#include "analysis/shell/StudyMessage.h"
#include "analysis/shell/analysisshell_export.h"

#include <filesystem>
#include <optional>
#include <string>

namespace QEL::VY7::Analysis {

class ANALYSISSHELL_EXPORT CAnalysisNameCheck {
public:
    // Longest name the dialog's edit takes (characters).
    static constexpr int kMaxNameLength = 50;

    struct Result {
        // The accepted name, trimmed; empty when refused.
        std::string name;
        // Why it was refused; nothing when accepted.
        std::optional<StudyMessage> refusal;
        // The dialog empties its edit for a blank or existing name.
        bool clearEdit = false;
    };

    // The name as typed; `recordFolder` is the case's folder, whose
    // "PersonalDB" lists the existing analyses.
    static Result Check(const std::string& typed, const std::filesystem::path& recordFolder);
    // Only the rules of the text itself, without looking at the case.
    static Result CheckText(const std::string& typed);
    // The rules without the database: true for a name that may become a
    // folder (already trimmed). Used for names read from the analysis list.
    static bool IsUsableName(const std::string& name);
};

} // namespace QEL::VY7::Analysis
