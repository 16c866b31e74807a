#pragma once
// Ribbon and dialog images from the freedesktop icon theme, by the theme's
// standard names (document-open, media-record, ...). The desktop's own theme
// is asked first, then Adwaita (the freely licensed theme the build
// installs). Where neither has the name, the image is a drawn letter.
//
// A program hands its ribbon a provider once: every ribbon button made without
// an image then asks it with the button's caption key and shown caption.

#include "platform/ui/platformui_export.h"

#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>
#include <string>

namespace QEL::UI {

// The theme's icon of that name, or the drawn letter when no theme has it.
PLATFORMUI_EXPORT QIcon ThemeIcon(const char* freedesktopName, const QString& letter);
// Whether an installed theme has the name.
PLATFORMUI_EXPORT bool HasThemeIcon(const char* freedesktopName);
// The drawn stand-in: the first letter of `text` on a tile.
PLATFORMUI_EXPORT QIcon LetterIcon(const QString& text);
// A glyph in white on a rounded tile of that colour, 32 x 32.
PLATFORMUI_EXPORT QIcon TileIcon(const QString& glyph, const QColor& tile);

using RibbonImageProvider = std::function<QIcon(const std::string& captionKey, const std::string& caption)>;
// The image of a ribbon button made without one (a null icon leaves it bare).
PLATFORMUI_EXPORT void SetRibbonImageProvider(RibbonImageProvider provider);
PLATFORMUI_EXPORT QIcon RibbonImageFor(const std::string& captionKey, const std::string& caption);

} // namespace QEL::UI
