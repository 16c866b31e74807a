#pragma once
// The data manager's part of a card download: a new record folder
// "{GUID}" in the record-data folder with its personal database, the card
// record converted into its "SD_RawData", then the patient row written and
// the record registered in place as an import registers it. Only folders it
// made itself are ever removed again.

#include "platform/download/DownloadModule.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace QEL::VY7::StudyDesk {

class CCardRecordHost : public Download::CIDownloadHost {
public:
    // Data source of a card download (low 16 bits 2).
    static constexpr int kCardDataSource = 2;

    CCardRecordHost(std::filesystem::path recordDataDir, std::filesystem::path sysDB);

    std::filesystem::path PrepareRecord(const Download::CardRecord& record,
                                        const Download::CardIdentity& identity, std::string& error) override;
    bool RegisterRecord(const std::filesystem::path& recordingFolder, const Download::CardRecord& record,
                        const Download::CardIdentity& identity, std::string& error) override;
    void DiscardRecord(const std::filesystem::path& recordingFolder) override;

private:
    std::filesystem::path m_recordDataDir;
    std::filesystem::path m_sysDB;
    std::mutex m_mutex;
    std::set<std::filesystem::path> m_made;
};

} // namespace QEL::VY7::StudyDesk
