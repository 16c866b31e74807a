/*
 * Chooses, loads and switches the program's language through a language pack and a language list
 * that the caller owns, and sets up the log file. InitLang runs first, since it fills the list
 * that both switches look in. A switch loads the file, records the order that the menu tick is
 * compared with, and refreshes the windows. The switch from the menu also stores the language and
 * tells the other programs; the switch by name does neither.
 */
#include "acquisition/app/CAcqLanguage.h"

#include "foundation/uitoolkit/CUpdateUIManager.h"
#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "studystore/CSystemConfigDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CVY7ProcessComm.h"
#include "suitecommon/CommonModule.h"

namespace QEL::DAq {

using LANGPACK::LangProp;

CAcqLanguage::CAcqLanguage(LANGPACK::CQelLangPack& langPack, LANGPACK::CLangPackHelper& languages)
    : m_langPack(langPack), m_languages(languages) {}

bool CAcqLanguage::StartLog(const std::filesystem::path& logFolder) {
    return Log::CQelLog::Setup(logFolder / Log::CQelLog::FileNameOf(Log::ProgramLog::Acquisition),
                               kLogFileBytes, kLogBackups);
}

const LangProp* CAcqLanguage::ChooseLanguage(const LANGPACK::CLangPackHelper& languages,
                                             std::string_view storedName, int systemLangType) {
    // With a stored name that is not listed and system type 3, the entry of order 3 is taken;
    // without such an entry, the first of the list.
    if (const LangProp* stored = languages.GetLangByName(storedName))
        return stored;
    if (const LangProp* system = languages.GetLangByOrder(systemLangType))
        return system;
    const auto& all = languages.GetAllLang();
    return all.empty() ? nullptr : all.front();
}

bool CAcqLanguage::InitLang(const std::filesystem::path& languageFolder, const std::string& storedName,
                            int systemLangType) {
    m_languages.LoadAllLang(languageFolder);
    const LangProp* lang = ChooseLanguage(m_languages, storedName, systemLangType);
    if (lang == nullptr) {
        QEL_LOG_FATAL("No language file found");
        return false;
    }
    if (m_langPack.LoadFile(lang->m_filePath) == 0)
        return false;
    // Set only after the file has loaded, so a failure leaves the previous order in place.
    m_currentOrder = lang->m_nOrder;
    return true;
}

// Both switches go through here; a file that does not load returns before the order changes or a
// window refreshes.
bool CAcqLanguage::Load(const LangProp& lang) {
    if (m_langPack.LoadFile(lang.m_filePath) == 0)
        return false;
    m_currentOrder = lang.m_nOrder;
    Refresh();
    return true;
}

void CAcqLanguage::Refresh() {
    if (m_refresh)
        m_refresh();
    else
        Util::UI::CUpdateUIManager::GetInstance()->UpdateUI();
}

bool CAcqLanguage::SwitchByName(const std::string& name) {
    const LangProp* lang = m_languages.GetLangByName(name);
    if (lang == nullptr || !Load(*lang)) {
        QEL_LOG_ERROR("%s", "");
        return false;
    }
    return true;
}

bool CAcqLanguage::SwitchFromMenu(int commandId) {
    // The command id carries the order: 10003 gives order 3.
    const LangProp* lang = m_languages.GetLangByOrder(commandId - kFirstMenuId);
    if (lang == nullptr || !Load(*lang)) {
        QEL_LOG_WARN("%s", "");
        return false;
    }
    const std::string name = lang->m_strLanguage;
    // Stays 0 when there is neither a store function nor registered folders, so that case is
    // logged like a failed write.
    int stored = 0;
    if (m_store) {
        stored = m_store(name);
    } else if (const VY7::Common::CAppPath* paths = VY7::Common::GetCommonAppPath()) {
        stored = VY7::DAL::CSystemConfigDao(paths->GetSysDBPath()).SetDefaultLanguage(name);
    }
    if (stored == 0)
        QEL_LOG_WARN("the default language %s was not stored", name.c_str());
    // The others are told even when the store failed.
    if (m_notify) {
        m_notify(name);
    } else {
        using VY7::Common::CVY7ProcessComm;
        CVY7ProcessComm::ChangeAnalysisLanguage(name);
        CVY7ProcessComm::ChangeStudyDeskLanguage(name);
        CVY7ProcessComm::ChangeLauncherLanguage(name);
    }
    return true;
}

bool CAcqLanguage::IsMenuEntryChecked(int commandId) const {
    const LangProp* lang = m_languages.GetLangByOrder(commandId - kFirstMenuId);
    return lang != nullptr && lang->m_nOrder == m_currentOrder;
}

} // namespace QEL::DAq
