#include "cloudlink/internal/CCloudHandle.h"

#include <openssl/crypto.h>

namespace QEL::Cloud {

CCloudHandle::~CCloudHandle() {
    std::unique_ptr<CITransferTasks> running;
    {
        std::lock_guard<std::mutex> guard(lock);
        running = std::move(transfers);
    }
    // Stopped outside the lock: a task's teardown may need it.
    if (running) {
        running->StopAll();
    }
    if (!token.empty()) {
        OPENSSL_cleanse(token.data(), token.size());
    }
}

} // namespace QEL::Cloud
