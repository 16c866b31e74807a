#pragma once
// New GUIDs as text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", 38 characters,
// upper-case hexadecimal digits in braces. The suite names recordings,
// archives and shared-memory blocks by them.

#include "foundation/uitoolkit/uitoolkit_export.h"

#include <string>

namespace QEL::Util {

class UITOOLKIT_EXPORT CGUIDGenerator {
public:
    CGUIDGenerator() = default;
    ~CGUIDGenerator() = default;

    // A random (version 4) GUID from the kernel's random source; an empty
    // string when no random bytes can be had. Any thread may call.
    static std::string GeneratorGUID();
};

} // namespace QEL::Util
