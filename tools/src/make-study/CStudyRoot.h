#pragma once
// The folder layout of a data root made by make-study, shared with the tools
// that read one (analysis-cli): OUT/data stands for the user's data folder and
// OUT/documents for the documents folder; CAppPath puts the suite's folders
// below them exactly as for a user.

#include "suitecommon/CAppPath.h"

#include <filesystem>

namespace QEL::Tools::MakeStudy {

class CStudyRoot {
public:
    static constexpr const char* kDataFolder = "data";
    static constexpr const char* kDocumentsFolder = "documents";
    // Stands for the program folder (languages, templates); nothing is written there.
    static constexpr const char* kProgramFolder = "program";

    static QEL::VY7::Common::CAppPath AppPathOf(const std::filesystem::path& root);
    // The folders a program creates at start-up: log, temporary, download,
    // record data and protocol. 1 when all exist afterwards.
    static int CreateFolders(const QEL::VY7::Common::CAppPath& appPath);
};

} // namespace QEL::Tools::MakeStudy
