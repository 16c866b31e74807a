#pragma once
// A picture of a window saved as PNG, for tests and for people to look at.

#include "platform/ui/platformui_export.h"

#include <filesystem>
#include <string>
#include <vector>

class QWidget;

namespace QEL::UI {

class PLATFORMUI_EXPORT CWindowPicture {
public:
    // Lays the widget out, paints it off screen and writes a PNG. Returns 1 on
    // success, 0 for a null widget or a file that cannot be written.
    static int SavePng(QWidget* widget, const std::filesystem::path& file);
    // The same; `why` says why the file was not written.
    static int SavePng(QWidget* widget, const std::filesystem::path& file, std::string& why);

    // Every text the widget and its visible children show as text (labels,
    // buttons, tabs, titles, edits, headers and the cells an item view shows
    // in its viewport), so a check can tell a raw language key from a text.
    // Texts painted by hand (curves) are not among them.
    static std::vector<std::string> VisibleTexts(QWidget* widget);
    // The same, one per line (line breaks inside a text become blanks);
    // 1 when written.
    static int SaveTexts(QWidget* widget, const std::filesystem::path& file);
};

} // namespace QEL::UI
