#pragma once
// The review window's signal view (AnalysisViewWindow's CAnalysisView) as the
// child frame hosts it: the frame's ribbon commands and page edits, its
// private messages, the pane notices routed to the panes of the same review
// window, message boxes of the suite, and the study load that the child
// frame runs once its panes exist.

#include "analysis/app/WindowHooks.h"

namespace QEL::LANGPACK {
class CQelLangPack;
}

namespace QEL::VY7::Analysis::App {

ViewWindow MakeSignalView(const WindowServices& services, const LANGPACK::CQelLangPack& langPack,
                          QWidget* parent);

// The review position (first second of the shown page) of a view made by
// MakeSignalView, or -1 for another widget.
int SignalViewPosition(QWidget* view);

} // namespace QEL::VY7::Analysis::App
