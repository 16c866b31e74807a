/*
 * Instantiates the 16 x 5 frame class and its record pool.
 */
#include "comm/devproto/CVY7EEGECGData.h"

namespace QEL::Comm {
template class CCommBuffer<VY7::CVY7EEGECGData16>;
}

namespace QEL::Comm::VY7 {
template class CVY7EEGECGData<unsigned short, 16, 5>;
}
