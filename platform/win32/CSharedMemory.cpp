/*
 * Maps one named POSIX shared memory object at a time, readable and writable, and holds it until
 * Close. Create and Open first close what was held, then get a descriptor, check the size and call
 * Map. The name and flags are set only after mapping succeeds, so a failed call leaves the object
 * closed. The descriptor is closed at once, as a mapping does not need it.
 */
#include "platform/win32/CSharedMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::Win32 {

namespace {

std::string ObjectName(const std::string& name) {
    std::string object = "/";
    // Different names can meet in one object: "a/b", "a\b" and "a_b" all give "/a_b".
    for (const char c : name)
        object += (c == '/' || c == '\\') ? '_' : c;
    return object;
}

bool IsUsableName(const std::string& name) {
    return !name.empty() && name.size() < 250;
}

} // namespace

CSharedMemory::~CSharedMemory() {
    Close();
}

bool CSharedMemory::Create(const std::string& name, std::size_t sizeBytes, SharedMemoryName lifetime) {
    Close();
    if (!IsUsableName(name) || sizeBytes == 0)
        return false;
    const std::string object = ObjectName(name);
    bool created = true;
    // O_EXCL lets exactly one process count as the creator; only that one sizes the object and may
    // remove its name.
    int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
    }
    if (fd < 0)
        return false;
    std::size_t mapBytes = sizeBytes;
    bool ok = true;
    if (created) {
        ok = ::ftruncate(fd, static_cast<off_t>(sizeBytes)) == 0;
    } else {
        struct stat info {};
        // A smaller object is refused, because touching pages past its end raises SIGBUS. A larger
        // one is mapped whole: asking for 4096 bytes of an 8192-byte object gives a Size() of
        // 8192.
        ok = ::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) >= sizeBytes;
        if (ok)
            mapBytes = static_cast<std::size_t>(info.st_size);
    }
    ok = ok && Map(fd, mapBytes);
    ::close(fd);
    if (!ok) {
        // An object that another process made keeps its name when this call fails.
        if (created)
            ::shm_unlink(object.c_str());
        return false;
    }
    m_objectName = object;
    m_alreadyExisted = !created;
    m_removeOnClose = created && lifetime == SharedMemoryName::RemovedOnClose;
    return true;
}

bool CSharedMemory::Open(const std::string& name) {
    Close();
    if (!IsUsableName(name))
        return false;
    const std::string object = ObjectName(name);
    const int fd = ::shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool ok =
        ::fstat(fd, &info) == 0 && info.st_size > 0 && Map(fd, static_cast<std::size_t>(info.st_size));
    ::close(fd);
    if (!ok)
        return false;
    m_objectName = object;
    m_alreadyExisted = true;
    return true;
}

void CSharedMemory::Close() {
    if (m_data)
        ::munmap(m_data, m_sizeBytes);
    if (m_removeOnClose)
        ::shm_unlink(m_objectName.c_str());
    m_data = nullptr;
    m_sizeBytes = 0;
    m_objectName.clear();
    m_removeOnClose = false;
    m_alreadyExisted = false;
}

bool CSharedMemory::Unlink(const std::string& name) {
    return IsUsableName(name) && ::shm_unlink(ObjectName(name).c_str()) == 0;
}

bool CSharedMemory::Map(int fd, std::size_t sizeBytes) {
    void* data = ::mmap(nullptr, sizeBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED)
        return false;
    m_data = data;
    m_sizeBytes = sizeBytes;
    return true;
}

} // namespace QEL::Win32
