/*
 * Defines the cipher interface's destructor out of line, anchoring its vtable.
 */
#include "foundation/utility/CICipher.h"

namespace QEL::Crypto {

CICipher::~CICipher() = default;

} // namespace QEL::Crypto
