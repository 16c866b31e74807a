#pragma once
// A process-wide slot for the array a plug-in function hands to its host: the
// array stays owned by the library until the slot is freed or refilled, and a
// refill frees the previous array before it takes the new one, so listing
// after listing never leaks. No lock: a library serves one listing at a time.

#include <cstddef>
#include <memory>
#include <utility>

namespace QEL::VY7::Plugins {

template <typename T>
class CResultArraySlot {
public:
    CResultArraySlot() = default;
    CResultArraySlot(const CResultArraySlot&) = delete;
    CResultArraySlot& operator=(const CResultArraySlot&) = delete;

    // Frees the held array, then holds `array` of `count` elements; returns it
    // (null for an empty array).
    T* Replace(std::unique_ptr<T[]> array, int count) {
        Free();
        m_array = std::move(array);
        m_count = m_array ? count : 0;
        return m_array.get();
    }
    void Free() {
        m_array.reset();
        m_count = 0;
    }
    T* Get() const { return m_array.get(); }
    int Count() const { return m_count; }

private:
    std::unique_ptr<T[]> m_array;
    int m_count = 0;
};

} // namespace QEL::VY7::Plugins
