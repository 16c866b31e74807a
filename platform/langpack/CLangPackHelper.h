#pragma once
// The list of installed languages: one entry per language file of a folder.
//
// Built once at start-up on one thread and then only read; not guarded for a
// rebuild while another thread reads it.

#include "platform/langpack/LangProp.h"
#include "platform/langpack/langpack_export.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace QEL::LANGPACK {

class LANGPACK_EXPORT CLangPackHelper {
public:
    // Reads the header of every "*.lang" file of `folder` (format in
    // CQelLangPack.h) and replaces the list; returns the number of languages.
    // A file without a name or a valid order number is skipped, as is a file
    // whose name or order number an earlier file (by file name) already has;
    // each skip is logged at WARN. Pointers handed out before become invalid.
    int LoadAllLang(const std::filesystem::path& folder);

    // The languages by ascending order number (the menu order; the first is the
    // last fallback) and their number. The array stays valid until the next
    // `LoadAllLang`; null with `count` 0 when the list is empty.
    const LangProp* const* GetAllLang(int& count) const;
    const std::vector<const LangProp*>& GetAllLang() const { return m_index; }

    // One language, or null when the list has none of that order or name.
    const LangProp* GetLangByOrder(int order) const;
    const LangProp* GetLangByName(std::string_view name) const;

private:
    std::vector<LangProp> m_langs;
    std::vector<const LangProp*> m_index;
};

} // namespace QEL::LANGPACK
