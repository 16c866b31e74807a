/*
 * On destruction, stops the archive transfers first, then overwrites the token's bytes before the
 * string frees them.
 */
#include "cloudlink/internal/CCloudHandle.h"

#include "cloudlink/internal/CTransferRegistry.h"

#include <openssl/crypto.h>

namespace QEL::Cloud {

CCloudHandle::~CCloudHandle() {
    if (transfers) {
        transfers->StopAll();
    }
    if (!token.empty()) {
        OPENSSL_cleanse(token.data(), token.size());
    }
}

} // namespace QEL::Cloud
