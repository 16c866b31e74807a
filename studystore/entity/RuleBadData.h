#pragma once
// Bad-data limits of one channel, a row of "RuleBadDataTable".

#include <cstdint>
#include <string>

namespace QEL::VY7::Entity {

struct RuleBadData {
    // WaveName of the study's channel definitions.
    std::string ChannelName;
    // Values beyond the limits are bad data.
    std::int32_t UpperLimit = 0;
    std::int32_t LowerLimit = 0;
};

} // namespace QEL::VY7::Entity
