#pragma once
// The RQ2000 family (device type 0x50000) as far as it exists: an interface
// with the nine client operations, an abstract client that implements none of
// them, a frame with the constructors of CByteBuf, a parser that parses
// nothing and a notifier without messages. No transport creates an RQ2000
// client.

#include "comm/devproto/CICommClient.h"
#include "comm/devproto/devproto_export.h"
#include "comm/devproto/rq/CRQNotifier.h"
#include "foundation/utility/CByteBuf.h"

namespace QEL::Comm::RQ2000 {

class DEVPROTO_EXPORT CIRQ2000Client : public CICommClient {
public:
    ~CIRQ2000Client() override;
};

class DEVPROTO_EXPORT CRQ2000Client : public CIRQ2000Client {
public:
    ~CRQ2000Client() override;
};

class DEVPROTO_EXPORT CRQ2000Message : public QEL::Util::CByteBuf {
public:
    CRQ2000Message() = default;
    explicit CRQ2000Message(int capacity) : CByteBuf(capacity) {}
    CRQ2000Message(unsigned char* data, int length) : CByteBuf(data, length) {}
    CRQ2000Message(unsigned char* data, int length, int owns) : CByteBuf(data, length, owns) {}
};

class DEVPROTO_EXPORT CRQ2000Parser {
public:
    CRQ2000Message* Parse(CRQ2000Message* /*frame*/) { return nullptr; }
};

class DEVPROTO_EXPORT CRQ2000Notifier : public CRQNotifier {
public:
    int OnMsgCheckFail(void* /*client*/) { return 0; }
};

} // namespace QEL::Comm::RQ2000
