/*
 * Defines the virtual destructors of both interfaces out of line.
 */
#include "acquisition/CIAcquisitionOwner.h"
#include "acquisition/CIVY7Listener.h"

namespace QEL::DAq {

CIVY7Listener::~CIVY7Listener() = default;
CIAcquisitionOwner::~CIAcquisitionOwner() = default;

} // namespace QEL::DAq
