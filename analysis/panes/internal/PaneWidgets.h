#pragma once
// Small pieces the panes' windows share: a language text as a QString, the
// catalogue's COLORREF (0x00BBGGRR) to and from QColor, and a list window's
// message handed to its model.

#include "platform/langpack/CQelLangPack.h"
#include "platform/win32/CIMessageHandler.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <string>

namespace QEL::VY7::Analysis::Panes::Internal {

inline QString Text(const std::string& key) {
    return QString::fromStdString(LANGPACK::Tr(key));
}

inline QColor FromColorRef(std::uint32_t color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

inline std::uint32_t ToColorRef(const QColor& color) {
    return static_cast<std::uint32_t>(color.red()) | static_cast<std::uint32_t>(color.green()) << 8 |
           static_cast<std::uint32_t>(color.blue()) << 16;
}

// The model answers the message; the rows are shown again when it took it.
template <class Model, class ShowRows>
Win32::LRESULT HandleAndShowRows(Model& model, ShowRows showRows, Win32::UINT message, Win32::WPARAM wParam,
                                 Win32::LPARAM lParam) {
    bool handled = false;
    const Win32::LRESULT result = model.Handle(message, wParam, lParam, handled);
    if (handled)
        showRows();
    return result;
}

} // namespace QEL::VY7::Analysis::Panes::Internal
