/*
 * Gives each test a scratch folder, fills it by running the external input tools through the
 * shell, and provides a host that logs its calls while making and removing real folders. Tests
 * read that log and the folders left on disk to judge a download.
 */
#include "platform/download/tests/DownloadFixture.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace QEL::Download::Test {

int RunCommand(const std::string& command) {
    const int status = std::system((command + " >/dev/null").c_str());
    // A tool that was ended by a signal has no exit code and counts as -1, so a comparison with 0
    // fails for it too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

fs::path CRecordingHost::PrepareRecord(const CardRecord& record, const CardIdentity& identity, std::string&) {
    calls.push_back("prepare " + std::to_string(record.number));
    lastIdentity = identity;
    // The counter gives each record a fresh parent: the first call returns record1/SD_RawData.
    // Only record1 is created, because the returned folder must not exist yet.
    const fs::path folder = m_root / ("record" + std::to_string(++m_count));
    fs::create_directories(folder);
    return folder / "SD_RawData";
}

bool CRecordingHost::RegisterRecord(const fs::path& recordingFolder, const CardRecord&, const CardIdentity&,
                                    std::string& error) {
    calls.push_back("register " + recordingFolder.string());
    if (refuseRegistration) {
        error = "the system database is read-only";
        return false;
    }
    return true;
}

void CRecordingHost::DiscardRecord(const fs::path& recordingFolder) {
    calls.push_back("discard " + recordingFolder.string());
    std::error_code error;
    // Removes the parent, since that is the folder PrepareRecord created.
    fs::remove_all(recordingFolder.parent_path(), error);
}

void DownloadTest::SetUp() {
    // mkdtemp writes the final name over the six X characters, so this must be a writable array.
    char pattern[] = "/tmp/download-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
}

void DownloadTest::TearDown() {
    // The module's state outlives a test; without this the next one would inherit the host.
    SetDownloadHost(nullptr);
    std::error_code error;
    fs::remove_all(m_dir, error);
}

fs::path DownloadTest::Night() {
    // The dialog test for EDF output expects this GUID, without its braces, as the suggested file
    // name.
    const fs::path folder = m_dir / "{0B7C6E2A-1111-4222-8333-444455556666}" / "PC_RawData";
    fs::create_directories(folder.parent_path());
    EXPECT_EQ(RunCommand(std::string(SYNTH_NIGHT_TOOL) + " --model J8Pro --hours 0.05 " + Quoted(folder)), 0);
    return folder;
}

fs::path DownloadTest::Card(const std::string& name, const std::string& arguments) {
    const fs::path folder = m_dir / name;
    EXPECT_EQ(RunCommand(std::string(MKCARD_TOOL) + " " + arguments + " --out " + Quoted(folder)), 0);
    return folder;
}

} // namespace QEL::Download::Test
