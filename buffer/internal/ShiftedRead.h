#pragma once
// Reading stored seconds of a channel, each sample at the time it was taken:
// a channel whose writer's filters moved its samples is read from where the
// filters put each one, within its gap-free stretch of the index.

#include <cstdint>
#include <vector>

namespace QEL::VY7::Buffer {
class CKXChannel;
}

namespace QEL::VY7::Buffer::internal {

// The shift the channel's head states for its rate; 0 without a head.
int ChannelSampleShift(CKXChannel& channel);

// The samples of `total` stored seconds from index position `offset`, each
// stored sample g - shift of g's stretch (the stretch's nearest sample where
// that lies outside it); `device` is the index's device times. A read that
// needs no copy comes straight from the channel's cache, any other through
// `out`. Null when the channel cannot give them.
// The samples of `total` stored seconds from index position `offset`: by
// ReadShifted for a channel with a shift, else straight from the channel's
// cache; `out` as for ReadShifted. Null when the channel cannot give them.
const std::uint16_t* ReadStoredSeconds(CKXChannel& channel, const std::vector<std::int32_t>& device,
                                       int offset, int total, std::vector<std::uint16_t>& out, int& count);

const std::uint16_t* ReadShifted(CKXChannel& channel, const std::vector<std::int32_t>& device, int offset,
                                 int total, int shift, std::vector<std::uint16_t>& out, int& count);

} // namespace QEL::VY7::Buffer::internal
