/*
 * Tr calls GetCommonLangPack on every lookup, so each text comes from whatever that returns at the
 * moment.
 */
#include "suitecommon/dialogs/internal/CommonText.h"

#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/CommonModule.h"

namespace QEL::VY7::Common {

std::string Tr(std::string_view key) {
    if (LANGPACK::CQelLangPack* lang = GetCommonLangPack())
        return (*lang)[key];
    return LANGPACK::Tr(key);
}

QString QTr(std::string_view key) {
    return QString::fromStdString(Tr(key));
}

} // namespace QEL::VY7::Common
