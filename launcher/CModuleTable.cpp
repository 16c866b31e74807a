/*
 * Holds the one table of programs, built on first use and kept until the program ends, so
 * references and pointers into it stay valid.
 */
#include "launcher/CModuleTable.h"

namespace QEL::VY7::Launcher {

const std::array<ModuleInfo, 3>& Modules() {
    // Each row follows the field order of ModuleInfo; reordering fields there would shift values
    // silently wherever the types agree.
    static const std::array<ModuleInfo, 3> modules = {{
        {2185, 2190, "Acquisition", "QEL_VY7_ACQUISITION", 132, 50, 30,
         "launcher_open_acquisition_moudle_button_tip", "launcher_acquisition_moudle_name",
         "launcher_tray_menu_open_acquisition_moudle", "launcher_tray_menu_close_acquisition_moudle"},
        {2186, 2191, "Analysis", "QEL_VY7_ANALYSIS", 133, 300, 30, "launcher_open_analysis_moudle_button_tip",
         "launcher_analysis_moudle_name", "launcher_tray_menu_open_analysis_moudle",
         "launcher_tray_menu_close_analysis_moudle"},
        {2187, 2192, "StudyDesk", "QEL_VY7_STUDYDESK", 134, 550, 30,
         "launcher_open_studydesk_moudle_button_tip", "launcher_studydesk_moudle_name",
         "launcher_tray_menu_open_studydesk_moudle", "launcher_tray_menu_close_studydesk_moudle"},
    }};
    return modules;
}

// Either command finds the row: 2186 and 2191 both give Analysis, while 2188, the quit command,
// gives null.
const ModuleInfo* ModuleOfCommand(unsigned command) {
    for (const ModuleInfo& module : Modules()) {
        if (module.openCommand == command || module.closeCommand == command)
            return &module;
    }
    return nullptr;
}

} // namespace QEL::VY7::Launcher
