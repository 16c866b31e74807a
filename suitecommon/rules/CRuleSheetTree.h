#pragma once
// Which pages the analysis rule sheet offers for a recorder model, under which
// categories and icons. The characteristic-wave and ST pages are built but not
// placed in the tree.

#include "suitecommon/suitecommon_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::Common::Rules {

enum class RulePage {
    SleepStage,
    Arousal,
    EyeMovement,
    Character,
    Respiration,
    SpO2,
    Snore,
    LegMovement,
    Ecg,
    EcgST,
    BadData,
    TechnicianNotes
};

struct RuleTreePage {
    RulePage page;
    int icon;
};

struct RuleTreeCategory {
    std::string titleKey;
    int icon;
    std::vector<RuleTreePage> pages;
};

class SUITECOMMON_EXPORT CRuleSheetTree {
public:
    static std::vector<RuleTreeCategory> Build(unsigned model);
    // The pages of the tree in order.
    static std::vector<RulePage> Pages(unsigned model);
    // The LangPack key of a page's title ("MODEL_PROPERTY_SHEET_Snore").
    static const char* TitleKey(RulePage page);
    // A short stable name ("SleepStage", "BadData").
    static const char* PageKey(RulePage page);
    static std::vector<RulePage> AllPages();
};

} // namespace QEL::VY7::Common::Rules
