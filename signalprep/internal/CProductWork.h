#pragma once
// The process-wide ProductWork switch: "User.ini" in the program folder,
// section "Test Equipment", key "ProductWork". Read once, on first use; 1
// turns the companding off and selects the longer DC-removal windows.

#include <filesystem>

namespace QEL::SignalPrep {

class CProductWork {
public:
    // True when ProductWork is 1; reads the file on the first call.
    static bool IsOn();

    // Folder to read "User.ini" from (empty: the executable's folder); the
    // switch is read again on the next IsOn().
    static void SetProgramFolder(const std::filesystem::path& folder);

private:
    static std::filesystem::path ProgramFolder();
};

} // namespace QEL::SignalPrep
