#pragma once
// The three programs the panel opens and closes: their commands, program
// files in the Launcher's own folder, message classes, pictures, places and
// language keys.

#include "launcher/launchercore_export.h"

#include <array>

namespace QEL::VY7::Launcher {

struct ModuleInfo {
    unsigned openCommand;
    unsigned closeCommand;
    const char* file;        // program file in the Launcher's folder
    const char* windowClass; // the class its main window listens under
    unsigned picture;        // four 200 x 200 looks side by side
    int x, y;                // the button's top-left corner on the panel
    const char* tipKey;
    const char* nameKey;
    const char* trayOpenKey;
    const char* trayCloseKey;
};

constexpr unsigned kCmdQuitOrHide = 2188;
constexpr unsigned kCmdExitAll = 2189;
constexpr unsigned kCmdExitSetting = 2193;
constexpr unsigned kQuitPicture = 142;
constexpr int kQuitX = 355;
constexpr int kQuitY = 280;

LAUNCHERCORE_EXPORT const std::array<ModuleInfo, 3>& Modules();
// The module of an open or close command, or null.
LAUNCHERCORE_EXPORT const ModuleInfo* ModuleOfCommand(unsigned command);

} // namespace QEL::VY7::Launcher
