#pragma once
// What a program of the suite does to its own windows when another program
// asks: raise the main window, or end the dialogs that run modally before it
// closes without its exit question.

#include "suitecommon/suitecommon_export.h"

class QWidget;

namespace QEL::VY7::Common {

// Shows `window` (also when minimised or hidden), brings it to the front and
// gives it the focus; a maximised window stays maximised.
SUITECOMMON_EXPORT void RaiseProgramWindow(QWidget* window);

// Rejects every dialog that runs modally, innermost first, so their loops
// return as after Cancel; the number ended.
SUITECOMMON_EXPORT int EndModalDialogs();

} // namespace QEL::VY7::Common
