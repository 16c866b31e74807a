#pragma once
// What the typed keys of the signal view change in the study: a stage
// shortcut looked up in the stage catalogue (the key bound as a value), a
// respiratory letter on a selected respiratory event. The window turns
// the key events into these calls and does the moving and the scoring.

#include "analysis/view/CViewNotices.h"
#include "analysis/view/analysisview_export.h"

#include <string>

namespace QEL::VY7::Curve::Element {
class CKXEvent;
}

namespace QEL::VY7::Analysis::View {

struct StageShortcut {
    int stageCode = -1;
    int markerType = 0;
};

class ANALYSISVIEW_EXPORT CViewKeys {
public:
    static constexpr int kRespiratoryType = 5;

    explicit CViewKeys(const EditSources& sources) : m_sources(sources) {}

    // The stage of a typed key (lower-cased): found only when exactly one
    // catalogue row has it as its shortcut (adult rows only unless the
    // study's adult marker is set); stageCode -1 otherwise.
    StageShortcut StageOfKey(const std::string& key);

    // A letter typed over a selected event: only a respiratory event (main
    // type 5), only C, H, L, M, O, and only a sub-type the catalogue holds.
    // Stored first, then the element retyped and the event pane told. 1
    // when changed, 0 when nothing changed.
    int RetypeByKey(Curve::Element::CKXEvent* event, char key);

private:
    EditSources m_sources;
};

} // namespace QEL::VY7::Analysis::View
