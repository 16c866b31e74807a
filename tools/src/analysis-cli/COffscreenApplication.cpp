/*
 * Builds the QApplication for commands without a visible window; the platform variable is set
 * first because Qt reads it while constructing the application.
 */
#include "tools/src/analysis-cli/COffscreenApplication.h"

namespace QEL::Tools::AnalysisCli {

std::unique_ptr<QApplication> OffscreenApplication() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps the references; they outlive it.
    static int argc = 1;
    static char name[] = "analysis-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace QEL::Tools::AnalysisCli
