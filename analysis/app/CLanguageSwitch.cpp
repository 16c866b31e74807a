/*
 * Changes the language in a fixed order: find the list entry, load its file, and only then touch
 * the shared context and the windows. A failure at either of the first two steps returns false
 * with the context unchanged. A menu choice is also stored and sent on, while a received change
 * ends here and is not sent round again.
 */
#include "analysis/app/CLanguageSwitch.h"

#include "analysis/shell/AnalysisContext.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/langpack/LangProp.h"
#include "platform/log/CQelLog.h"

namespace QEL::VY7::Analysis::App {

namespace {
constexpr unsigned long kChangeLanguage = 2;
}

CLanguageSwitch::CLanguageSwitch(AnalysisContext& context, LANGPACK::CQelLangPack& langPack,
                                 CILanguageOutlets& outlets)
    : m_context(context), m_langPack(langPack), m_outlets(outlets) {}

bool CLanguageSwitch::ChooseFromMenu(int order) {
    const LANGPACK::LangProp* language = m_context.m_langHelper.GetLangByOrder(order);
    if (language == nullptr) {
        QEL_LOG_WARN("no language of order %d", order);
        return false;
    }
    if (!m_langPack.LoadFile(language->m_filePath)) {
        QEL_LOG_WARN("the language file of %s does not load", language->m_strLanguage.c_str());
        return false;
    }
    // Set before RefreshWindows, so that a window reading the order while it refreshes, as the
    // menu's check mark does, finds the new one.
    m_context.m_nLanguageOrder = order;
    m_outlets.RefreshWindows();
    m_outlets.StoreDefault(language->m_strLanguage);
    m_context.m_strLanguage = language->m_strLanguage;
    m_outlets.SendToOtherPrograms(language->m_strLanguage);
    return true;
}

bool CLanguageSwitch::Receive(unsigned long code, const std::string& name) {
    if (code != kChangeLanguage)
        return false;
    const LANGPACK::LangProp* language = m_context.m_langHelper.GetLangByName(name);
    if (language == nullptr) {
        QEL_LOG_ERROR("a received language is not in the language list");
        return false;
    }
    if (!m_langPack.LoadFile(language->m_filePath)) {
        QEL_LOG_ERROR("the language file of %s does not load", language->m_strLanguage.c_str());
        return false;
    }
    // Only the name came with the message, so the order is taken from the list entry.
    m_context.m_nLanguageOrder = language->m_nOrder;
    m_outlets.RefreshWindows();
    m_context.m_strLanguage = language->m_strLanguage;
    return true;
}

} // namespace QEL::VY7::Analysis::App
