#pragma once
// The program's own windows plugged into the start-up: the main window
// (CMainFrame) at the frame step with every hook of its options served by the
// program (patient, device information, battery type, language menu, exit
// question, online update), the titration category while a ventilator is
// there, the video pane with the stored camera settings, and the online
// update at start-up.
//
// Who owns what: the main window is the hub's owner; it hands what it does
// not handle to a link object of the program (patient stored when the
// recording is created, alarms, the titration category's object), which
// lives exactly as long as the window. The exit question belongs to the
// program's messages (CAcqMessages), so another program's code 1 and a stop
// signal clear the one flag the window asks.

#include "acquisition/app/acquisitionapp_export.h"

namespace QEL::DAq {

class CAcquisitionApp;

struct ProgramWindowsOptions {
    // Ask the update server at start-up.
    bool startupUpdate = true;
};

ACQUISITIONAPP_EXPORT void PlugInProgramWindows(CAcquisitionApp& app, ProgramWindowsOptions options = {});

} // namespace QEL::DAq
