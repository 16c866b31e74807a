#pragma once
// A drawable object of the curve library. Keeps the process-wide start-up
// flag of the smooth drawing: Qt's raster engine needs no start-up, so the
// calls only keep their contract (idempotent start, shut-down once).

#include "curve/CIDrawObj.h"
#include "curve/curve_export.h"

namespace QEL::VY7::Curve {

class CURVE_EXPORT CICurve : public CIDrawObj {
public:
    // Returns 1; a second call does nothing more.
    static int GdiplusStartup();
    // Clears the flag when it was set; nothing otherwise.
    static void GdiplusShutdown();
    static int IsGdiplusValid();
};

} // namespace QEL::VY7::Curve
