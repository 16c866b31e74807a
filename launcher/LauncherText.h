#pragma once
// The Launcher's texts by language key, from the language object of the
// common module.

#include <QString>

namespace QEL::VY7::Launcher {

QString LauncherText(const char* key);

} // namespace QEL::VY7::Launcher
