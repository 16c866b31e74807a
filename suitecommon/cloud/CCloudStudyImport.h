#pragma once
// Puts downloaded studies into the site's data: a record folder registered in
// the system database, and a downloaded report merged into the record's
// analyses.

#include "cloudlink/CloudLink.h"

#include <filesystem>
#include <functional>
#include <string>

namespace QEL::Comm {

class CCloudStudyImport {
public:
    // `problem` hears every refusal and failure, in words.
    CCloudStudyImport(std::filesystem::path recordDataDir, std::filesystem::path sysDBPath,
                      std::function<void(std::string)> problem)
        : m_recordDataDir(std::move(recordDataDir)), m_sysDBPath(std::move(sysDBPath)),
          m_problem(std::move(problem)) {}

    enum class Registration {
        Registered,
        // A study of that GUID is registered here already: it keeps its folder
        // and its row, and the download is not registered.
        RegisteredAlready,
        Failed,
    };
    // Moves the one record folder unpacked into ".incoming-GUID" into place
    // and registers it; otherwise (told through `problem`) the staging folder
    // is removed.
    Registration RegisterRecord(const _CloudPatientFile& file, const std::string& guid);
    // Merges the analyses unpacked at `merged` into the record at `local` and
    // marks the report received; false when the record is not here.
    bool MergeReport(const _CloudPatientFile& file, const std::string& guid,
                     const std::filesystem::path& merged, const std::filesystem::path& local);

private:
    std::filesystem::path m_recordDataDir;
    std::filesystem::path m_sysDBPath;
    std::function<void(std::string)> m_problem;
};

} // namespace QEL::Comm
