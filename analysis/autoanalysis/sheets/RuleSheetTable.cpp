/*
 * Answers lookups about the rule sheets from fixed tables: a command id leads to the sheet's spec,
 * short name, title key and list of pages. The title and the pages can also depend on the model
 * string. The id is the key that ties RuleSheets, kNames, SheetTitleKey and SheetPages together,
 * so a new sheet needs an entry in all four. An unknown id or name gives an empty value, null or
 * 0.
 */
#include "analysis/autoanalysis/sheets/RuleSheetTable.h"

#include <initializer_list>

namespace QEL::VY7::Analysis::Auto::Sheets {

namespace {

constexpr const char* kDisplay = "DisplaySetting";
constexpr const char* kChannel = "ANALYSIS_IDD_CHANNEL_ALLOCATE";
constexpr const char* kRule = "PublicText_AnalysisRule";

// Compares whole strings and case, so a model that merely begins with a listed name does not
// match; each variant has to be listed by itself.
bool IsOneOf(const std::string& model, std::initializer_list<const char*> models) {
    for (const char* m : models)
        if (model == m)
            return true;
    return false;
}

struct Named {
    int commandId;
    const char* name;
};

// Read in both directions, by SheetName and SheetCommandOf, so ids and names must both stay
// unique; the first match wins.
constexpr Named kNames[] = {{32864, "sleep"},   {32908, "arousal"}, {32909, "eye"}, {32910, "respiration"},
                            {32911, "snore"},   {32912, "spo2"},    {32913, "leg"}, {32914, "ecg"},
                            {32915, "baddata"}, {32916, "kcomplex"}};

} // namespace

const std::vector<SheetSpec>& RuleSheets() {
    // Built once on the first call and never changed, so the reference returned here and the
    // pointers from FindRuleSheet stay valid while the program runs.
    static const std::vector<SheetSpec> sheets = {
        {32864, "CSleepStagePropertySheet", "", 4, true},
        {32908, "CArousalPropertySheet", "AROUSAL_EVENT_SUBTYPE_", 2, false},
        {32909, "CEyeMovePropertySheet", "EYE_MOVEMENT_EVENT_SUBTYPE_", 4, false},
        {32910, "CRespirationPropertySheet", "RESPIRATION_EVENT_SUBTYPE_", 4, true},
        {32911, "CSnorePropertySheet", "SNORE_EVENT_SUBTYPE_", 4, false},
        {32912, "CSPO2PropertySheet", "SPO2_EVENT_SUBTYPE_", 4, false},
        {32913, "CLegMovementPropertySheet", "LEG_MOVEMENT_EVENT_SUBTYPE_", 4, false},
        {32914, "CECGPropertySheet", "ECG_EVENT_SUBTYPE_", 4, false},
        {32915, "CBadDataPropertySheet", "BADDATA_EVENT_SUBTYPE_", 4, false},
        {32916, "CCharacteristicWavePropertySheet", "", 2, false},
    };
    return sheets;
}

const SheetSpec* FindRuleSheet(int commandId) {
    for (const SheetSpec& sheet : RuleSheets())
        if (sheet.commandId == commandId)
            return &sheet;
    return nullptr;
}

std::string SheetName(int commandId) {
    for (const Named& named : kNames)
        if (named.commandId == commandId)
            return named.name;
    return {};
}

// 0 stands for an unknown name, which works because no sheet uses 0 as its id. The match is exact,
// including case.
int SheetCommandOf(const std::string& name) {
    for (const Named& named : kNames)
        if (name == named.name)
            return named.commandId;
    return 0;
}

std::string SheetTitleKey(int commandId, const std::string& model) {
    switch (commandId) {
        case 32864:
            // The two models tested here are the same two for which SheetPages adds the sleep
            // stage channel page; keep both lists in step.
            return IsOneOf(model, {"J8 Pro", "J8 Elite"}) ? "MODEL_PROPERTY_SHEET_SleepStage"
                                                          : "MODEL_PROPERTY_SHEET_SleepWeek";
        case 32908:
            return "MODEL_PROPERTY_SHEET_Arousal";
        case 32909:
            return "MODEL_PROPERTY_SHEET_EyeMovement";
        case 32910:
            return "MODEL_PROPERTY_SHEET_Respiration";
        case 32911:
            return "MODEL_PROPERTY_SHEET_Snore";
        case 32912:
            return "MODEL_PROPERTY_SHEET_SpO2";
        case 32913:
            return "MODEL_PROPERTY_SHEET_LegMovement";
        case 32914:
            return "MODEL_PROPERTY_SHEET_ECG";
        case 32915:
            return "MODEL_PROPERTY_SHEET_BadData";
        case 32916:
            return "MODEL_PROPERTY_SHEET_JudgeK";
        default:
            return {};
    }
}

// The order of the vector is the order of the pages, and in each sheet a display page comes first.
// An unknown id returns an empty vector.
std::vector<PageSpec> SheetPages(int commandId, const std::string& model) {
    // The number is the event type the display page is for; pages of other kinds carry 0 there.
    auto display = [](int type) { return PageSpec{PageKind::EventDisplay, type, kDisplay}; };
    std::vector<PageSpec> pages;
    switch (commandId) {
        case 32864:
            pages = {{PageKind::SleepStageDisplay, 0, kDisplay},
                     {PageKind::AnalysisRange, 0, "PublicText_PARAMETER_AnalysisRule"}};
            if (IsOneOf(model, {"J8 Pro", "J8 Elite"}))
                pages.push_back({PageKind::SleepStageChannel, 0, kChannel});
            break;
        case 32908:
            pages = {display(3), {PageKind::ArousalChannel, 0, kChannel}};
            break;
        case 32909:
            pages = {display(11)};
            break;
        case 32910:
            pages = {display(5), {PageKind::RespirationParameter, 0, kRule}};
            if (IsOneOf(model, {"J8 Pro", "J8 Elite", "J8 Plus", "J8", "RQ-600B", "RQ-1000C"}))
                pages.push_back({PageKind::RespirationChannel, 0, kChannel});
            break;
        case 32911:
            pages = {display(6), {PageKind::SnoreParameter, 0, kRule}, {PageKind::SnoreChannel, 0, kChannel}};
            break;
        case 32912:
            pages = {display(4), {PageKind::SpO2Rule, 0, kRule}};
            break;
        case 32913:
            pages = {display(8), {PageKind::LegParameter, 0, kRule}};
            break;
        case 32914:
            pages = {display(7)};
            // The parameter page has to go in before the channel page, hence the separate
            // push_back calls. A listed model gets four pages: display, parameter, channel, ST
            // rule; any other gets three.
            if (IsOneOf(model, {"J8 Pro", "J8 Elite", "J8 Plus"}))
                pages.push_back({PageKind::EcgParameter, 0, kRule});
            pages.push_back({PageKind::EcgChannel, 0, kChannel});
            pages.push_back({PageKind::STRule, 0, "AnalysisRuleSTSetting"});
            break;
        case 32915:
            pages = {display(1), {PageKind::BadDataRule, 0, kRule}};
            break;
        case 32916:
            pages = {{PageKind::CharacteristicWaveDisplay, 0, kDisplay},
                     {PageKind::CharacteristicWaveChannel, 0, kChannel}};
            break;
        default:
            break;
    }
    return pages;
}

// These three kinds are the ones SheetPages gives the kDisplay caption; a new display kind must be
// added here as well.
bool IsDisplayPage(PageKind kind) {
    return kind == PageKind::EventDisplay || kind == PageKind::SleepStageDisplay ||
           kind == PageKind::CharacteristicWaveDisplay;
}

} // namespace QEL::VY7::Analysis::Auto::Sheets
