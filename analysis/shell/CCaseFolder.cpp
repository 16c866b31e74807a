#include "analysis/shell/CCaseFolder.h"

#include "analysis/shell/AnalysisContext.h"

#include "suitecommon/CAppPath.h"

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;

bool CCaseFolder::IsValidGuid(std::string_view guid) {
    return Common::CStudyFolder::IsValidGuid(guid);
}

Common::CStudyFolder::Place CCaseFolder::Locate(const Common::CAppPath& paths,
                                                const Entity::Patient& patient) {
    return Common::CStudyFolder::Locate(paths.GetSysDBPath(), patient.FilePath, patient.GUID);
}

fs::path CCaseFolder::RecordFolder(const Common::CAppPath& paths, const Entity::Patient& patient) {
    return Locate(paths, patient).recordFolder;
}

fs::path CCaseFolder::RecordingFolder(const Common::CAppPath& paths, const Entity::Patient& patient) {
    return RecordingFolderIn(RecordFolder(paths, patient), patient.DataSource);
}

fs::path CCaseFolder::RecordingFolderIn(const fs::path& recordFolder, int dataSource) {
    return recordFolder.empty() ? recordFolder : AnalysisContext::RawDataFolderOf(recordFolder, dataSource);
}

} // namespace QEL::VY7::Analysis
