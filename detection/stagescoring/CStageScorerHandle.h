#pragma once
// Owner of one staging object for C++ callers: created on construction,
// destroyed on destruction, movable, not copyable.

#include "detection/stagescoring/StageScoring.h"

#include <utility>

namespace QEL::StageScoring {

class CStageScorerHandle {
public:
    CStageScorerHandle() : m_scorer(StageScoring_CreateObject()) {}
    ~CStageScorerHandle() { StageScoring_DestroyObject(m_scorer); }
    CStageScorerHandle(const CStageScorerHandle&) = delete;
    CStageScorerHandle& operator=(const CStageScorerHandle&) = delete;
    CStageScorerHandle(CStageScorerHandle&& other) noexcept
        : m_scorer(std::exchange(other.m_scorer, nullptr)) {}
    CStageScorerHandle& operator=(CStageScorerHandle&& other) noexcept {
        std::swap(m_scorer, other.m_scorer);
        return *this;
    }

    // Null only when memory was exhausted.
    StageScorer* get() const { return m_scorer; }
    explicit operator bool() const { return m_scorer != nullptr; }

private:
    StageScorer* m_scorer;
};

} // namespace QEL::StageScoring
