/*
 * Keeps the destructor out of line, so one object file emits the vtable.
 */
#include "comm/devproto/CIVY7Client.h"

namespace QEL::Comm::VY7 {

CIVY7Client::~CIVY7Client() = default;

} // namespace QEL::Comm::VY7
