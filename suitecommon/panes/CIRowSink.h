#pragma once
// What a grid hears from a list of rows kept without a window, so it follows
// row by row instead of being refilled.

#include "suitecommon/suitecommon_export.h"

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CIRowSink {
public:
    virtual ~CIRowSink() = default;
    // Every row changed: show the rows afresh.
    virtual void OnRowsReset() = 0;
    // Insertions come in ascending order of their final place, removals in
    // descending order of their place, so each index holds when it arrives.
    virtual void OnRowInserted(int row) = 0;
    virtual void OnRowRemoved(int row) = 0;
    virtual void OnRowChanged(int row) = 0;
};

} // namespace QEL::VY7::Common
