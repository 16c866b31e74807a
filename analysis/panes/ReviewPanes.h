#pragma once
// The review window's list panes by pane id, for the child frame: 1028 the
// event list, 1029 the video, 1031 the technician markers, 1075 the HRV list.
// The frame attaches a window handle to the widget whose procedure calls the
// handler's WndProc (as it does for the trend pane), and fills the links with
// senders to its view, its video and trend panes and the main frame.

#include "analysis/panes/PaneLinks.h"
#include "analysis/panes/analysispanes_export.h"
#include "analysis/shell/AnalysisContext.h"
#include "platform/win32/CIMessageHandler.h"

class QWidget;

namespace QEL::VY7::Analysis::Panes {

struct ANALYSISPANES_EXPORT ReviewPane {
    QWidget* widget = nullptr;
    Win32::CIMessageHandler* handler = nullptr;
};

// Both null for another id.
ANALYSISPANES_EXPORT ReviewPane CreateReviewPane(Win32::UINT paneId, AnalysisContext& context,
                                                 PaneLinks links, QWidget* parent);

} // namespace QEL::VY7::Analysis::Panes
