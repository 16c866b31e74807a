/*
 * Each answer depends on its own number alone and wraps modulo 2^32; a first of 0, for example,
 * gives 0x6A09E667 whatever second is.
 */
#include "comm/devproto/vtlt/CIVtltChallenge.h"

#include <bit>

namespace QEL::Comm::Vtlt {

CIVtltChallenge::~CIVtltChallenge() = default;

std::pair<std::uint32_t, std::uint32_t> CVtltChallenge::Answer(std::uint32_t first,
                                                               std::uint32_t second) const {
    const std::uint32_t a = std::rotl(first, 11) * 0x9E3779B1u + 0x6A09E667u;
    const std::uint32_t b = (std::rotl(second, 7) ^ 0x3C6EF372u) * 0x85EBCA6Bu;
    return {a, b};
}

} // namespace QEL::Comm::Vtlt
