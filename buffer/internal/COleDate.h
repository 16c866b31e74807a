#pragma once
// OLE dates (days since 1899-12-30 as a double) and the calendar dates of
// recording heads, converted in one place.

#include "buffer/_DateTime.h"

namespace QEL::VY7::Buffer::internal {

class COleDate {
public:
    // 0 when the fields do not form a valid date (years 100 to 9999).
    static double FromDateTime(const _DateTime& date);
    // Invalid (NaN, out of range) gives year 0xFFFF, fields 255, day of week 254.
    static _DateTime ToDateTime(double oleDate);
};

} // namespace QEL::VY7::Buffer::internal
