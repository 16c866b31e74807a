#pragma once
// A scratch folder per test, the tools that make the inputs (a synthetic
// night, card images) and a host that records what the download asks of it.

#include "platform/download/DownloadModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::Download::Test {

int RunCommand(const std::string& command);
std::string Quoted(const std::filesystem::path& path);

class CRecordingHost : public CIDownloadHost {
public:
    explicit CRecordingHost(std::filesystem::path root) : m_root(std::move(root)) {}
    std::filesystem::path PrepareRecord(const CardRecord& record, const CardIdentity& identity,
                                        std::string& error) override;
    bool RegisterRecord(const std::filesystem::path& recordingFolder, const CardRecord& record,
                        const CardIdentity& identity, std::string& error) override;
    void DiscardRecord(const std::filesystem::path& recordingFolder) override;

    // "prepare N", "register PATH", "discard PATH" in call order.
    std::vector<std::string> calls;
    bool refuseRegistration = false;
    CardIdentity lastIdentity;

private:
    std::filesystem::path m_root;
    int m_count = 0;
};

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A synthetic night of a few minutes as a recording folder.
    std::filesystem::path Night();
    // A card image made by mkcard ("sd ..." or "tf ..."); the folder.
    std::filesystem::path Card(const std::string& name, const std::string& arguments);

    std::filesystem::path m_dir;
};

} // namespace QEL::Download::Test
