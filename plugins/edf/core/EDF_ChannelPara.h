#pragma once
// One chosen signal of an EDF import: its index, the channel code it becomes
// and EDFlib's parameter record of the signal (232 bytes on 64-bit, so the
// record is 240 bytes).

#include <edflib.h>

namespace QEL::VY7::EDF {

struct EDF_ChannelPara {
    int index;
    int code;
    edf_param_struct param;
};

} // namespace QEL::VY7::EDF
