/*
 * Builds the list of available languages from the headers of the .lang files in a folder and
 * answers lookups on it. LoadAllLang gathers and sorts the paths, keeps the entries with a usable
 * name and order number, sorts them by that number and then points an index at them. The getters
 * read only the index, so they find nothing until a load has succeeded.
 */
#include "platform/langpack/CLangPackHelper.h"

#include "platform/langpack/internal/CLangFile.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace QEL::LANGPACK {
namespace {

// The number must fill the whole text: "12" passes, while "12x", an empty text, "0" and a value
// too large for int all fail.
bool ParseOrder(const std::string& text, int& order) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, order);
    return ec == std::errc() && ptr == end && order >= 1;
}

} // namespace

int CLangPackHelper::LoadAllLang(const std::filesystem::path& folder) {
    // Destroys the entries, so pointers handed out by the getters before a reload must not be used
    // after it.
    m_langs.clear();
    m_index.clear();
    try {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() == ".lang" && it->is_regular_file(ec))
                files.push_back(it->path());
        }
        // A listing that breaks off is only logged; paths gathered up to then are still loaded. A
        // missing folder ends with a result of 0.
        if (ec)
            QEL_LOG_WARN("cannot list the language folder %s: %s", folder.string().c_str(),
                         ec.message().c_str());
        // Directory order is arbitrary; sorting makes "the earlier file wins" repeatable.
        std::sort(files.begin(), files.end());

        for (const auto& path : files) {
            CLangFile file;
            if (!file.Read(path, CLangFile::Extent::HeaderOnly))
                continue;
            LangProp lang;
            lang.m_strLanguage = file.Header("name");
            lang.m_strDisplay = file.Header("display");
            lang.m_filePath = path;
            if (lang.m_strLanguage.empty() || !ParseOrder(file.Header("order"), lang.m_nOrder)) {
                QEL_LOG_WARN("language file %s skipped: it needs @name and an @order of 1 or more",
                             path.string().c_str());
                continue;
            }
            if (lang.m_strDisplay.empty())
                lang.m_strDisplay = lang.m_strLanguage;
            // Keeps names and order numbers unique, so each lookup has at most one answer and the
            // sort below meets no ties.
            auto clash = std::find_if(m_langs.begin(), m_langs.end(), [&](const LangProp& other) {
                return other.m_nOrder == lang.m_nOrder || other.m_strLanguage == lang.m_strLanguage;
            });
            if (clash != m_langs.end()) {
                QEL_LOG_WARN("language file %s skipped: %s already has its name or order number",
                             path.string().c_str(), clash->m_filePath.filename().string().c_str());
                continue;
            }
            m_langs.push_back(std::move(lang));
        }
        std::sort(m_langs.begin(), m_langs.end(),
                  [](const LangProp& a, const LangProp& b) { return a.m_nOrder < b.m_nOrder; });
        // The pointers are taken only now because both the appending and the sorting above move
        // entries around.
        for (const LangProp& lang : m_langs)
            m_index.push_back(&lang);
    } catch (const std::exception& e) {
        QEL_LOG_ERROR("reading the language folder %s failed: %s", folder.string().c_str(), e.what());
        // Both lists are emptied together, since the index points into m_langs; callers see no
        // languages rather than half a list.
        m_langs.clear();
        m_index.clear();
    }
    return static_cast<int>(m_langs.size());
}

// The array runs by ascending order number and stays owned by this object. With no languages the
// result is null and count is 0.
const LangProp* const* CLangPackHelper::GetAllLang(int& count) const {
    count = static_cast<int>(m_index.size());
    return m_index.empty() ? nullptr : m_index.data();
}

// Looks for the number itself, not a position: with orders 1 and 3 loaded, asking for 2 returns
// null.
const LangProp* CLangPackHelper::GetLangByOrder(int order) const {
    for (const LangProp* lang : m_index) {
        if (lang->m_nOrder == order)
            return lang;
    }
    return nullptr;
}

const LangProp* CLangPackHelper::GetLangByName(std::string_view name) const {
    for (const LangProp* lang : m_index) {
        if (lang->m_strLanguage == name)
            return lang;
    }
    return nullptr;
}

} // namespace QEL::LANGPACK
