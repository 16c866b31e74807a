/*
 * Replaces the global operator new and delete so that each block's size is stored in front of it
 * and can be taken off a running total when the block is freed. Allocating raises the total and,
 * where it is exceeded, the peak; the class reads both and can restart the peak from the present
 * total.
 */
#include "tools/src/detect-eval/CAllocationMeter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};
// Each block carries its size in front, kept at the strictest alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
    void* raw = std::malloc(size + kHeader);
    if (raw == nullptr) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(raw) = size;
    const std::size_t now = g_current.fetch_add(size) + size;
    std::size_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop also ends once another thread has stored a value
    // at least as high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(raw) + kHeader;
}

void Free(void* p) {
    if (p == nullptr) {
        return;
    }
    // Steps back to the address malloc returned, where Allocate left the size.
    void* raw = static_cast<char*>(p) - kHeader;
    g_current.fetch_sub(*static_cast<std::size_t*>(raw));
    std::free(raw);
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Free(p);
}

namespace QEL::Tools::DetectEval {

std::size_t CAllocationMeter::Current() {
    return g_current.load();
}

std::size_t CAllocationMeter::Peak() {
    return g_peak.load();
}

void CAllocationMeter::StartPeak() {
    g_peak.store(g_current.load());
}

} // namespace QEL::Tools::DetectEval
