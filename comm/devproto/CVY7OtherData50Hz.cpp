/*
 * Recycles 50 Hz records through one shared pool.
 */
#include "comm/devproto/CVY7OtherData50Hz.h"

#include "comm/devproto/CCommBuffer.h"

namespace QEL::Comm {
template class CCommBuffer<VY7::CVY7OtherData50Hz>;
}

namespace QEL::Comm::VY7 {

CVY7OtherData50Hz::CVY7OtherData50Hz() = default;

void CVY7OtherData50Hz::Deallocate() {
    // The pool may hand the record out again at once, so Retain has to come first.
    Retain();
    CCommBuffer<CVY7OtherData50Hz>::GetInstance()->ReleaseBuffer(this);
}

} // namespace QEL::Comm::VY7
