#pragma once
// A picture of a window saved as PNG, for tests and for people to look at.

#include "platform/ui/platformui_export.h"

#include <filesystem>

class QWidget;

namespace QEL::UI {

class PLATFORMUI_EXPORT CWindowPicture {
public:
    // Lays the widget out, paints it off screen and writes a PNG. Returns 1 on
    // success, 0 for a null widget or a file that cannot be written.
    static int SavePng(QWidget* widget, const std::filesystem::path& file);
};

} // namespace QEL::UI
