#pragma once
// The test program runs itself as a second process for the cases that need
// one: "<test program> --win32-helper <mode> <argument>". The helper runs
// before main and exits; see HelperProcess.cpp for the modes.

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::Win32::TestHelper {

inline constexpr const char* kFlag = "--win32-helper";

inline std::filesystem::path TestProgram() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

inline std::vector<std::string> Arguments(const std::string& mode, const std::string& argument) {
    return {kFlag, mode, argument};
}

} // namespace QEL::Win32::TestHelper
