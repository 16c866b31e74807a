/*
 * Gives a record whose references have run out back to the shared pool, with a new reference taken
 * for its stay there.
 */
#include "comm/devproto/rq/CRQ600DetailedData.h"

#include "comm/devproto/CCommBuffer.h"

namespace QEL::Comm {
template class CCommBuffer<RQ600::CRQ600DetailedData>;
}

namespace QEL::Comm::RQ600 {

CRQ600DetailedData::CRQ600DetailedData() = default;

void CRQ600DetailedData::Deallocate() {
    Retain();
    CCommBuffer<CRQ600DetailedData>::GetInstance()->ReleaseBuffer(this);
}

} // namespace QEL::Comm::RQ600
