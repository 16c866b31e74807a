/*
 * Keeps one count, shared by all callers, of the bytes the files may still grow by; takes and
 * give-backs change it by compare-and-swap, so threads need no lock.
 */
#include "buffer/CSmallDisk.h"

#include "buffer/internal/SmallDiskRoom.h"

#include <atomic>

namespace QEL::VY7::Buffer {

namespace {

constexpr std::int64_t kOff = -1;
std::atomic<std::int64_t> g_room{kOff};

} // namespace

void CSmallDisk::Limit(std::int64_t bytes) {
    g_room.store(bytes < 0 ? 0 : bytes);
}

void CSmallDisk::Free(std::int64_t bytes) {
    std::int64_t room = g_room.load();
    // A failed exchange reloads room, so kOff is tested again and an Unlimit in between is not
    // overwritten.
    while (room != kOff && bytes > 0 && !g_room.compare_exchange_weak(room, room + bytes)) {
    }
}

void CSmallDisk::Unlimit() {
    g_room.store(kOff);
}

std::int64_t CSmallDisk::Room() {
    return g_room.load();
}

namespace internal {

bool SmallDiskIsOn() {
    return g_room.load(std::memory_order_relaxed) != kOff;
}

bool SmallDiskTake(std::int64_t bytes) {
    std::int64_t room = g_room.load();
    do {
        if (room == kOff)
            return true;
        // Nothing is taken in part: with 100 left, a take of 150 leaves 100.
        if (room < bytes)
            return false;
    } while (!g_room.compare_exchange_weak(room, room - bytes));
    return true;
}

void SmallDiskGiveBack(std::int64_t bytes) {
    CSmallDisk::Free(bytes);
}

} // namespace internal

} // namespace QEL::VY7::Buffer
