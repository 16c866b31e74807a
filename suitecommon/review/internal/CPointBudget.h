#pragma once
// How many points a curve keeps and how many it drops at a time when full,
// for a page of a given span: the live rule (at least 30 s plus a trim that
// grows with the curve id) and the history rule, which first shrinks the
// span to what the screen can show of a long page.

#include "suitecommon/suitecommon_export.h"

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CPointBudget {
public:
    // Live rule; rate in Hz (a rate of 0 or less gives 0 and 0).
    static void Live(int spanMs, unsigned curveId, int rate, int& maxPoints, int& delPoints);
    // The span the history rule sizes a curve for: the seconds whose points a
    // page of `spanMs` keeps after reduction to `screenColumns` (10 x the
    // full-screen width), never more than the span. The rate must be positive.
    static int HistorySpan(int spanMs, int rate, int screenColumns);
    // History rule: Live over HistorySpan, four times both while scrolling.
    static void History(int spanMs, unsigned curveId, int rate, int screenColumns, bool scrolling,
                        int& maxPoints, int& delPoints);
};

} // namespace QEL::VY7::Common
