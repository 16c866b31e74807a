#pragma once
// Runs a program to its end and collects what it writes to its standard
// output. Arguments go to the program as a vector: no shell runs. Standard
// input and error are the null device, so the program can never wait for an
// answer. Meant for short queries (an archive's listing), not for long runs.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace QEL::Util {

class CProgramOutput {
public:
    // Output beyond this is a failure: a query never prints that much.
    static constexpr std::size_t kMaxOutputBytes = 64u * 1024 * 1024;

    // 1 when the program ran to its end (its exit code in `exitCode`), 0 when
    // it could not be started or its output was too long.
    static int Run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   std::string& output, int& exitCode);
};

} // namespace QEL::Util
