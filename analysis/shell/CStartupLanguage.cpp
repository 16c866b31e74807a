/*
 * InitLang fills the context's language helper from the folder, lets Choose pick one record from
 * that list and loads the record's file into the language pack, so the list has to be loaded
 * before the choice is made.
 */
#include "analysis/shell/CStartupLanguage.h"

#include "analysis/shell/AnalysisContext.h"

#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"

namespace QEL::VY7::Analysis {

using QEL::LANGPACK::CLangPackHelper;
using QEL::LANGPACK::CQelLangPack;
using QEL::LANGPACK::LangProp;

const LangProp* CStartupLanguage::Choose(const CLangPackHelper& languages, std::string_view storedName,
                                         int systemLangType) {
    if (const LangProp* stored = languages.GetLangByName(storedName))
        return stored;
    if (const LangProp* system = languages.GetLangByOrder(systemLangType))
        return system;
    const auto& all = languages.GetAllLang();
    return all.empty() ? nullptr : all.front();
}

int CStartupLanguage::InitLang(AnalysisContext& context, CQelLangPack& langPack,
                               const std::filesystem::path& languageDir, std::string_view storedName,
                               int systemLangType) {
    context.m_langHelper.LoadAllLang(languageDir);
    const LangProp* chosen = Choose(context.m_langHelper, storedName, systemLangType);
    if (chosen == nullptr) {
        QEL_LOG_FATAL("No language file found");
        return 0;
    }
    if (!langPack.LoadFile(chosen->m_filePath))
        return 0;
    // Written only once the pack has loaded, so after a failed load the context keeps its earlier
    // order and name, although m_langHelper has already been through LoadAllLang.
    context.m_nLanguageOrder = chosen->m_nOrder;
    context.m_strLanguage = chosen->m_strLanguage;
    return 1;
}

} // namespace QEL::VY7::Analysis
