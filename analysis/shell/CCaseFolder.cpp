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
    const fs::path record = RecordFolder(paths, patient);
    return record.empty() ? record : AnalysisContext::RawDataFolderOf(record, patient.DataSource);
}

} // namespace QEL::VY7::Analysis
