#pragma once
// The language the review program starts in: the stored name, else the
// system's language, else the first language of the language folder; an
// empty folder is a failure that ends the start-up.

#include "analysis/shell/analysisshell_export.h"

#include <filesystem>
#include <string_view>

namespace QEL::LANGPACK {
class CQelLangPack;
class CLangPackHelper;
struct LangProp;
} // namespace QEL::LANGPACK

namespace QEL::VY7::Analysis {

struct AnalysisContext;

class ANALYSISSHELL_EXPORT CStartupLanguage {
public:
    // The chosen language of the helper's list, or null when the list is empty.
    // `systemLangType` is the order number of the system's language
    // (CQelLangPack::GetSystemDefaultLangType).
    static const QEL::LANGPACK::LangProp* Choose(const QEL::LANGPACK::CLangPackHelper& languages,
                                                 std::string_view storedName, int systemLangType);

    // Lists the languages of `languageDir` into the context's m_langHelper,
    // chooses one, loads it into `langPack` and stores its order and name in
    // the context. 0 when the folder holds no language (logged at FATAL "No
    // language file found") or the file does not load (no log entry).
    static int InitLang(AnalysisContext& context, QEL::LANGPACK::CQelLangPack& langPack,
                        const std::filesystem::path& languageDir, std::string_view storedName,
                        int systemLangType);
};

} // namespace QEL::VY7::Analysis
