/*
 * Defines the interface's virtual destructor out of line, in this source file.
 */
#include "comm/devproto/rq/CIRQ1000Client.h"

namespace QEL::Comm::RQ1000 {

CIRQ1000Client::~CIRQ1000Client() = default;

} // namespace QEL::Comm::RQ1000
