/*
 * Swaps the family number in the upper 16 bits of a device code between the suite's numbering and
 * the cloud's, and keeps the lower 16 bits.
 */
#include "suitecommon/cloud/CloudDevice.h"

namespace QEL::Cloud {

unsigned int DeviceLocalToCloud(unsigned int code) {
    const unsigned int low = code & 0xFFFFu;
    if (code < 0x10000u || code > 0x6FFFFu)
        return low;
    // Local families 1..6: ventilator, RQ-600, RQ-600 (B), RQ-1000, (none), J8.
    static constexpr unsigned int kFamilies[7] = {0, 2, 1, 1, 3, 0, 0};
    return kFamilies[code >> 16] << 16 | low;
}

unsigned int DeviceCloudToLocal(unsigned int code) {
    const unsigned int low = code & 0xFFFFu;
    if (code >= 0x40000u)
        return 0x60000u | low;
    // Local families 2 and 3 share cloud family 1, which comes back as 3: 0x20005 goes out as
    // 0x10005 and returns as 0x30005.
    static constexpr unsigned int kFamilies[4] = {6, 3, 1, 4};
    return kFamilies[code >> 16] << 16 | low;
}

} // namespace QEL::Cloud
