#pragma once
// Dialog units of the editor's window layouts (font of 8 points: a unit is a
// quarter of the average character width, an eighth of its height) turned
// into pixels.

#include <QRect>

namespace QEL::VY7::Montage {

inline int DluX(int units) {
    return units * 3 / 2;
}

inline int DluY(int units) {
    return units * 13 / 8;
}

inline QRect DluRect(int x, int y, int width, int height) {
    return {DluX(x), DluY(y), DluX(width), DluY(height)};
}

} // namespace QEL::VY7::Montage
