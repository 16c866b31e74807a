/*
 * Gives a finished 1 Hz record back to its pool instead of deleting it.
 */
#include "comm/devproto/CVY7OtherData1Hz.h"

#include "comm/devproto/CCommBuffer.h"

namespace QEL::Comm {
template class CCommBuffer<VY7::CVY7OtherData1Hz>;
}

namespace QEL::Comm::VY7 {

CVY7OtherData1Hz::CVY7OtherData1Hz() = default;

void CVY7OtherData1Hz::Deallocate() {
    // The record needs its one reference back before its next use.
    Retain();
    CCommBuffer<CVY7OtherData1Hz>::GetInstance()->ReleaseBuffer(this);
}

} // namespace QEL::Comm::VY7
