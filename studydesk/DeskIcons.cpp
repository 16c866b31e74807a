/*
 * Finds the picture for a ribbon command. Each kind selects a tile colour, a glyph and a theme
 * icon name; the theme's icon is used if there is one, and otherwise the glyph is drawn on the
 * coloured tile.
 */
#include "studydesk/DeskIcons.h"

#include "platform/ui/CThemeIcon.h"

namespace QEL::VY7::StudyDesk {

QIcon DeskIcon(DeskIconKind kind) {
    struct Look {
        QColor tile;
        const char* glyph;
        const char* themeName; // the freedesktop icon that stands in first
    };
    // A kind without a case below keeps these values, so the look is defined for it too and its
    // glyph is "?".
    Look look{QColor(0x2f, 0x6f, 0xb5), "?", ""};
    switch (kind) {
        case DeskIconKind::Main:
            look = {QColor(0x1d, 0x4f, 0x91), "S", "system-file-manager"};
            break;
        case DeskIconKind::Download:
            look = {QColor(0x2e, 0x8b, 0x57), "\u2193", "emblem-downloads"};
            break;
        case DeskIconKind::Import:
            look = {QColor(0x3a, 0x7b, 0xd5), "\u21e5", "document-open"};
            break;
        case DeskIconKind::Montage:
            look = {QColor(0x8e, 0x44, 0xad), "\u223f", "preferences-desktop-peripherals"};
            break;
        case DeskIconKind::Login:
            look = {QColor(0xd3, 0x8b, 0x1f), "\u263a", "dialog-password"};
            break;
        case DeskIconKind::DataList:
            look = {QColor(0x27, 0x80, 0x9a), "\u2630", "network-server"};
            break;
        case DeskIconKind::Transfer:
            look = {QColor(0x16, 0xa0, 0x85), "\u21c5", "network-transmit-receive"};
            break;
        case DeskIconKind::Language:
            look = {QColor(0x55, 0x65, 0x75), "A", "preferences-desktop-locale"};
            break;
        case DeskIconKind::Style:
            look = {QColor(0xc0, 0x39, 0x2b), "\u25d0", "preferences-desktop-theme"};
            break;
    }
    // Asked before fromTheme, which gives an empty icon for a name the theme lacks and would leave
    // the button blank.
    if (QEL::UI::HasThemeIcon(look.themeName))
        return QIcon::fromTheme(QString::fromLatin1(look.themeName));
    // The glyphs include characters outside Latin-1, such as the arrows, so they need fromUtf8;
    // the theme names are plain ASCII.
    return QEL::UI::TileIcon(QString::fromUtf8(look.glyph), look.tile);
}

} // namespace QEL::VY7::StudyDesk
