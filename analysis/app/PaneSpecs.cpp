/*
 * Chooses the panes by exact, case-sensitive model name and appends them in a fixed order; a pane
 * the model lacks is left out, not listed as disabled.
 */
#include "analysis/app/PaneSpecs.h"

namespace QEL::VY7::Analysis::App {

std::vector<PaneSpec> PanesOfModel(const std::string& model) {
    const bool full = model == "J8 Pro" || model == "J8 Elite";
    std::vector<PaneSpec> panes;
    panes.push_back(
        {PANE_PROPERTIES, ID_PANE_PROPERTIES, "Analysis_Dlg_DOCKPANEL_PROPERTY", PaneDock::Left, false});
    // Example: "J8" passes here but not the HRV test below and gets five panes; an unlisted name
    // gets the four unconditional ones.
    if (full || model == "J8 Plus" || model == "J8")
        panes.push_back(
            {PANE_VIDEO, ID_PANE_VIDEO, "Analysis_Dlg_DOCKPANEL_VIDEO", PaneDock::LeftBelow, false});
    panes.push_back({PANE_EVENT, ID_PANE_EVENT, "Analysis_Dlg_DOCKPANEL_EVENT", PaneDock::Right, true});
    panes.push_back(
        {PANE_MARKER, ID_PANE_MARKER, "Analysis_Dlg_DOCKPANEL_TECHNICIAN_MARKER", PaneDock::Right, true});
    panes.push_back({PANE_TREND, ID_PANE_TREND, "Analysis_Dlg_DOCKPANEL_TREND", PaneDock::Bottom, true});
    if (full || model == "J8 Plus")
        panes.push_back({PANE_HRV, ID_PANE_HRV, "Analysis_Dlg_DOCKPANEL_HRV", PaneDock::Right, true});
    return panes;
}

} // namespace QEL::VY7::Analysis::App
