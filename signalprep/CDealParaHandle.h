#pragma once
// Owner of one DC-removal state for C++ callers: created on construction,
// released on destruction, movable, not copyable.

#include "signalprep/SignalPrep.h"

#include <utility>

namespace QEL::SignalPrep {

class CDealParaHandle {
public:
    CDealParaHandle() : m_state(DataPrep_CreateDealPara()) {}
    ~CDealParaHandle() { DataPrep_ReleaseDealPara(m_state); }
    CDealParaHandle(const CDealParaHandle&) = delete;
    CDealParaHandle& operator=(const CDealParaHandle&) = delete;
    CDealParaHandle(CDealParaHandle&& other) noexcept : m_state(std::exchange(other.m_state, nullptr)) {}
    CDealParaHandle& operator=(CDealParaHandle&& other) noexcept {
        std::swap(m_state, other.m_state);
        return *this;
    }

    // Null only when memory was exhausted.
    DealPara* get() const { return m_state; }
    explicit operator bool() const { return m_state != nullptr; }

private:
    DealPara* m_state;
};

} // namespace QEL::SignalPrep
