#pragma once
// The acquisition's language and log: the language chosen at start-up, the
// switch by name that another program of the suite asks for, the switch from
// the language menu (stored as the suite's default and passed on to the other
// programs), and the program's rolling log file.

#include "acquisition/app/acquisitionapp_export.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace QEL::LANGPACK {
class CQelLangPack;
class CLangPackHelper;
struct LangProp;
} // namespace QEL::LANGPACK

namespace QEL::DAq {

class ACQUISITIONAPP_EXPORT CAcqLanguage {
public:
    static constexpr std::size_t kLogFileBytes = 2097152;
    static constexpr int kLogBackups = 10;
    static constexpr int kFirstMenuId = 10000;
    static constexpr int kLastMenuId = 10100;

    // Stores the default language (1 when written).
    using StoreDefault = std::function<int(const std::string& name)>;
    // Passes a chosen language on to the other programs.
    using Notify = std::function<void(const std::string& name)>;

    CAcqLanguage(LANGPACK::CQelLangPack& langPack, LANGPACK::CLangPackHelper& languages);

    // "Acquisition.log" in the log folder, 2,097,152 bytes per file, 10 backups.
    static bool StartLog(const std::filesystem::path& logFolder);

    // The stored name, else the system's language type, else the first
    // language; null for an empty list.
    static const LANGPACK::LangProp* ChooseLanguage(const LANGPACK::CLangPackHelper& languages,
                                                    std::string_view storedName, int systemLangType);

    // Reads the languages of the folder, picks one and loads it; false (FATAL
    // "No language file found" for an empty list) when none loads.
    bool InitLang(const std::filesystem::path& languageFolder, const std::string& storedName,
                  int systemLangType);

    // Code 2 of another program: a listed language is loaded and every window
    // refreshed; neither stored nor passed on. False (an empty ERROR entry)
    // for an unlisted name or an unreadable file: nothing changes.
    bool SwitchByName(const std::string& name);
    // The language menu (command id 10000 + order): load, refresh, store as
    // the default and tell the other programs. False (an empty WARN entry)
    // when the order is not listed or the file does not load.
    bool SwitchFromMenu(int commandId);
    // The menu entry's tick: its language is the current one.
    bool IsMenuEntryChecked(int commandId) const;

    int GetCurrentOrder() const { return m_currentOrder; }
    LANGPACK::CQelLangPack& LangPack() { return m_langPack; }
    const LANGPACK::CLangPackHelper& Languages() const { return m_languages; }

    // Where the menu's choice goes; the defaults store it in the system
    // database of the registered folders and send it with CVY7ProcessComm.
    void SetStoreDefault(StoreDefault store) { m_store = std::move(store); }
    void SetNotify(Notify notify) { m_notify = std::move(notify); }
    // What a switch refreshes; by default every registered window (CUpdateUIManager).
    // The main window sets its own (e.g. the help tab active after the refresh).
    void SetRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }
    bool HasRefresh() const { return static_cast<bool>(m_refresh); }

private:
    bool Load(const LANGPACK::LangProp& lang);
    void Refresh();

    LANGPACK::CQelLangPack& m_langPack;
    LANGPACK::CLangPackHelper& m_languages;
    int m_currentOrder = 0;
    StoreDefault m_store;
    Notify m_notify;
    std::function<void()> m_refresh;
};

} // namespace QEL::DAq
