#include "foundation/utility/CISyncLock.h"

namespace QEL::Util {

// Out of line so the vtable and type information live in the library.
CISyncLock::~CISyncLock() = default;

} // namespace QEL::Util
