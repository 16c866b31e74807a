#pragma once
// One row of the technician-marker catalogue "TechnicianMarkerTable": the
// nine fields of an event-catalogue row, in the same order, plus Property.

#include <cstdint>
#include <string>

namespace QEL::VY7::Entity {

struct TechnMarker {
    // "TechnicianMarkerEvent" in every built-in row.
    std::string EventType_Type;
    // Main event type 9.
    std::int32_t EventType_Number = 0;
    std::string EventType_Subtype;
    // Placed markers refer to the catalogue by this number.
    std::int32_t EventType_SubtypeNumber = 0;
    // Language key of the label; empty for markers that users add.
    std::string EventType_SubtypeLabelIni;
    // The user's label; empty means the key's text is shown.
    std::string EventType_SubtypeLabel;
    std::int32_t MessageID = 0;
    // 0 built in, 1 user-definable, 3 added by a user (the only kind deleted).
    std::int32_t MarkerType = 0;
    // COLORREF: red in the low byte.
    std::int32_t EventType_SubtypeColor = 0;
    // 1 biocalibration step, 2 wave-calibration mark, 3 impedance-check mark,
    // 4 technician marker.
    std::int32_t Property = 0;
};

} // namespace QEL::VY7::Entity
