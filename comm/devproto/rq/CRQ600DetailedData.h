#pragma once
// One sector of RQ600 detailed data with two 32-bit values, pooled in
// CCommBuffer<CRQ600DetailedData> for an owner that hands sectors on. The
// client itself never fills one (its data reach the owner through
// GetDetailed). The last Release gives the record back to the pool.

#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CReferenceCounted.h"

#include <cstdint>

namespace QEL::Comm::RQ600 {

class DEVPROTO_EXPORT CRQ600DetailedData : public QEL::Util::CReferenceCounted {
public:
    static constexpr int kDataLength = 512;

    CRQ600DetailedData();
    CRQ600DetailedData(const CRQ600DetailedData& other) = default;
    CRQ600DetailedData& operator=(const CRQ600DetailedData& other) = default;

    unsigned char data[kDataLength] = {};
    std::uint32_t value1 = 0;
    std::uint32_t value2 = 0;

protected:
    void Deallocate() override;
};

} // namespace QEL::Comm::RQ600
