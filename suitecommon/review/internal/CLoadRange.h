#pragma once
// The range most recently loaded into the curves and the rule that keeps a
// growing page from reading again what it holds: a request that starts
// inside the loaded range and ends beyond it loads only the new tail.

#include "suitecommon/suitecommon_export.h"

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CLoadRange {
public:
    // The range to read for [start, end) into [from, to); 1 when only the
    // tail is new. The loaded range becomes [start, end) either way.
    int Apply(int start, int end, int& from, int& to);
    void Reset() {
        m_start = 0;
        m_end = 0;
    }
    int Start() const { return m_start; }
    int End() const { return m_end; }

private:
    int m_start = 0;
    int m_end = 0;
};

} // namespace QEL::VY7::Common
