/*
 * Decides from the recorder model which rule pages are offered, and maps each page to its title
 * key and its short name. Build is the single place where the model matters; Pages flattens its
 * result, so the list and the tree cannot disagree. The two key lookups and AllPages ignore the
 * model and also cover the pages that Build leaves out. All methods are static and keep no state.
 */
#include "suitecommon/rules/CRuleSheetTree.h"

#include "foundation/devicemodels/DeviceModels.h"

namespace QEL::VY7::Common::Rules {

std::vector<RuleTreeCategory> CRuleSheetTree::Build(unsigned model) {
    // Two nested levels: full adds arousal, eye movement and leg movement, and it implies ecg,
    // which adds only the ECG category. A full model gets six categories with ten pages, a J8 Plus
    // five with seven, and any other model four with six.
    const bool full = IsVY7J8Elite(model) || IsVY7J8Pro(model);
    const bool ecg = full || IsVY7J8Plus(model);
    std::vector<RuleTreeCategory> tree;
    RuleTreeCategory sleep{"ANALYSIS_Ribbon_Category2_SleepAnalysis", 0, {{RulePage::SleepStage, 0}}};
    if (full) {
        sleep.pages.push_back({RulePage::Arousal, 3});
        sleep.pages.push_back({RulePage::EyeMovement, 1});
    }
    // The category is copied into the tree here, so its optional pages have to be appended before
    // this step.
    tree.push_back(sleep);
    tree.push_back({"ANALYSIS_Ribbon_Category2_RespAnalysis",
                    2,
                    {{RulePage::Respiration, 2}, {RulePage::SpO2, 1}, {RulePage::Snore, 4}}});
    if (full)
        tree.push_back({"ANALYSIS_Ribbon_Category2_PLM", 5, {{RulePage::LegMovement, 5}}});
    if (ecg)
        tree.push_back({"DOCKPANEL_EVENT_CKCB_ECGEvent", 6, {{RulePage::Ecg, 6}}});
    // Category and page icons are set separately and may differ, as here with 7 and 3.
    tree.push_back({"ANALYSIS_Ribbon_Category2_BadData", 7, {{RulePage::BadData, 3}}});
    tree.push_back({"ANALYSIS_Ribbon_Category2_SingleEffective", 6, {{RulePage::TechnicianNotes, 6}}});
    return tree;
}

std::vector<RulePage> CRuleSheetTree::Pages(unsigned model) {
    std::vector<RulePage> pages;
    // Keeps the tree's order, category by category, so a position in this list follows the order
    // in which the tree shows its pages.
    for (const auto& category : Build(model))
        for (const auto& page : category.pages)
            pages.push_back(page.page);
    return pages;
}

const char* CRuleSheetTree::TitleKey(RulePage page) {
    // Without a default label a compiler can warn when a new enumerator has no case; a value
    // outside the enumeration falls through to the empty string, never to null.
    switch (page) {
        case RulePage::SleepStage:
            return "MODEL_PROPERTY_SHEET_SleepStage";
        case RulePage::Arousal:
            return "MODEL_PROPERTY_SHEET_Arousal";
        case RulePage::EyeMovement:
            return "MODEL_PROPERTY_SHEET_EyeMovement";
        case RulePage::Character:
            return "MODEL_PROPERTY_SHEET_JudgeK";
        case RulePage::Respiration:
            return "MODEL_PROPERTY_SHEET_Respiration";
        case RulePage::SpO2:
            return "MODEL_PROPERTY_SHEET_SpO2";
        case RulePage::Snore:
            return "MODEL_PROPERTY_SHEET_Snore";
        case RulePage::LegMovement:
            return "MODEL_PROPERTY_SHEET_LegMovement";
        case RulePage::Ecg:
            return "MODEL_PROPERTY_SHEET_ECG";
        case RulePage::EcgST:
            return "AnalysisRuleSTSetting";
        case RulePage::BadData:
            return "MODEL_PROPERTY_SHEET_BadData";
        case RulePage::TechnicianNotes:
            return "ANALYSIS_Dlg_IDD_TECHNICIAN_MARKER_USER_MARKER";
    }
    return "";
}

// These names are not always the enumerator's spelling: Character gives "CharacteristicWave" and
// Ecg gives "EcgEvent". Nor can a title key be derived from them, so a new page needs an entry in
// both switches.
const char* CRuleSheetTree::PageKey(RulePage page) {
    switch (page) {
        case RulePage::SleepStage:
            return "SleepStage";
        case RulePage::Arousal:
            return "Arousal";
        case RulePage::EyeMovement:
            return "EyeMovement";
        case RulePage::Character:
            return "CharacteristicWave";
        case RulePage::Respiration:
            return "Respiration";
        case RulePage::SpO2:
            return "SpO2";
        case RulePage::Snore:
            return "Snore";
        case RulePage::LegMovement:
            return "LegMovement";
        case RulePage::Ecg:
            return "EcgEvent";
        case RulePage::EcgST:
            return "EcgST";
        case RulePage::BadData:
            return "BadData";
        case RulePage::TechnicianNotes:
            return "TechnicianNotes";
    }
    return "";
}

// Written out by hand in enumerator order, so a new RulePage value has to be added here as well.
std::vector<RulePage> CRuleSheetTree::AllPages() {
    return {RulePage::SleepStage,  RulePage::Arousal, RulePage::EyeMovement, RulePage::Character,
            RulePage::Respiration, RulePage::SpO2,    RulePage::Snore,       RulePage::LegMovement,
            RulePage::Ecg,         RulePage::EcgST,   RulePage::BadData,     RulePage::TechnicianNotes};
}

} // namespace QEL::VY7::Common::Rules
