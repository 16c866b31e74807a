#include "eogdetect/internal/CNightArray.h"

#include <sys/mman.h>

namespace QEL::EogDetect {

CNightArray::CNightArray(size_t capacity) : m_bytes(capacity * sizeof(double)) {
    if (m_bytes == 0) {
        return;
    }
    void* memory =
        ::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) {
        return;
    }
    // Large pages cut the page faults of a whole night by a factor of 512.
    ::madvise(memory, m_bytes, MADV_HUGEPAGE);
    m_data = static_cast<double*>(memory);
}

CNightArray::~CNightArray() {
    if (m_data != nullptr) {
        ::munmap(m_data, m_bytes);
    }
}

} // namespace QEL::EogDetect
