#pragma once
// What the review benchmarks share: an 8-hour synthetic J8 Pro study (seed 5,
// with its default analysis) written by the make-study program beside the
// benchmark into a scratch folder, removed when the object goes.

#include <filesystem>
#include <string>

namespace QEL::VY7::Analysis::Bench {

struct BenchNight {
    // The folder is `tag`-PID in the temporary directory. When make-study
    // fails its message goes to standard error and the paths stay empty.
    explicit BenchNight(const std::string& tag);
    ~BenchNight();
    BenchNight(const BenchNight&) = delete;
    BenchNight& operator=(const BenchNight&) = delete;

    bool made = false; // make-study succeeded
    std::filesystem::path root;
    std::string guid;
    std::filesystem::path record;
    std::filesystem::path recording;
    std::filesystem::path sysdb;
};

} // namespace QEL::VY7::Analysis::Bench
