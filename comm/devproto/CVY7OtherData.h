#pragma once
// The other-channel frame (0xBF41): 88 content bytes that the suite passes on
// without interpreting them.
//
// Posted with 6230; the receiver must Release it exactly once.

#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CReferenceCounted.h"

#include <cstdint>

namespace QEL::Comm::VY7 {

class CIVY7Client;

class DEVPROTO_EXPORT CVY7OtherData : public QEL::Util::CReferenceCounted {
public:
    static constexpr std::uint16_t kCommand = 0xBF41;
    static constexpr int kContentLength = 88;

    CVY7OtherData();

    CIVY7Client* client = nullptr;
    unsigned char content[kContentLength] = {};

protected:
    void Deallocate() override;
};

} // namespace QEL::Comm::VY7
