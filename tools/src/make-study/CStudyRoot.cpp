/*
 * Maps a data root to the suite's paths and creates the folders a program expects below it.
 */
#include "tools/src/make-study/CStudyRoot.h"

namespace QEL::Tools::MakeStudy {

namespace fs = std::filesystem;
using QEL::VY7::Common::CAppPath;

CAppPath CStudyRoot::AppPathOf(const fs::path& root) {
    return CAppPath(root / kProgramFolder, "Analysis", root / kDataFolder, root / kDocumentsFolder, true);
}

int CStudyRoot::CreateFolders(const CAppPath& appPath) {
    for (const fs::path& folder : {appPath.GetLogDir(), appPath.GetTmpDir(), appPath.GetDownloadDir(),
                                   appPath.GetDefaultRecordDataDir(), appPath.GetProtocolDir()}) {
        std::error_code error;
        fs::create_directories(folder, error);
        // Judged by what exists afterwards, so a folder that was already there counts as success.
        // The first one missing ends the loop.
        if (!fs::is_directory(folder, error))
            return 0;
    }
    return 1;
}

} // namespace QEL::Tools::MakeStudy
