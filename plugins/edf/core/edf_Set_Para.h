#pragma once
// The EDF parameters of one exported signal.

namespace QEL::VY7::EDF {

struct edf_Set_Para {
    int samplesPerSecond = 0;
    int digitalMin = 0;
    int digitalMax = 0;
    // Physical limits need not be whole: a converter's limits are its digital
    // limits times the channel's factor, which readers then scale by exactly.
    double physicalMin = 0;
    double physicalMax = 0;
    char label[17] = {}; // at most 16 printable ASCII characters
    char unit[9] = {};   // at most 8 printable ASCII characters
};

} // namespace QEL::VY7::EDF
