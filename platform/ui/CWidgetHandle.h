#pragma once
// A window handle for a Qt widget, so code written against window messages
// can post to it.
//
// The handle lives exactly as long as the widget: when the widget is
// destroyed the handle is destroyed with it and IsWindow() turns false, so a
// worker that still posts to it fails cleanly.

#include "platform/ui/platformui_export.h"
#include "platform/win32/WindowFunctions.h"

class QWidget;

namespace QEL::UI {

class CQtMessageLoop;

class PLATFORMUI_EXPORT CWidgetHandle {
public:
    // Registers `widget` on `loop` with `proc` as its message handler (GUI
    // thread). A widget that has a handle already keeps it and gets no
    // second one (null is returned).
    static Win32::HWND Attach(QWidget* widget, CQtMessageLoop& loop, Win32::WindowProc proc);

    // The handle of a widget, null when it has none.
    static Win32::HWND Of(const QWidget* widget);
};

} // namespace QEL::UI
