#pragma once
// A test seam: the recording store's sample and time files behave as if they
// lay on a small disk. While it is on, every byte such a file grows by takes
// room, a cut gives its room back, and a write that does not fit fails as on
// a full disk (ENOSPC) and writes nothing. Off unless a test aid turns it on;
// off, it costs one atomic read per write.

#include "buffer/buffer_export.h"

#include <cstdint>

namespace QEL::VY7::Buffer {

class BUFFER_EXPORT CSmallDisk {
public:
    // From now on the files may grow by `bytes` in all.
    static void Limit(std::int64_t bytes);
    // Space freed on the disk: `bytes` more room (nothing while off).
    static void Free(std::int64_t bytes);
    static void Unlimit();
    // Room left; -1 while off.
    static std::int64_t Room();

    // On for the life of the object, with `bytes` of room.
    class Scope {
    public:
        explicit Scope(std::int64_t bytes) { Limit(bytes); }
        ~Scope() { Unlimit(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

} // namespace QEL::VY7::Buffer
