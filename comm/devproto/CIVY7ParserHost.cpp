/*
 * Holds the destructor as the class's only non-pure virtual, anchoring its vtable.
 */
#include "comm/devproto/CIVY7ParserHost.h"

namespace QEL::Comm::VY7 {

CIVY7ParserHost::~CIVY7ParserHost() = default;

} // namespace QEL::Comm::VY7
