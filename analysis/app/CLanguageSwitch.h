#pragma once
// The review program's language switch: a choice from its own menu (loaded,
// re-applied, stored and passed on to the other programs) and a change
// received from another program (loaded and re-applied only). A name the
// language list does not hold changes nothing.

#include "analysis/app/analysisapp_export.h"

#include <functional>
#include <string>

namespace QEL::LANGPACK {
class CQelLangPack;
}

namespace QEL::VY7::Analysis {
struct AnalysisContext;
}

namespace QEL::VY7::Analysis::App {

// Where a menu choice goes besides the texts: the system database and the
// other programs (the real ones in the program, fakes in tests).
class CILanguageOutlets {
public:
    virtual ~CILanguageOutlets() = default;
    virtual void StoreDefault(const std::string& name) = 0;
    virtual void SendToOtherPrograms(const std::string& name) = 0;
    // Every window re-applies its texts.
    virtual void RefreshWindows() = 0;
};

class ANALYSISAPP_EXPORT CLanguageSwitch {
public:
    CLanguageSwitch(AnalysisContext& context, LANGPACK::CQelLangPack& langPack, CILanguageOutlets& outlets);

    // The menu's command 10000 + order. False (logged at WARN) when the
    // order is unknown or the file does not load; nothing changes then.
    bool ChooseFromMenu(int order);

    // The inter-program message: `code` 2 with the language name. Every
    // other code, an unknown name or a file that does not load changes
    // nothing (the last two logged at ERROR).
    bool Receive(unsigned long code, const std::string& name);

private:
    AnalysisContext& m_context;
    LANGPACK::CQelLangPack& m_langPack;
    CILanguageOutlets& m_outlets;
};

} // namespace QEL::VY7::Analysis::App
