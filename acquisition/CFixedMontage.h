#pragma once
// The channels the acquisition records for each model of the J8 family, in
// the order they are handed to the channel set as its protocol.

#include "acquisition/acquisition_export.h"

#include <cstdint>
#include <vector>

namespace QEL::DAq {

// Appends the list of model index 0 to 3 (model code - 0x60001) to `ids`;
// 0 and nothing appended for any other index.
ACQUISITION_EXPORT int GetFixedMontage(int index, std::vector<std::uint32_t>& ids);

} // namespace QEL::DAq
