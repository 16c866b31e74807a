#pragma once
// A ventilator that has joined a titration night: a row of
// "VtltDeviceInfoTable" (titration database), keyed by its serial number.

#include <cstdint>
#include <string>

namespace QEL::VY7::Entity {

struct VtltDeviceInfo {
    // The ventilator's serial number as it reports it.
    std::string Device_ID;
    // Highest and lowest pressure it allows, in its own units.
    std::int32_t Press_High = 0;
    std::int32_t Press_Low = 0;
    // Bit set of the therapy modes it supports.
    std::int32_t Sustain_Mode = 0;
};

} // namespace QEL::VY7::Entity
