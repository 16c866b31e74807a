/*
 * Defined here, the destructor anchors the manager's vtable in one object file.
 */
#include "comm/devproto/CICommManager.h"

namespace QEL::Comm {

CICommManager::~CICommManager() = default;

} // namespace QEL::Comm
