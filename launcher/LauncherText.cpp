/*
 * Looks a key up in the common module's language object, else in the current one, and returns the
 * key itself without either.
 */
#include "launcher/LauncherText.h"

#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/CommonModule.h"

#include <string>

namespace QEL::VY7::Launcher {

QString LauncherText(const char* key) {
    auto* lang = QEL::VY7::Common::GetCommonLangPack();
    if (lang == nullptr)
        lang = QEL::LANGPACK::CQelLangPack::Current();
    return QString::fromStdString(lang != nullptr ? (*lang)[key] : std::string(key));
}

} // namespace QEL::VY7::Launcher
