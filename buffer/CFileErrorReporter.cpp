#include "buffer/CFileErrorReporter.h"

#include "platform/log/CQelLog.h"

#include <cstring>
#include <mutex>

namespace QEL::VY7::Buffer {

namespace {

std::mutex& HandlerLock() {
    static std::mutex lock;
    return lock;
}

CFileErrorReporter::Handler& CurrentHandler() {
    static CFileErrorReporter::Handler handler;
    return handler;
}

} // namespace

void CFileErrorReporter::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> guard(HandlerLock());
    CurrentHandler() = std::move(handler);
}

void CFileErrorReporter::Report(const std::filesystem::path& file, const char* operation, int error) {
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(HandlerLock());
        handler = CurrentHandler();
    }
    if (handler) {
        handler(file, operation, error);
        return;
    }
    QEL_LOG_ERROR("recording file %s failed on %s: %s", operation, file.string().c_str(),
                  error != 0 ? std::strerror(error) : "short transfer");
}

} // namespace QEL::VY7::Buffer
