/*
 * Defines the interface's virtual destructor out of line, in this source file.
 */
#include "comm/devproto/rq/CIRQ600Client.h"

namespace QEL::Comm::RQ600 {

CIRQ600Client::~CIRQ600Client() = default;

} // namespace QEL::Comm::RQ600
