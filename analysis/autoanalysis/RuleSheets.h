#pragma once
// The rule sheets of the automatic analysis, as the main frame opens them
// from the ribbon: one modal sheet per kind of event, whose pages choose the
// analysed range, the channels and the rules of the detection passes. Each
// page writes with its own save button; closing a sheet writes nothing.
//
// The display pages that lead most sheets belong to the panes' code: the
// program hands them in through SetDisplayPageFactory. Until it does (or
// when the factory answers null) a sheet simply has no display page.

#include "analysis/autoanalysis/autoanalysis_export.h"
#include "analysis/autoanalysis/sheets/RuleSheetTable.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace QEL::UI {
class CPropertyPage;
class CPropertySheet;
} // namespace QEL::UI

namespace QEL::VY7::Analysis {
struct AnalysisContext;
}

namespace QEL::VY7::Analysis::Auto {

// What a display page is built for.
struct DisplayPageRequest {
    // EventDisplay, SleepStageDisplay or CharacteristicWaveDisplay.
    Sheets::PageKind kind;
    // Event main type of an EventDisplay page (1, 3, 4, 5, 6, 7, 8, 11).
    int eventType = 0;
    // Language-key prefix of the type's sub-type names ("ECG_EVENT_SUBTYPE_").
    std::string subTypeKeyPrefix;
    AnalysisContext* context = nullptr;
};
// Returns a new page (the sheet takes it) or null.
using DisplayPageFactory = std::function<UI::CPropertyPage*(const DisplayPageRequest&)>;

// Set once by the program (GUI thread); an empty function removes it.
AUTOANALYSIS_EXPORT void SetDisplayPageFactory(DisplayPageFactory factory);

// 32864, 32908 ... 32916.
AUTOANALYSIS_EXPORT bool IsRuleSheetCommand(int commandId);

// The sheet of a command for the open analysis, built but not shown (null
// for another command). Its pages are made when first shown.
AUTOANALYSIS_EXPORT std::unique_ptr<UI::CPropertySheet>
CreateRuleSheet(int commandId, AnalysisContext& context, QWidget* parent);

// Runs the command's sheet modally over `parent`; false when the command
// opens no rule sheet.
AUTOANALYSIS_EXPORT bool OpenRuleSheet(int commandId, AnalysisContext& context, QWidget* parent);

} // namespace QEL::VY7::Analysis::Auto
