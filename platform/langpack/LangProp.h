#pragma once
// One installed language, as read from the header of its language file.

#include <filesystem>
#include <string>

namespace QEL::LANGPACK {

struct LangProp {
    // Order in the language menu, and also the language type code that
    // `CQelLangPack::GetSystemDefaultLangType` yields (see CQelLangPack.h).
    int m_nOrder = 0;
    // Name under which the choice is stored and sent to the other programs.
    std::string m_strLanguage;
    // Entry of the language menu, in the language itself.
    std::string m_strDisplay;
    // The language file, handed to `CQelLangPack::LoadFile`.
    std::filesystem::path m_filePath;
};

} // namespace QEL::LANGPACK
