/*
 * Gives the client interface its out-of-line destructor, which does nothing itself.
 */
#include "comm/devproto/vtlt/CIVtltClient.h"

namespace QEL::Comm::Vtlt {

CIVtltClient::~CIVtltClient() = default;

} // namespace QEL::Comm::Vtlt
