/*
 * The virtual destructor makes the type polymorphic, which dynamic_cast requires.
 */
#include "comm/devproto/CICommParameter.h"

namespace QEL::Comm {

CICommParameter::~CICommParameter() = default;

} // namespace QEL::Comm
