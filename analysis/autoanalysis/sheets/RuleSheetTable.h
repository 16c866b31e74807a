#pragma once
// Which rule sheet a ribbon command opens and which pages it holds for the
// study's recorder model: a plain table, tested without a window.

#include "analysis/autoanalysis/autoanalysis_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::Analysis::Auto::Sheets {

enum class PageKind {
    // Display pages, built by the panes' code through the page factory.
    EventDisplay,
    SleepStageDisplay,
    CharacteristicWaveDisplay,
    AnalysisRange,
    SleepStageChannel,
    ArousalChannel,
    EcgChannel,
    SnoreChannel,
    CharacteristicWaveChannel,
    RespirationChannel,
    RespirationParameter,
    SnoreParameter,
    EcgParameter,
    LegParameter,
    BadDataRule,
    SpO2Rule,
    STRule,
};

struct PageSpec {
    PageKind kind;
    // Event main type of an event display page, else 0.
    int eventType = 0;
    // Language key of the page's title in the navigation.
    const char* captionKey = "";
};

struct SheetSpec {
    int commandId;
    // The sheet's class name as the program knows it.
    const char* className;
    // Sub-type key prefix handed to the event display page; empty for none.
    const char* subTypeKeyPrefix;
    int iconCount;
    bool transparentBlack;
};

// The ten sheets in command order.
AUTOANALYSIS_EXPORT const std::vector<SheetSpec>& RuleSheets();
// Null for a command that opens no rule sheet.
AUTOANALYSIS_EXPORT const SheetSpec* FindRuleSheet(int commandId);
// The short name of the tools ("sleep", "ecg", ...) and back; 0 for none.
AUTOANALYSIS_EXPORT std::string SheetName(int commandId);
AUTOANALYSIS_EXPORT int SheetCommandOf(const std::string& name);
// Title key and pages for a recorder model (exact, case-sensitive text).
AUTOANALYSIS_EXPORT std::string SheetTitleKey(int commandId, const std::string& model);
AUTOANALYSIS_EXPORT std::vector<PageSpec> SheetPages(int commandId, const std::string& model);
AUTOANALYSIS_EXPORT bool IsDisplayPage(PageKind kind);

} // namespace QEL::VY7::Analysis::Auto::Sheets
