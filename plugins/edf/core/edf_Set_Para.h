#pragma once
// The EDF parameters of one exported signal.

namespace QEL::VY7::EDF {

struct edf_Set_Para {
    int samplesPerSecond = 0;
    int digitalMin = 0;
    int digitalMax = 0;
    int physicalMin = 0;
    int physicalMax = 0;
    char label[17] = {}; // at most 16 printable ASCII characters
    char unit[9] = {};   // at most 8 printable ASCII characters
};

} // namespace QEL::VY7::EDF
