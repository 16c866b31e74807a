#pragma once
// What the SD-card tests share: card images made by tools/mkcard, their
// truth.json, scratch folders and a host callback that records every report.

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>
#include <unistd.h>

namespace QEL::VY7::Plugins::Sd::Test {

namespace fs = std::filesystem;

inline fs::path ScratchRoot() {
    return fs::temp_directory_path() / ("sdcard-test-" + std::to_string(::getpid()));
}

// Removes the scratch folders of this process when the tests end.
struct ScratchCleanup : ::testing::Environment {
    void TearDown() override { fs::remove_all(ScratchRoot()); }
};

inline fs::path Scratch(const std::string& name) {
    const fs::path dir = ScratchRoot() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs mkcard with the arguments; the card lands in `dir`.
inline bool MakeCard(const fs::path& dir, const std::string& arguments) {
#ifdef MKCARD_TOOL
    const std::string command = std::string(MKCARD_TOOL) + " " + arguments + " --out '" + dir.string() + "'";
    return std::system(command.c_str()) == 0;
#else
    (void)dir;
    (void)arguments;
    return false;
#endif
}

#ifdef MKCARD_TOOL
#define REQUIRE_MKCARD() (void)0
#else
#define REQUIRE_MKCARD() GTEST_SKIP() << "mkcard is not built in this configuration"
#endif

inline Json::Value Truth(const fs::path& dir) {
    std::ifstream in(dir / "truth.json");
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    Json::parseFromStream(builder, in, &root, &errors);
    return root;
}

inline std::vector<unsigned char> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& file, const std::vector<unsigned char>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Records every (code, sub, value); answers 0 at the N-th progress report when asked.
struct Reports {
    std::vector<std::tuple<int, int, long>> calls;
    int stopAt = 0;
    int progress = 0;

    static int Callback(void* user, int code, int sub, long value) {
        auto* self = static_cast<Reports*>(user);
        self->calls.emplace_back(code, sub, value);
        if (code == 1030 && ++self->progress == self->stopAt)
            return 0;
        return 1;
    }
    std::tuple<int, int, long> Last() const {
        return calls.empty() ? std::tuple<int, int, long>{} : calls.back();
    }
};

// Collects log lines.
struct LogLines {
    std::vector<std::string> lines;
    bool Has(const std::string& text) const {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace QEL::VY7::Plugins::Sd::Test
