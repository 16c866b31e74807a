#pragma once
// One row of the event catalogue "EventTypeToEventSubtype": a sub-type of a
// main event type with its text key, user label, menu command and colour.
// The field order is part of the interface: callers copy records by position.

#include <cstdint>
#include <string>

namespace QEL::VY7::Entity {

struct EventTypetoSubType {
    // Internal name of the main type ("RespirationEvent").
    std::string EventType_Type;
    std::int32_t EventType_Number = 0;
    // Internal name of the sub-type ("OSA", "Userdefined1").
    std::string EventType_Subtype;
    // Built-in sub-types from 1, user-defined ones 51 to 55.
    std::int32_t EventType_SubtypeNumber = 0;
    // Language key of the display text.
    std::string EventType_SubtypeLabelIni;
    // The user's label; empty means the key's text is shown.
    std::string EventType_SubtypeLabel;
    // Command identifier of the sub-type's menu entry.
    std::int32_t MessageID = 0;
    // 0 built in, 1 user-defined.
    std::int32_t MarkerType = 0;
    // COLORREF: red in the low byte.
    std::int32_t EventType_SubtypeColor = 0;
};

} // namespace QEL::VY7::Entity
