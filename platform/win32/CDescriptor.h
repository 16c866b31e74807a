/*
 * Holds at most one descriptor, with -1 for none; moving hands it over and leaves -1 behind, so
 * one owner closes it.
 */
#pragma once
// An open file descriptor, closed with its owner.

#include <unistd.h>
#include <utility>

namespace QEL::Win32 {

class CDescriptor {
public:
    CDescriptor() = default;
    explicit CDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~CDescriptor() { Reset(); }
    CDescriptor(CDescriptor&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    CDescriptor& operator=(CDescriptor&& other) noexcept {
        if (this != &other)
            Reset(std::exchange(other.m_descriptor, -1));
        return *this;
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;

    int Get() const { return m_descriptor; }
    bool IsOpen() const { return m_descriptor >= 0; }
    // The old descriptor is closed before the new number is stored, so the argument must not be
    // the one already held.
    void Reset(int descriptor = -1) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = descriptor;
    }

private:
    int m_descriptor = -1;
};

} // namespace QEL::Win32
