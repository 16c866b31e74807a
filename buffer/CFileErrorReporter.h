#pragma once
// Where the recording store reports a failed file operation.
//
// The store goes on with its data still buffered and lets the program decide
// how to show the failure: a program installs a handler (a message box);
// without one every failure is logged at ERROR. The handler may be called from
// whichever thread uses a recording; it must not call back into that recording.

#include "buffer/buffer_export.h"

#include <filesystem>
#include <functional>

namespace QEL::VY7::Buffer {

class BUFFER_EXPORT CFileErrorReporter {
public:
    // operation: "open", "read", "write", "flush", "truncate", "save"; error: errno value (0 if none).
    using Handler = std::function<void(const std::filesystem::path& file, const char* operation, int error)>;

    // Replaces the handler; an empty one restores the logging default.
    static void SetHandler(Handler handler);
    static void Report(const std::filesystem::path& file, const char* operation, int error);
};

} // namespace QEL::VY7::Buffer
