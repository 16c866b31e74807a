#pragma once
// Named shared memory between processes (POSIX shm), standing where a named
// file mapping stood.
//
// A name is mapped to a POSIX object name: "/" followed by the name, with "/"
// and "\" inside it replaced by "_" ("Local\Update" becomes "/Local_Update").
// Objects are made readable and writable by the user only.

#include "platform/win32/win32_export.h"

#include <cstddef>
#include <string>

namespace QEL::Win32 {

enum class SharedMemoryName { RemovedOnClose, KeptAfterClose };

class WIN32_EXPORT CSharedMemory {
public:
    CSharedMemory() = default;
    // Unmaps; removes the name when this object created it with RemovedOnClose.
    ~CSharedMemory();
    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    // Creates the object with `sizeBytes` zero bytes and maps it, or opens and
    // maps it when it exists already (AlreadyExisted() then tells so; its size
    // must be at least `sizeBytes`). Mappings of other processes stay valid
    // after the name is removed.
    bool Create(const std::string& name, std::size_t sizeBytes,
                SharedMemoryName lifetime = SharedMemoryName::RemovedOnClose);

    // Opens and maps an existing object in its whole size.
    bool Open(const std::string& name);

    void Close();

    // Removes a name; existing mappings stay valid.
    static bool Unlink(const std::string& name);

    bool IsOpen() const { return m_data != nullptr; }
    bool AlreadyExisted() const { return m_alreadyExisted; }
    void* Data() const { return m_data; }
    std::size_t Size() const { return m_sizeBytes; }

private:
    bool Map(int fd, std::size_t sizeBytes);

    void* m_data = nullptr;
    std::size_t m_sizeBytes = 0;
    std::string m_objectName;
    bool m_removeOnClose = false;
    bool m_alreadyExisted = false;
};

} // namespace QEL::Win32
