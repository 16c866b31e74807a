/*
 * Recycles the record: Deallocate first restores the reference that the last Release dropped, then
 * returns the record to its pool.
 */
#include "comm/devproto/CVY7OtherData.h"

#include "comm/devproto/CCommBuffer.h"

namespace QEL::Comm {
template class CCommBuffer<VY7::CVY7OtherData>;
}

namespace QEL::Comm::VY7 {

CVY7OtherData::CVY7OtherData() = default;

void CVY7OtherData::Deallocate() {
    Retain();
    CCommBuffer<CVY7OtherData>::GetInstance()->ReleaseBuffer(this);
}

} // namespace QEL::Comm::VY7
