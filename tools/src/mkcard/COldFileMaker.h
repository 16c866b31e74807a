#pragma once
// A description of an old-format recording for the fake older-format reader
// (tools/src/devicebridge-fake): start, duration, patient, channels by type
// and index with their rates, one stage value per epoch and events.

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::Tools::MkCard {

struct OldOptions {
    std::string out;
    int duration = 7250;
    std::vector<int> types = {1, 2, 7, 8, 11, 13, 21};
    std::uint64_t seed = 1;
};

int MakeOldFile(const OldOptions& options);

} // namespace QEL::Tools::MkCard
