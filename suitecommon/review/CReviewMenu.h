#pragma once
// The review curves' context menus as data (command ids, texts and
// separators), built from the analysis rules by plain functions, and the
// thin part that shows such a menu as a QMenu and hands back the choice.

#include "suitecommon/review/CAnalysisRules.h"
#include "suitecommon/suitecommon_export.h"

#include <QPoint>

class QMenu;

#include <map>
#include <string>
#include <vector>

namespace QEL::VY7::Common {

struct ReviewMenuItem {
    unsigned command = 0; // 0 for a separator
    std::string text;
    bool operator==(const ReviewMenuItem&) const = default;
};
using ReviewMenu = std::vector<ReviewMenuItem>;

class SUITECOMMON_EXPORT CReviewMenu {
public:
    // The text a catalogue row shows: the user's label, else its key's text.
    static std::string RowText(const std::string& label, const std::string& key);
    // Placeable marker types (MarkerType 0 and 1; a separator before the
    // first of MarkerType 1); none unless the catalogue holds more than one.
    static ReviewMenu MarkerTypeItems(const CAnalysisRules& rules);
    // On a curve: the marker types, then the user-defined item.
    static ReviewMenu CurveMenu(const CAnalysisRules& rules);
    // On an event of this element type; empty for main types without a menu.
    static ReviewMenu EventMenu(const CAnalysisRules& rules, unsigned type);
    // On a marker whose sub-type has this MarkerType (-1 when unknown).
    static ReviewMenu LabelMenu(const CAnalysisRules& rules, int markerType);
    // Adds the items to a QMenu (each action's data is its command).
    static void Fill(QMenu& popup, const ReviewMenu& menu);
    // Shows the menu at the screen point; the chosen command, 0 when none.
    static unsigned Track(const ReviewMenu& menu, QPoint screenPoint);
};

} // namespace QEL::VY7::Common
