// What an EDF exporter killed halfway leaves, and the next export of the
// same file.

#include "tools/src/plugin-host/tests/PluginHostFixture.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace QEL::Tools::PluginHost::Test {
namespace {

// The names in `folder`.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An exporter killed halfway leaves its partial file, ".night.edf.partial-"
// and six letters; the next export of the same file removes it and leaves
// nothing beside its result. The exporter cannot finish before it is killed:
// its standard output is a pipe filled but for the channel lines it prints
// first, so it stops at its first progress report, after the first minute.
TEST_F(PluginHost, AKilledExportLeavesAPartialFileTheNextExportRemoves) {
    const fs::path night = Night("0.05");
    const fs::path out = m_dir / "out";
    fs::create_directories(out);
    const RunResult whole = Host("edf-export " + Quoted(night) + " " + Quoted(m_dir / "whole.edf"));
    ASSERT_EQ(whole.status, 0) << whole.out;
    std::size_t channelBytes = 0;
    for (const std::string& line : whole.Lines())
        if (line.rfind("channel ", 0) == 0)
            channelBytes += line.size() + 1;

    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const int capacity = fcntl(ends[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, static_cast<int>(channelBytes));
    const std::string filler(static_cast<std::size_t>(capacity) - channelBytes, 'x');
    ASSERT_EQ(write(ends[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
    const std::string nightText = night.string();
    const std::string edfText = (out / "night.edf").string();
    const pid_t exporter = fork();
    ASSERT_GE(exporter, 0);
    if (exporter == 0) {
        dup2(ends[1], STDOUT_FILENO);
        execl(PLUGIN_HOST_TOOL, PLUGIN_HOST_TOOL, "edf-export", nightText.c_str(), edfText.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    // Waits for the file the exporter writes; the deadline only ends a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    bool ended = false;
    while (Entries(out).empty() && !(ended = waitpid(exporter, &status, WNOHANG) == exporter) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(exporter, SIGKILL);
    if (!ended)
        waitpid(exporter, &status, 0);
    close(ends[0]);
    ASSERT_FALSE(ended) << "the exporter ended before its file was seen";
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> left = Entries(out);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".night.edf.partial-", 0), 0u) << left[0];
    EXPECT_EQ(left[0].size(), std::string(".night.edf.partial-").size() + 6) << left[0];

    const RunResult again = Host("edf-export " + Quoted(night) + " " + Quoted(out / "night.edf"));
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(Entries(out), std::vector<std::string>{"night.edf"});
    auto file = ReadEdf(out / "night.edf");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->header.datarecords_in_file, 178);
}

} // namespace
} // namespace QEL::Tools::PluginHost::Test
