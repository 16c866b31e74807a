/*
 * The out-of-line destructor gives the interface's vtable one home.
 */
#include "comm/devproto/CICommClient.h"

namespace QEL::Comm {

CICommClient::~CICommClient() = default;

} // namespace QEL::Comm
