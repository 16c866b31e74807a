/*
 * Defines the virtual destructors of the interface and the client out of line.
 */
#include "comm/devproto/rq/CRQ2000Client.h"

namespace QEL::Comm::RQ2000 {

CIRQ2000Client::~CIRQ2000Client() = default;
CRQ2000Client::~CRQ2000Client() = default;

} // namespace QEL::Comm::RQ2000
