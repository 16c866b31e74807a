/*
 * Creates the pane widget for a pane id and returns one object under two pointers, as a widget and
 * as a message handler; the Qt parent owns it, or the caller when the parent is null.
 */
#include "analysis/panes/ReviewPanes.h"

#include "analysis/panes/CEventWnd.h"
#include "analysis/panes/CListWnds.h"
#include "analysis/panes/CVideoWnd.h"

namespace QEL::VY7::Analysis::Panes {

namespace {

template <class Pane>
ReviewPane Made(Pane* pane) {
    return {pane, pane};
}

} // namespace

ReviewPane CreateReviewPane(Win32::UINT paneId, AnalysisContext& context, PaneLinks links, QWidget* parent) {
    switch (paneId) {
        case CEventWnd::kPaneId:
            return Made(new CEventWnd(context, std::move(links), parent));
        case CVideoWnd::kPaneId:
            return Made(new CVideoWnd(context, std::move(links), parent));
        case CTechnicianMarkerWnd::kPaneId:
            return Made(new CTechnicianMarkerWnd(context, std::move(links), parent));
        case CHRVWnd::kPaneId:
            // This pane takes no links, so those passed in are dropped.
            return Made(new CHRVWnd(context, parent));
        default:
            return {};
    }
}

} // namespace QEL::VY7::Analysis::Panes
