#pragma once
// CRC-16/XMODEM of the VY7 frames, eight bytes per step (slicing-by-8). Gives
// exactly what QEL::Util::CCRC::GetCRC1021H(data, length, 0) gives; the live
// stream of a night checks every frame, so the byte-at-a-time table is the
// bottleneck of the receiving thread.

namespace QEL::Comm::VY7 {

class CFrameCrc {
public:
    static unsigned short Compute(const unsigned char* data, int length);
};

} // namespace QEL::Comm::VY7
