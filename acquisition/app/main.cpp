/*
 * Runs the acquisition program with its windows plugged in and returns its result.
 */
#include "acquisition/app/CAcquisitionApp.h"
#include "acquisition/app/ProgramWindows.h"

int main(int argc, char** argv) {
    return QEL::DAq::CAcquisitionApp::Run(
        argc, argv, [](QEL::DAq::CAcquisitionApp& app) { QEL::DAq::PlugInProgramWindows(app); });
}
