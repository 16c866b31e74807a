#pragma once
// Internal: the stage runs of a curve window. Each entry means "from this
// time on the stage is this code"; -1 is no stage.

#include "curve/CKXStage.h"
#include "curve/curve_export.h"

#include <vector>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CStageRuns {
public:
    // Sets the stage over [start, end), merging with an equal stage before it.
    void Set(int start, int end, int type);
    void Clear() { m_runs.clear(); }
    const std::vector<Element::CKXStage>& Runs() const { return m_runs; }
    // Index of the entry in effect at `time` (the last one not after it); -1 when none.
    int IndexInEffectAt(int time) const;

private:
    std::vector<Element::CKXStage> m_runs;
};

} // namespace QEL::VY7::Curve
