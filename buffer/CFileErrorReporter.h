#pragma once
// Where the recording store reports a failed file operation.
//
// The store goes on with its data still buffered and lets the program decide
// how to show the failure: a program installs a handler (a message box);
// without one every failure is logged at ERROR. The handler may be called from
// whichever thread uses a recording; it must not call back into that recording.
//
// Repeats are rate-limited: a full disk fails every flush of every channel, so
// of one kind of failure (file, operation, error) only the first is passed on;
// the repeats are counted and passed on once, as a count, when the file works
// again or is closed (Settle).

#include "buffer/buffer_export.h"

#include <filesystem>
#include <functional>

namespace QEL::VY7::Buffer {

class BUFFER_EXPORT CFileErrorReporter {
public:
    // operation: "open", "read", "write", "flush", "truncate", "save"; error:
    // errno value (0 if none); repeats: 0 for the first failure of its kind, else
    // the number of further failures of that kind since it was passed on.
    using Handler =
        std::function<void(const std::filesystem::path& file, const char* operation, int error, int repeats)>;

    // Replaces the handler; an empty one restores the logging default. Also
    // forgets every counted repeat.
    static void SetHandler(Handler handler);
    static void Report(const std::filesystem::path& file, const char* operation, int error);
    // The file works again or was closed: passes on the counts of its repeated
    // failures and reports its next failure afresh.
    static void Settle(const std::filesystem::path& file);
};

} // namespace QEL::VY7::Buffer
