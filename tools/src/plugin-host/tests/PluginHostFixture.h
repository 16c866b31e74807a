/*
 * Runs the command line tools as child processes and hands their output and exit status back as
 * values that a test can check. Tests derive from the fixture, make a synthetic night inside its
 * scratch folder, run the host on it and read the EDF result back with EDFlib. Command lines pass
 * through a shell, so paths have to be quoted before they are joined in.
 */
#pragma once
// The plug-in host tests' shared pieces: running tools/plugin-host and
// synth-night, reading an EDF back with EDFlib, a scratch folder per test.

#include <edflib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace QEL::Tools::PluginHost::Test {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1; // exit status, -1 when the program did not exit normally
    std::string out; // standard output
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(out);
        // A final newline adds no empty line, so the last element is the last text printed.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string LastLine() const {
        const auto lines = Lines();
        return lines.empty() ? std::string() : lines.back();
    }
};

// Runs a command; its standard error (the plug-ins' log) goes to the test's.
inline RunResult RunCommand(const std::string& command) {
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.out.append(buffer, n);
    // Reading to the end first keeps the child from blocking on a full pipe before pclose waits
    // for it.
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Lets spaces and $ through the shell unchanged; the path must hold no single quote itself.
inline std::string Quoted(const fs::path& path) {
    std::string quoted = path.string();
    quoted.insert(quoted.begin(), '\'');
    quoted.push_back('\'');
    return quoted;
}

inline RunResult Host(const std::string& arguments) {
    return RunCommand(std::string(PLUGIN_HOST_TOOL) + " " + arguments);
}

struct EdfFile {
    edf_hdr_struct header{};
    std::vector<std::vector<int>> digital;
};

inline std::unique_ptr<EdfFile> ReadEdf(const fs::path& file) {
    auto edf = std::make_unique<EdfFile>();
    if (edfopen_file_readonly(file.c_str(), &edf->header, EDFLIB_DO_NOT_READ_ANNOTATIONS) != 0)
        return nullptr;
    for (int s = 0; s < edf->header.edfsignals; ++s) {
        std::vector<int> samples(static_cast<std::size_t>(edf->header.signalparam[s].smp_in_file));
        const int got =
            edfread_digital_samples(edf->header.handle, s, static_cast<int>(samples.size()), samples.data());
        // A failed read returns -1 and leaves an empty vector.
        samples.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        edf->digital.push_back(std::move(samples));
    }
    edfclose_file(edf->header.handle);
    return edf;
}

class PluginHost : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the name over the X's, so this is an array and not a literal.
        char pattern[] = "/tmp/plugin-host-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // A synthetic J8 Pro night of `hours` as a recording folder.
    fs::path Night(const char* hours) {
        const fs::path folder = m_dir / "night";
        const RunResult made = RunCommand(std::string(SYNTH_NIGHT_TOOL) + " --model J8Pro --hours " + hours +
                                          " " + Quoted(folder));
        EXPECT_EQ(made.status, 0) << made.out;
        return folder;
    }

    fs::path m_dir;
};

} // namespace QEL::Tools::PluginHost::Test
