#pragma once
// The panes of a review window and which models have them, as plain data.

#include "analysis/app/AppCommands.h"
#include "analysis/app/analysisapp_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::Analysis::App {

enum class PaneDock { Left, LeftBelow, Right, Bottom };

struct PaneSpec {
    UINT paneId = 0;
    UINT commandId = 0; // the ribbon's toggle
    std::string captionKey;
    PaneDock dock = PaneDock::Left;
    bool autoHide = false; // starts hidden
};

// The panes of the model's review window, in creation order.
ANALYSISAPP_EXPORT std::vector<PaneSpec> PanesOfModel(const std::string& model);

} // namespace QEL::VY7::Analysis::App
