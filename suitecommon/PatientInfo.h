#pragma once
// The 644-byte patient block of the RQ600 and RQ1000 recorders, kept as the
// recorder's bytes; CTransPatientInfo reads and writes its fields. A first
// or second byte of 0xFF marks an empty block.

namespace QEL::RQ1000::Device {

struct PatientInfo {
    static constexpr int kSize = 644;
    unsigned char bytes[kSize] = {};
};

} // namespace QEL::RQ1000::Device
