/*
 * Builds the study ribbon as nested values: categories hold panels, panels hold items, and the
 * model name decides which parts are present. StudyRibbon calls one builder per category, and the
 * builders share the Item, Button, Check and Edit helpers and the two model group tests. Parts a
 * model lacks are left out, so a lookup with FindItem or FindPanel gives null for them. Nothing is
 * kept between calls; the same model name gives an equal ribbon each time.
 */
#include "analysis/app/RibbonLayout.h"

#include <algorithm>
#include <cctype>

namespace QEL::VY7::Analysis::App {

namespace {

// The size test comes first because std::equal reads as many characters from `b` as `a` has. The
// casts keep negative char values away from std::tolower, for which they are undefined.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Compares the whole name with regard to case, so "j8 pro" does not match "J8 Pro".
bool IsOneOf(const std::string& model, std::initializer_list<const char*> models) {
    return std::any_of(models.begin(), models.end(), [&](const char* m) { return model == m; });
}

// The values follow the member order of RibbonItemSpec: id, kind, caption key, width, spin limits,
// text. A member added in the middle of the struct would shift them here and in Edit.
RibbonItemSpec Item(UINT id, RibbonItemKind kind, const char* key) {
    return {id, kind, key, 0, 0, 0, ""};
}
RibbonItemSpec Button(UINT id, const char* key) {
    return Item(id, RibbonItemKind::Button, key);
}
RibbonItemSpec Check(UINT id, const char* key) {
    return Item(id, RibbonItemKind::CheckBox, key);
}
// The only helper that fills in width, spin limits and first text; the first text stays empty
// unless it is given.
RibbonItemSpec Edit(UINT id, const char* key, int width, int low, int high, const char* text = "") {
    return {id, RibbonItemKind::Edit, key, width, low, high, text};
}

// Panels appear in the order they are appended. Their tags are fixed numbers, not positions, so a
// panel left out for one model does not renumber those after it: without the tools panel, tag 7 is
// followed by 9.
RibbonCategorySpec AnalysisCategory(const std::string& model) {
    const bool full = IsFullMontageModel(model);
    const bool sleepWake = IsSleepWakeModel(model);
    RibbonCategorySpec category{TAG_ANALYSIS, "ANALYSIS_Ribbon_Category1_AutoAnalysis", {}};
    // The two branches use different panel tags, 3 for the sleep stages and 2 for sleep and wake,
    // so FindPanel with either tag tells which set was built. A model in neither group takes the
    // first branch, since only membership of the sleep/wake group is tested.
    if (!sleepWake) {
        category.panels.push_back({3,
                                   "ANALYSIS_Ribbon_Category1_SleepStage",
                                   {Button(32866, ""), Button(32867, ""), Button(32868, ""),
                                    Button(32869, ""), Button(32870, ""), Button(ID_STAGE_UNSCORED, "")}});
    } else {
        category.panels.push_back(
            {2,
             "ANALYSIS_Ribbon_Category1_SleepWeek",
             {Button(32866, ""), Button(ID_STAGE_SLEEP, ""), Button(ID_STAGE_UNSCORED, "")}});
    }
    category.panels.push_back(
        {4,
         "ANALYSIS_Ribbon_Category1_Jump",
         {Button(ID_FIRST_SCREEN, "ANALYSIS_Ribbon_Category1_FirstScreen"),
          Button(ID_PREVIOUS_SCREEN, "ANALYSIS_Ribbon_Category1_PreviousScreen"),
          Edit(ID_EPOCH_EDIT, "ANALYSIS_Ribbon_Category1_ArbitraryFrame", 65, 1, 2880, "1"),
          Button(ID_NEXT_SCREEN, "ANALYSIS_Ribbon_Category1_NextScreen"),
          Button(ID_LAST_SCREEN, "ANALYSIS_Ribbon_Category1_LastScreen")}});
    // The clock hour may spin down to -1, while the offset hour below stops at 0. The upper limits
    // 24 and 60 lie one past the last hour, minute or second a clock shows.
    category.panels.push_back({5,
                               "ANALYSIS_Ribbon_Category1_CurrentTime",
                               {Edit(ID_CURRENT_HOUR, "ANALYSIS_Ribbon_Category1_Hour", 50, -1, 24),
                                Edit(ID_CURRENT_MINUTE, "ANALYSIS_Ribbon_Category1_Minute", 50, 0, 60),
                                Edit(ID_CURRENT_SECOND, "ANALYSIS_Ribbon_Category1_Second", 50, 0, 60)}});
    category.panels.push_back({6,
                               "ANALYSIS_Ribbon_Category1_OffsetDuration",
                               {Edit(ID_OFFSET_HOUR, "ANALYSIS_Ribbon_Category1_Hour", 50, 0, 24),
                                Edit(ID_OFFSET_MINUTE, "ANALYSIS_Ribbon_Category1_Minute", 50, 0, 60),
                                Edit(ID_OFFSET_SECOND, "ANALYSIS_Ribbon_Category1_Second", 50, 0, 60)}});
    // Filled item by item because the model-dependent passes sit between the common ones, and the
    // order of the calls is the order in the panel. A full montage model ends up with 16 items,
    // "J8 Plus" with 10 and "J8" with 6, counting the select-all box and the start button.
    RibbonPanelSpec passes{7, "ANALYSIS_Ribbon_Category1_AutoAnalysisModule", {}};
    passes.items.push_back(Check(ID_CHECK_BADDATA, "ANALYSIS_Ribbon_Category1_BadData"));
    if (full) {
        passes.items.push_back(Check(ID_CHECK_SLEEPSTAGE, "ANALYSIS_Ribbon_Category1_SleepStage"));
        passes.items.push_back(Check(ID_CHECK_AROUSAL, "ANALYSIS_Ribbon_Category1_Arousal"));
        passes.items.push_back(Check(ID_CHECK_PLM, "ANALYSIS_Ribbon_Category1_PLM"));
        passes.items.push_back(Check(ID_CHECK_JUDGEK, "ANALYSIS_Ribbon_Category1_JudgeK"));
        passes.items.push_back(Check(ID_CHECK_SPINDLE, "ANALYSIS_Ribbon_Category1_JudgeSpindle"));
        passes.items.push_back(Check(ID_CHECK_EYEMOVEMENT, "ANALYSIS_Ribbon_Category1_EyeMovement"));
    }
    passes.items.push_back(Check(ID_CHECK_RESPIRATORY, "ANALYSIS_Ribbon_Category1_Respiratory"));
    passes.items.push_back(Check(ID_CHECK_SNORE, "ANALYSIS_Ribbon_Category1_Snore"));
    passes.items.push_back(Check(ID_CHECK_SPO2, "ANALYSIS_Ribbon_Category1_Spo2"));
    // "J8 Plus" belongs to the sleep/wake group but also gets the heart passes, so it has to be
    // named here; neither group test alone describes this set.
    if (full || model == "J8 Plus") {
        passes.items.push_back(Check(ID_CHECK_ECG, "ANALYSIS_Ribbon_Category1_ECG"));
        passes.items.push_back(Check(ID_CHECK_HRV, "ANALYSIS_Ribbon_Category1_HRV"));
        passes.items.push_back(Check(ID_CHECK_PTT, "ANALYSIS_Ribbon_Category1_PTT"));
        passes.items.push_back(Check(ID_CHECK_ST, "ANALYSIS_Ribbon_Category1_ST"));
    }
    passes.items.push_back(Check(ID_SELECT_ALL, "ANALYSIS_Ribbon_Category1_SelectAll"));
    passes.items.push_back(
        Item(ID_START_AUTO_ANALYSIS, RibbonItemKind::LargeButton, "ANALYSIS_Ribbon_Category1_StartAnalysis"));
    category.panels.push_back(passes);
    // For other models the whole panel is missing, not merely empty. "J8 Plus" gets it with the
    // callipers and the magnifier but without the straightedge.
    if (full || model == "J8 Plus") {
        RibbonPanelSpec tools{8, "ANALYSIS_Ribbon_Category1_Tools", {}};
        if (full)
            tools.items.push_back(Button(ID_TOOL_STRAIGHTEDGE, "ANALYSIS_Ribbon_Category1_Straightedge"));
        tools.items.push_back(Button(ID_TOOL_CALLIPERS, "ANALYSIS_Ribbon_Category1_Callipers"));
        tools.items.push_back(Button(ID_TOOL_MAGNIFIER, "ANALYSIS_Ribbon_Category1_Magnifier"));
        category.panels.push_back(tools);
    }
    category.panels.push_back({9,
                               "ANALYSIS_Ribbon_Category1_BadDataFlag",
                               {Check(ID_SHOW_BAD_DATA, "ANALYSIS_Ribbon_Category1_BadData")}});
    category.panels.push_back({10,
                               "ANALYSIS_Properties_AutoPlay",
                               {Button(ID_AUTO_BACKWARD, "ANALYSIS_Properties_AutoBackwardTurn"),
                                Button(ID_AUTO_FORWARD, "ANALYSIS_Properties_AutoPreTurn")}});
    category.panels.push_back({11,
                               "ANALYSIS_Ribbon_Category1_Workspace",
                               {Button(ID_LOAD_WORKSPACE, "ANALYSIS_Ribbon_Category1_LoadWorkspace"),
                                Button(ID_SAVE_WORKSPACE, "ANALYSIS_Ribbon_Category1_SaveWorkspace")}});
    return category;
}

// Uses the same model tests as the analysis category, so the rule buttons vary along with the
// passes. The sleep panel has tag 12 in both branches, unlike the stage panels.
RibbonCategorySpec RulesCategory(const std::string& model) {
    const bool full = IsFullMontageModel(model);
    RibbonCategorySpec category{TAG_RULES, "ANALYSIS_Ribbon_Category2_ModuleRules", {}};
    if (IsSleepWakeModel(model)) {
        // ID_RULES_SLEEP is also the first button of the other branch; only its caption differs,
        // so code that goes by the id alone cannot tell the two cases apart.
        category.panels.push_back({12,
                                   "ANALYSIS_Ribbon_Category2_SleepAnalysis",
                                   {Button(ID_RULES_SLEEP, "ANALYSIS_Ribbon_Category2_SleepWeek")}});
    } else {
        category.panels.push_back(
            {12,
             "ANALYSIS_Ribbon_Category2_SleepAnalysis",
             {Button(ID_RULES_SLEEP, "ANALYSIS_Ribbon_Category2_SleepStage"),
              Button(ID_RULES_AROUSAL, "ANALYSIS_Ribbon_Category2_Arousal"),
              Button(ID_RULES_EYEMOVE, "ANALYSIS_Ribbon_Category2_EyeMove"),
              Button(ID_RULES_CHARWAVE, "ANALYSIS_Ribbon_Category2_CharacteristicWave")}});
    }
    category.panels.push_back({13,
                               "ANALYSIS_Ribbon_Category2_RespAnalysis",
                               {Button(ID_RULES_RESP, "ANALYSIS_Ribbon_Category2_RespEvt"),
                                Button(ID_RULES_SNORE, "ANALYSIS_Ribbon_Category2_Snore")}});
    // Built in steps to keep the optional PLM and ECG buttons between SpO2 and bad data. "J8" gets
    // only those two outer buttons, "J8 Plus" also ECG, and a full montage model all four.
    RibbonPanelSpec other{14, "ANALYSIS_Ribbon_Category2_OtherAnalysis", {}};
    other.items.push_back(Button(ID_RULES_SPO2, "ANALYSIS_Ribbon_Category2_Spo2"));
    if (full)
        other.items.push_back(Button(ID_RULES_PLM, "ANALYSIS_Ribbon_Category2_PLM"));
    if (full || model == "J8 Plus")
        other.items.push_back(Button(ID_RULES_ECG, "ANALYSIS_Ribbon_Category2_ECG"));
    other.items.push_back(Button(ID_RULES_BADDATA, "ANALYSIS_Ribbon_Category2_BadData"));
    category.panels.push_back(other);
    category.panels.push_back({16,
                               "ANALYSIS_Ribbon_Category2_SingleEffective",
                               {Button(ID_MARKER_DISPLAY, "ANALYSIS_Ribbon_Category2_TechnicianMarked")}});
    return category;
}

// One panel of check boxes. Those for the panes carry the command ids that PanesOfModel puts into
// its specs, so the model tests for video and HRV must agree in both places; otherwise a box would
// have no pane, or a pane no box.
RibbonCategorySpec ViewCategory(const std::string& model) {
    const bool full = IsFullMontageModel(model);
    RibbonPanelSpec window{17, "ANALYSIS_Ribbon_Category3_Window", {}};
    window.items.push_back(Check(ID_PANE_EVENT, "ANALYSIS_Ribbon_Category3_Eventwnd"));
    window.items.push_back(Check(ID_PANE_PROPERTIES, "ANALYSIS_Ribbon_Category3_Propertieswnd"));
    window.items.push_back(Check(ID_PANE_TREND, "ANALYSIS_Ribbon_Category3_Trendwnd"));
    if (full || model == "J8" || model == "J8 Plus")
        window.items.push_back(Check(ID_PANE_VIDEO, "ANALYSIS_Ribbon_Category3_Videownd"));
    // The navigator box is present for every model and only its caption varies. A model in neither
    // group gets the sleep stage caption, although NavigatorCaptionKey gives that model an empty
    // key.
    window.items.push_back(Check(ID_NAVIGATOR, IsSleepWakeModel(model)
                                                   ? "ANALYSIS_Ribbon_Category3_SleepWeekBar"
                                                   : "ANALYSIS_Ribbon_Category3_SleepStageBar"));
    window.items.push_back(Check(ID_PANE_MARKER, "ANALYSIS_Ribbon_Category3_TechnicianMarker"));
    if (full || model == "J8 Plus")
        window.items.push_back(Check(ID_PANE_HRV, "ANALYSIS_Ribbon_Category3_HRV"));
    return {TAG_VIEW, "ANALYSIS_Ribbon_Category3_View", {window}};
}

RibbonCategorySpec SettingsCategory(const std::string& model) {
    RibbonCategorySpec category{TAG_SETTINGS, "ANALYSIS_Ribbon_Category4_Setting", {}};
    category.panels.push_back(
        {18,
         "ANALYSIS_Ribbon_Category4_DisplaySetting",
         {Item(ID_GENERAL_SETTING, RibbonItemKind::LargeButton, "ANALYSIS_Ribbon_Category4_GeneralSetting"),
          Item(ID_WINDOW_COLOUR, RibbonItemKind::LargeButton, "ANALYSIS_Ribbon_Category4_SettingWIE")}});
    // Full montage models and "J8 Plus" get panel 19; for the others panel 18 is followed directly
    // by 20.
    if (IsFullMontageModel(model) || model == "J8 Plus")
        category.panels.push_back({19,
                                   "ANALYSIS_Ribbon_Category4_ParameterSetting",
                                   {Item(ID_SYSTEM_SETTING, RibbonItemKind::LargeButton,
                                         "ANALYSIS_Ribbon_Category4_SystemSetting")}});
    category.panels.push_back(
        {20,
         "ANALYSIS_Ribbon_Category4_MulLanguage",
         {Item(ID_LANGUAGE_MENU, RibbonItemKind::LanguageMenu, "daq_ribbon_button_language")}});
    return category;
}

// Takes no model, as the output commands are the same for each one.
RibbonCategorySpec OutputCategory() {
    auto large = [](UINT id, const char* key) { return Item(id, RibbonItemKind::LargeButton, key); };
    return {TAG_OUTPUT,
            "ANALYSIS_Ribbon_Category5_FileOutput",
            {{21,
              "ANALYSIS_Ribbon_Category5_OutputFile",
              {large(ID_REPORT, "ANALYSIS_Ribbon_Category5_Report"),
               large(ID_OUTPUT_EDF, "ANALYSIS_Ribbon_Category5_OutputEDF"),
               large(ID_PRINT, "ANALYSIS_Ribbon_Category5_Print"),
               large(ID_PRINT_PREVIEW, "ANALYSIS_Ribbon_Category5_PrintPreview")}}}};
}

} // namespace

// A name outside both groups is neither full nor sleep/wake. The builders test the groups
// separately, so such a model gets the stage buttons but none of the full montage passes.
bool IsFullMontageModel(const std::string& model) {
    return IsOneOf(model, {"J8 Pro", "J8 Elite"});
}

bool IsSleepWakeModel(const std::string& model) {
    return IsOneOf(model, {"J8 Plus", "J8", "RQ-1000C", "RQ-600B", "RQ-600A"});
}

// The order of the calls is the order of the categories. The result is a new vector each time, so
// pointers from FindItem or FindPanel into an earlier ribbon do not refer to this one.
std::vector<RibbonCategorySpec> StudyRibbon(const std::string& model) {
    return {AnalysisCategory(model), RulesCategory(model), ViewCategory(model), SettingsCategory(model),
            OutputCategory()};
}

// Returns the first match in category, panel and item order. The pointer leads into `ribbon`
// itself and becomes invalid when that vector is changed or destroyed, so do not pass a temporary
// and keep the result.
const RibbonItemSpec* FindItem(const std::vector<RibbonCategorySpec>& ribbon, UINT id) {
    for (const RibbonCategorySpec& category : ribbon)
        for (const RibbonPanelSpec& panel : category.panels)
            for (const RibbonItemSpec& item : panel.items)
                if (item.id == id)
                    return &item;
    return nullptr;
}

// Compares panel tags only; category tags are not searched. The pointer has the same lifetime
// limits as the one from FindItem.
const RibbonPanelSpec* FindPanel(const std::vector<RibbonCategorySpec>& ribbon, int tag) {
    for (const RibbonCategorySpec& category : ribbon)
        for (const RibbonPanelSpec& panel : category.panels)
            if (panel.tag == tag)
                return &panel;
    return nullptr;
}

// Adds one entry per item without removing duplicates, so an id used by two items appears twice.
std::vector<UINT> AllItemIds(const std::vector<RibbonCategorySpec>& ribbon) {
    std::vector<UINT> ids;
    for (const RibbonCategorySpec& category : ribbon)
        for (const RibbonPanelSpec& panel : category.panels)
            for (const RibbonItemSpec& item : panel.items)
                ids.push_back(item.id);
    return ids;
}

// Only "J8 Pro" is compared without regard to case: "j8 pro" gives the stage key, while "j8 elite"
// and "j8 plus" give an empty one.
std::string NavigatorCaptionKey(const std::string& model) {
    if (EqualsNoCase(model, "J8 Pro") || model == "J8 Elite")
        return "Analysis_Dlg_DOCKPANEL_SleepStageNavigatorBar";
    if (IsSleepWakeModel(model))
        return "Analysis_Dlg_DOCKPANEL_SleepWeekNavigatorBar";
    return {};
}

} // namespace QEL::VY7::Analysis::App
