/*
 * Keeps one process-wide atomic flag: start-up sets it, shut-down clears it and the query reads
 * it.
 */
#include "curve/CICurve.h"

#include <atomic>

namespace QEL::VY7::Curve {

namespace {
std::atomic<int> g_smoothDrawingValid{0};
} // namespace

int CICurve::GdiplusStartup() {
    g_smoothDrawingValid = 1;
    return 1;
}

void CICurve::GdiplusShutdown() {
    g_smoothDrawingValid = 0;
}

int CICurve::IsGdiplusValid() {
    return g_smoothDrawingValid;
}

} // namespace QEL::VY7::Curve
