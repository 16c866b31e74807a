#pragma once
// The challenge transformation agreed with the ventilator: two numbers in, two
// answer numbers out, one per number. The client and the simulator share it
// through this interface; CVtltSettings says which one a new client uses.

#include "comm/devproto/devproto_export.h"

#include <cstdint>
#include <utility>

namespace QEL::Comm::Vtlt {

class DEVPROTO_EXPORT CIVtltChallenge {
public:
    virtual ~CIVtltChallenge();
    virtual std::pair<std::uint32_t, std::uint32_t> Answer(std::uint32_t first,
                                                           std::uint32_t second) const = 0;
};

// The transformation of this suite's ventilator link: a fixed rotate,
// multiply and add per number (32-bit arithmetic).
class DEVPROTO_EXPORT CVtltChallenge : public CIVtltChallenge {
public:
    std::pair<std::uint32_t, std::uint32_t> Answer(std::uint32_t first, std::uint32_t second) const override;
};

} // namespace QEL::Comm::Vtlt
