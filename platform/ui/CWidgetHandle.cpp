/*
 * Links a widget to a message handle by storing the handle in a dynamic property of the widget,
 * where Of finds it again.
 */
#include "platform/ui/CWidgetHandle.h"

#include "platform/ui/CQtMessageLoop.h"

#include <QVariant>
#include <QWidget>

namespace QEL::UI {

namespace {
constexpr const char* kHandleProperty = "qel_hwnd";
}

Win32::HWND CWidgetHandle::Attach(QWidget* widget, CQtMessageLoop& loop, Win32::WindowProc proc) {
    if (!widget || Of(widget))
        return nullptr;
    Win32::HWND hwnd = Win32::CreateWindowHandle(loop, std::move(proc));
    if (!hwnd)
        return nullptr;
    widget->setProperty(kHandleProperty, QVariant::fromValue(reinterpret_cast<quintptr>(hwnd)));
    // With the loop as context object, the connection ends if the loop is destroyed first, and the
    // lambda can't run after it.
    QObject::connect(widget, &QObject::destroyed, &loop, [hwnd] { Win32::DestroyWindow(hwnd); });
    return hwnd;
}

Win32::HWND CWidgetHandle::Of(const QWidget* widget) {
    if (!widget)
        return nullptr;
    const QVariant value = widget->property(kHandleProperty);
    return value.isValid() ? reinterpret_cast<Win32::HWND>(value.value<quintptr>()) : nullptr;
}

} // namespace QEL::UI
