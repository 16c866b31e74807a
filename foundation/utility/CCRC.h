#pragma once
// CRC-16 of the device frames: polynomial 0x1021, most significant bit first,
// no reflection, no final XOR. With initial 0 this is CRC-16/XMODEM
// ("123456789" gives 0x31C3). Pure; safe from any thread.

#include "foundation/utility/utility_export.h"

namespace QEL::Util {

class UTILITY_EXPORT CCRC {
public:
    // CRC of `length` bytes from register value `initial`; a length of 0 or less gives `initial`.
    static unsigned short GetCRC1021H(const unsigned char* data, int length, unsigned short initial);
};

} // namespace QEL::Util
