#pragma once
// One placed technician marker of "TechnicianMarkerLogTable". Times are
// milliseconds from the recording start; the main type is always 9.

#include <cstdint>

namespace QEL::VY7::Entity {

struct TechnMarkerLog {
    // Unique by the writers' convention only.
    std::int32_t ID = 0;
    std::int32_t Time = 0;
    // Subtype number of the technician-marker catalogue.
    std::int32_t SubtypeNum = 0;
    // 0 predefined, 1 user-definable, 3 added to the catalogue by a user.
    std::int32_t MarkerType = 0;
    // -1 when the marker is no biocalibration step.
    std::int32_t BioCalibrationStatus = -1;
};

} // namespace QEL::VY7::Entity
