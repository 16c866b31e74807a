#pragma once
// The ribbon's pictures: the freedesktop theme's icon, or drawn in code where no
// installed theme has it (a rounded tile with a glyph, 32 x 32).

#include <QIcon>

namespace QEL::VY7::StudyDesk {

enum class DeskIconKind { Main, Download, Import, Montage, Login, DataList, Transfer, Language, Style };

QIcon DeskIcon(DeskIconKind kind);

} // namespace QEL::VY7::StudyDesk
