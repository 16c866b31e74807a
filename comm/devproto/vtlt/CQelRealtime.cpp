#include "comm/devproto/vtlt/CQelRealtime.h"

#include "comm/devproto/CCommBuffer.h"

namespace QEL::Comm {
template class CCommBuffer<Vtlt::CQelRealtime>;
}

namespace QEL::Comm::Vtlt {

CQelRealtime::CQelRealtime() = default;

// The reference count is the new object's own; only the payload is copied.
CQelRealtime::CQelRealtime(const CQelRealtime& other)
    : CReferenceCounted(), data(other.data), client(other.client), receiveTime(other.receiveTime) {}

CQelRealtime& CQelRealtime::operator=(const CQelRealtime& other) {
    data = other.data;
    client = other.client;
    receiveTime = other.receiveTime;
    return *this;
}

CQelRealtime::~CQelRealtime() = default;

void CQelRealtime::Deallocate() {
    Retain();
    CCommBuffer<CQelRealtime>::GetInstance()->ReleaseBuffer(this);
}

} // namespace QEL::Comm::Vtlt
