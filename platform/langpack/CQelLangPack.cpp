/*
 * Holds one language's texts in memory, answers look-ups by key, and maps locale names to language
 * type codes. A load parses the file into a local map and then swaps it in under an exclusive
 * lock; look-ups hold the shared lock, so they find either the old map or the new one. A key that
 * is not found goes through a second mutex and a set of reported keys, which a successful load
 * empties. The free translation function reaches the program's object through an atomic pointer,
 * which that object's destructor resets.
 */
#include "platform/langpack/CQelLangPack.h"

#include "platform/langpack/internal/CLangFile.h"
#include "platform/log/CQelLog.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

namespace QEL::LANGPACK {
namespace {

std::atomic<CQelLangPack*> g_current{nullptr};

struct LocaleType {
    std::string_view language;
    std::string_view territory; // empty: any territory
    int type;
};

// Territory-specific rows come before the language's general row.
constexpr LocaleType kLocaleTypes[] = {
    {"en", "", 1},  {"zh", "TW", 3}, {"zh", "HK", 3}, {"zh", "MO", 3}, {"zh", "", 2},  {"de", "", 4},
    {"fr", "", 5},  {"es", "", 6},   {"it", "", 7},   {"pt", "", 8},   {"ru", "", 9},  {"ja", "", 10},
    {"ko", "", 11}, {"tr", "", 12},  {"pl", "", 13},  {"nl", "", 14},  {"cs", "", 15}, {"ar", "", 16},
};

constexpr int kEnglishType = 1;

} // namespace

// `textsMutex` guards `texts` and `fileName`, `warnedMutex` guards `warned`. The two are not held
// together, so there is no lock order to keep.
struct CQelLangPack::Impl {
    mutable std::shared_mutex textsMutex;
    CLangFile::TextMap texts;
    std::string fileName;

    // Keys already reported missing for the loaded language.
    mutable std::mutex warnedMutex;
    mutable std::unordered_set<std::string> warned;
};

CQelLangPack::CQelLangPack() : m_impl(std::make_unique<Impl>()) {}

CQelLangPack::~CQelLangPack() {
    // The exchange needs a variable to compare with. It resets the pointer only while it still
    // names this object, so destroying another instance leaves the current one set.
    CQelLangPack* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

std::string CQelLangPack::operator[](std::string_view key) const {
    std::string fileName;
    {
        std::shared_lock lock(m_impl->textsMutex);
        auto it = m_impl->texts.find(key);
        if (it != m_impl->texts.end())
            return it->second;
        // Copied under the lock, since the warning is written after it is released and a load may
        // replace the name by then.
        fileName = m_impl->fileName;
    }
    std::string missing(key);
    bool first = false;
    {
        std::lock_guard lock(m_impl->warnedMutex);
        first = m_impl->warned.insert(missing).second;
    }
    if (first)
        QEL_LOG_WARN("no text for key \"%s\" in language file \"%s\"", missing.c_str(),
                     fileName.empty() ? "(none loaded)" : fileName.c_str());
    return missing;
}

bool CQelLangPack::HasText(std::string_view key) const {
    std::shared_lock lock(m_impl->textsMutex);
    auto it = m_impl->texts.find(key);
    // A key with an empty value counts as found in `operator[]`, which returns the empty text
    // without a log, but not here.
    return it != m_impl->texts.end() && !it->second.empty();
}

int CQelLangPack::GetTextCount() const {
    std::shared_lock lock(m_impl->textsMutex);
    return static_cast<int>(m_impl->texts.size());
}

int CQelLangPack::LoadFile(const std::filesystem::path& path) {
    try {
        CLangFile file;
        if (!file.Read(path, CLangFile::Extent::Whole))
            return 0;
        CLangFile::TextMap texts = file.TakeTexts();
        // The empty key is the message box caption; a file without one keeps
        // the empty key missing so that the gap is reported.
        const std::string caption = file.Header("caption");
        if (!caption.empty())
            texts[std::string()] = caption;
        {
            std::unique_lock lock(m_impl->textsMutex);
            // The old texts move into the local map, which is destroyed after the lock is
            // released, so readers do not wait for it to be freed.
            m_impl->texts.swap(texts);
            m_impl->fileName = path.filename().string();
        }
        std::lock_guard lock(m_impl->warnedMutex);
        m_impl->warned.clear();
        return 1;
    } catch (const std::exception& e) {
        QEL_LOG_ERROR("loading language file %s failed: %s", path.string().c_str(), e.what());
        return 0;
    }
}

int CQelLangPack::LangTypeOfLocale(std::string_view locale) {
    // language[_TERRITORY][.codeset][@modifier]
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX")
        return kEnglishType;
    const std::size_t sep = locale.find_first_of("_-");
    std::string language(locale.substr(0, sep));
    std::string territory(sep == std::string_view::npos ? std::string_view() : locale.substr(sep + 1));
    for (char& c : language)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : territory)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (language.empty())
        return 0;
    // The first match wins: "zh_TW" stops at its own row with 3, while "zh_CN" passes the three
    // territory rows and gets 2 from the general one.
    for (const LocaleType& row : kLocaleTypes) {
        if (row.language == language && (row.territory.empty() || row.territory == territory))
            return row.type;
    }
    return 0;
}

int CQelLangPack::GetSystemDefaultLangType() {
    // The POSIX order of precedence for message texts.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset, but a set one decides even when its language has no
        // code, giving 0.
        if (value && *value)
            return LangTypeOfLocale(value);
    }
    return kEnglishType;
}

CQelLangPack* CQelLangPack::Current() {
    return g_current.load();
}

void CQelLangPack::SetCurrent(CQelLangPack* langPack) {
    g_current.store(langPack);
}

std::string Tr(std::string_view key) {
    const CQelLangPack* langPack = CQelLangPack::Current();
    return langPack ? (*langPack)[key] : std::string(key);
}

} // namespace QEL::LANGPACK
