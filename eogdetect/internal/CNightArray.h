#pragma once
// A fixed-capacity array of doubles for one night of samples. The address
// space is reserved up front but memory is only committed as samples are
// written, so a short night costs little and growing never copies.

#include <cstddef>

namespace QEL::EogDetect {

class CNightArray {
public:
    explicit CNightArray(size_t capacity);
    ~CNightArray();
    CNightArray(const CNightArray&) = delete;
    CNightArray& operator=(const CNightArray&) = delete;

    // False when the address space could not be reserved.
    bool IsValid() const { return m_data != nullptr; }
    double* Data() { return m_data; }
    const double* Data() const { return m_data; }

private:
    double* m_data = nullptr;
    size_t m_bytes = 0;
};

} // namespace QEL::EogDetect
