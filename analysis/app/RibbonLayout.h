#pragma once
// What the study ribbon holds for a recorder model, as plain data: the five
// categories with their panels and elements. The main frame only renders it.

#include "analysis/app/AppCommands.h"
#include "analysis/app/analysisapp_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::Analysis::App {

enum class RibbonItemKind { Button, LargeButton, CheckBox, Edit, LanguageMenu };

struct RibbonItemSpec {
    UINT id = 0;
    RibbonItemKind kind = RibbonItemKind::Button;
    std::string captionKey;
    int width = 0;   // edits
    int spinMin = 0; // edits with spin buttons
    int spinMax = 0;
    std::string text; // the edit's first text
};

struct RibbonPanelSpec {
    int tag = 0;
    std::string nameKey;
    std::vector<RibbonItemSpec> items;
};

struct RibbonCategorySpec {
    int tag = 0;
    std::string nameKey;
    std::vector<RibbonPanelSpec> panels;
};

// Model groups; the ribbon's builders compare with regard to case.
ANALYSISAPP_EXPORT bool IsFullMontageModel(const std::string& model);
ANALYSISAPP_EXPORT bool IsSleepWakeModel(const std::string& model);

// The five study categories (tags 2 to 6) for the model.
ANALYSISAPP_EXPORT std::vector<RibbonCategorySpec> StudyRibbon(const std::string& model);

// The element with the id anywhere in the categories, or null.
ANALYSISAPP_EXPORT const RibbonItemSpec* FindItem(const std::vector<RibbonCategorySpec>& ribbon, UINT id);
ANALYSISAPP_EXPORT const RibbonPanelSpec* FindPanel(const std::vector<RibbonCategorySpec>& ribbon, int tag);

// The ids of every element of the ribbon, in order.
ANALYSISAPP_EXPORT std::vector<UINT> AllItemIds(const std::vector<RibbonCategorySpec>& ribbon);

// The navigator's caption key; empty for a model outside both groups (the
// comparison for "J8 Pro" ignores case here, as the command state does).
ANALYSISAPP_EXPORT std::string NavigatorCaptionKey(const std::string& model);

} // namespace QEL::VY7::Analysis::App
