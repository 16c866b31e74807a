#pragma once
// How the store's files use the room of CSmallDisk (the test seam).

#include <cstdint>

namespace QEL::VY7::Buffer::internal {

bool SmallDiskIsOn();
// Takes room for `bytes` more bytes; false when they do not fit (or it is off: true).
bool SmallDiskTake(std::int64_t bytes);
void SmallDiskGiveBack(std::int64_t bytes);

} // namespace QEL::VY7::Buffer::internal
