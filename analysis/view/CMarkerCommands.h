#pragma once
// Technician markers placed, retyped, moved and deleted on the curve window:
// the lights-off/lights-on rules, the numbering of user-defined marker
// types, and the rows of TechnicianMarkerLogTable and TechnicianMarkerTable,
// each change written in one transaction before the labels change.

#include "analysis/view/CViewNotices.h"
#include "analysis/view/analysisview_export.h"

#include <string>

namespace QEL::VY7::Curve::Element {
class CKXLabel;
}

namespace QEL::VY7::Analysis::View {

class ANALYSISVIEW_EXPORT CMarkerCommands {
public:
    static constexpr int kLightsOn = 101;
    static constexpr int kLightsOff = 102;
    static constexpr int kNewUserMarkerCommand = 2885;
    static constexpr int kMaxUserSubtype = 256;

    explicit CMarkerCommands(const EditSources& sources) : m_sources(sources) {}

    // Sub-type and menu command of the next user-defined marker; 0 (and the
    // user told) when the sub-types are used up. An empty catalogue starts
    // at the first free ids, 156 and 2880.
    int NextUserMarkerIds(int& subtype, int& messageId);
    // A catalogue marker (by its menu command) at `timeMs`: a new label when
    // `selected` is null, else the selected label retyped and moved. 1 when stored.
    int PlaceMarker(int messageId, int timeMs, Curve::Element::CKXLabel* selected);
    // A new user-defined marker type with the typed text, placed at `timeMs`.
    int AddUserMarker(const std::string& text, int timeMs);
    // Deletes the label's marker, and its catalogue row when user-defined.
    int DeleteMarker(Curve::Element::CKXLabel* selected);
    // A label moved along the time axis: 1 keeps it, 0 springs it back.
    int LabelChange(Curve::Element::CKXLabel* label, const Curve::Element::CKXLabel& before);

    const std::string& LastRefusal() const { return m_refusal; }

private:
    int Refuse(const std::string& key, const std::string& caption, const std::string& subject = {});
    void MarkersChanged();
    int OpenDb();

    EditSources m_sources;
    std::string m_refusal;
};

} // namespace QEL::VY7::Analysis::View
