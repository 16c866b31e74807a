/*
 * Answers whether one ini key is 1 and caches the answer in an atomic, so that later calls need
 * neither the file nor the lock. SetProgramFolder replaces the folder and drops the cached answer,
 * which makes the next IsOn read again.
 */
#include "signalprep/internal/CProductWork.h"

#include "platform/win32/PrivateProfile.h"

#include <atomic>
#include <mutex>
#include <system_error>

namespace QEL::SignalPrep {

namespace {

enum SwitchState : int { NotRead = 0, CompandingOn = 1, CompandingOff = 2 };

std::atomic<int> g_state{NotRead};
std::mutex g_folderMutex;
std::filesystem::path g_folder;

} // namespace

std::filesystem::path CProductWork::ProgramFolder() {
    {
        std::lock_guard lock(g_folderMutex);
        if (!g_folder.empty()) {
            return g_folder;
        }
    }
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

bool CProductWork::IsOn() {
    int state = g_state.load(std::memory_order_acquire);
    if (state == NotRead) {
        // Two threads may read at once; both store the same value.
        const std::filesystem::path folder = ProgramFolder();
        int value = -1;
        if (!folder.empty()) {
            try {
                value = QEL::Win32::GetPrivateProfileInt("Test Equipment", "ProductWork", -1,
                                                         folder / "User.ini");
            } catch (...) {
                value = -1;
            }
        }
        // Anything but 1 leaves the companding on: a missing key, an unknown folder and a failed
        // read all arrive here as -1.
        state = value == 1 ? CompandingOff : CompandingOn;
        g_state.store(state, std::memory_order_release);
    }
    return state == CompandingOff;
}

void CProductWork::SetProgramFolder(const std::filesystem::path& folder) {
    {
        std::lock_guard lock(g_folderMutex);
        g_folder = folder;
    }
    // Reset after the folder is stored, so a thread that sees NotRead from here also finds the new
    // folder.
    g_state.store(NotRead, std::memory_order_release);
}

} // namespace QEL::SignalPrep
