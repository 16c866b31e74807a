#pragma once
// Counts the bytes the program holds through operator new, for benchmarks
// that report a detector's peak memory growth. Linking this replaces the
// global operator new and delete of the program (and of the shared
// libraries it loads, which resolve them from the program first).

#include <cstddef>

namespace QEL::Tools::DetectEval {

class CAllocationMeter {
public:
    static std::size_t Current();
    // Highest Current() since the last StartPeak().
    static std::size_t Peak();
    static void StartPeak();
};

} // namespace QEL::Tools::DetectEval
