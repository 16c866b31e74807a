/*
 * Slides a set of coefficients over a block of samples and writes one clamped integer per
 * position. Raw and Stored both hand Chunks a small writer; Chunks subtracts the reference while
 * converting a stretch of input to doubles, has the direct kernel or the fast convolution form the
 * sums, and passes them to the writer before the next stretch overwrites the buffer. The
 * converting and writing loops are reached through a table of function pointers, plain or AVX2,
 * chosen once per process.
 */
#include "signalprep/internal/CBlockFilter.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <vector>

namespace QEL::SignalPrep {

namespace {

// The per-sample loops run in groups of a fixed size, a form GCC vectorises
// at -O2 as well; the few samples left over go one by one. Each loop is built
// twice, the wider vectors picked at the first call where the processor has
// them. The pick is our own, not an ifunc: ifunc resolvers run before the
// thread sanitizer's runtime has started.
constexpr int kGroup = 8;

// Inlining is forced so that the body takes on the instruction set of the function it lands in.
// With n = 20, two groups cover 16 samples and the second loop takes the last 4.
template <typename Sample>
[[gnu::always_inline]] inline void CentreGroups(const Sample* in, int n, double reference, double* out) {
    int k = 0;
    for (; k + kGroup <= n; k += kGroup) {
        for (int g = 0; g < kGroup; ++g) {
            out[k + g] = in[k + g] - reference;
        }
    }
    for (; k < n; ++k) {
        out[k] = in[k] - reference;
    }
}

// Raw samples are positive offset values: negatives mean garbage, and a sum
// past the int range is held at its top, not wrapped.
[[gnu::always_inline]] inline int HeldRaw(double sum) {
    // The top is tested before the cast because converting a double outside the int range is
    // undefined. 2.9 gives 2, -0.5 gives 0 and 3e9 gives INT_MAX.
    return sum < 0.0 ? 0 : (sum >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(sum));
}

[[gnu::always_inline]] inline unsigned short SaturatedStored(double value) {
    return value < 0.0 ? 0 : (value > 65535.0 ? 65535 : static_cast<unsigned short>(value));
}

[[gnu::always_inline]] inline void WriteRawGroups(const double* sums, int n, int* out) {
    int m = 0;
    for (; m + kGroup <= n; m += kGroup) {
        for (int g = 0; g < kGroup; ++g) {
            out[m + g] = HeldRaw(sums[m + g]);
        }
    }
    for (; m < n; ++m) {
        out[m] = HeldRaw(sums[m]);
    }
}

[[gnu::always_inline]] inline void WriteStoredGroups(const double* sums, int n, double reference,
                                                     unsigned short* out) {
    int m = 0;
    for (; m + kGroup <= n; m += kGroup) {
        for (int g = 0; g < kGroup; ++g) {
            // The reference goes back in before the clamp, so the limits apply to the stored
            // value: reference 32768 with a sum of -40000 gives 0, with 40000 it gives 65535.
            out[m + g] = SaturatedStored(reference + sums[m + g]);
        }
    }
    for (; m < n; ++m) {
        out[m] = SaturatedStored(reference + sums[m]);
    }
}

// Both tables below are filled by position, so the order of these members must match theirs.
struct Loops {
    void (*centreRaw)(const int*, int, double, double*);
    void (*centreStored)(const unsigned short*, int, double, double*);
    void (*writeRaw)(const double*, int, int*);
    void (*writeStored)(const double*, int, double, unsigned short*);
};

constexpr Loops kPlainLoops{
    [](const int* in, int n, double reference, double* out) { CentreGroups(in, n, reference, out); },
    [](const unsigned short* in, int n, double reference, double* out) {
        CentreGroups(in, n, reference, out);
    },
    [](const double* sums, int n, int* out) { WriteRawGroups(sums, n, out); },
    [](const double* sums, int n, double reference, unsigned short* out) {
        WriteStoredGroups(sums, n, reference, out);
    }};

#if defined(__x86_64__) || defined(__i386__)
// Compiled for AVX2 whatever the rest of the build targets, so it may be reached only after the
// processor check in PickLoops.
[[gnu::target("avx2")]] void CentreRawAvx2(const int* in, int n, double reference, double* out) {
    CentreGroups(in, n, reference, out);
}

[[gnu::target("avx2")]] void CentreStoredAvx2(const unsigned short* in, int n, double reference,
                                              double* out) {
    CentreGroups(in, n, reference, out);
}

[[gnu::target("avx2")]] void WriteRawAvx2(const double* sums, int n, int* out) {
    WriteRawGroups(sums, n, out);
}

[[gnu::target("avx2")]] void WriteStoredAvx2(const double* sums, int n, double reference,
                                             unsigned short* out) {
    WriteStoredGroups(sums, n, reference, out);
}

constexpr Loops kAvx2Loops{CentreRawAvx2, CentreStoredAvx2, WriteRawAvx2, WriteStoredAvx2};
#endif

const Loops& PickLoops() {
#if defined(__x86_64__) || defined(__i386__)
    // Makes the check below valid even when the first filter runs from a static constructor.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return kAvx2Loops;
#endif
    return kPlainLoops;
}

// Picked once, at the first filter run (thread-safe static initialisation).
const Loops& ActiveLoops() {
    static const Loops& loops = PickLoops();
    return loops;
}

void Centre(const int* in, int n, double reference, double* out) {
    ActiveLoops().centreRaw(in, n, reference, out);
}

void Centre(const unsigned short* in, int n, double reference, double* out) {
    ActiveLoops().centreStored(in, n, reference, out);
}

void WriteRaw(const double* sums, int n, int* out) {
    ActiveLoops().writeRaw(sums, n, out);
}

void WriteStored(const double* sums, int n, double reference, unsigned short* out) {
    ActiveLoops().writeStored(sums, n, reference, out);
}

} // namespace

// The pointer is kept beside the kernel because Chunks reads the coefficients again for each run
// by fast convolution.
CBlockFilter::CBlockFilter(const double* coeffs, int order, AnalysisCore::FirFolding folding)
    : m_kernel(coeffs, order, AnalysisCore::FirTapOrder::NewestFirst, folding), m_coeffs(coeffs),
      m_order(order) {}

// Each stretch reads length + order - 1 samples and shares order - 1 of them with the next, so the
// caller must provide outputs + order - 1 samples. With order 33, 600 outputs come as 256, 256 and
// 88 from 288, 288 and 120 samples.
template <typename Sample, typename Emit>
void CBlockFilter::Chunks(const Sample* oldest, double reference, int outputs, Emit emit) const {
    // The kernel's spectrum is made only for a run that uses it.
    if (m_coeffs != nullptr && m_order >= CFftFir::kShortestKernel && outputs >= m_order) {
        // Order 300 gives a transform of 2048 and a step of 2048 - 300 + 1 = 1749, so 5000 outputs
        // take runs of 1749, 1749 and 1502.
        const CFftFir fft(m_coeffs, m_order);
        CFftFir::Buffer window(static_cast<size_t>(fft.Length()));
        for (int m0 = 0; m0 < outputs; m0 += fft.Step()) {
            const int length = std::min(fft.Step(), outputs - m0);
            Centre(oldest + m0, length + m_order - 1, reference, window.data);
            // Run returns a pointer into window, so emit has to use the sums before Centre fills
            // the buffer again.
            emit(m0, fft.Run(window.data, length), length);
        }
        return;
    }
    // The first stretch is the longest, so a buffer that holds it holds the later ones. The stack
    // array is enough up to order 257: 256 + 257 - 1 = 512.
    const size_t firstSpan = static_cast<size_t>(std::min(kChunk, outputs) + m_order - 1);
    double stackWindow[2 * kChunk];
    std::vector<double> heapWindow(firstSpan > std::size(stackWindow) ? firstSpan : 0);
    double* window = heapWindow.empty() ? stackWindow : heapWindow.data();
    double sums[kChunk];
    for (int m0 = 0; m0 < outputs; m0 += kChunk) {
        const int length = std::min(kChunk, outputs - m0);
        Centre(oldest + m0, length + m_order - 1, reference, window);
        m_kernel.Run(window, length, sums);
        emit(m0, sums, length);
    }
}

void CBlockFilter::Raw(const int* oldest, int outputs, int* out) const {
    // out may be the same array as oldest: a stretch is copied to doubles before its outputs are
    // written, and later stretches read only past them.
    Chunks(oldest, 0.0, outputs,
           [out](int m0, const double* sums, int length) { WriteRaw(sums, length, out + m0); });
}

void CBlockFilter::Stored(const unsigned short* oldest, double reference, int outputs,
                          unsigned short* out) const {
    // Samples equal to the reference become zeros and sum to zero, so a flat block at the
    // reference comes back unchanged whatever the coefficients.
    Chunks(oldest, reference, outputs, [out, reference](int m0, const double* sums, int length) {
        WriteStored(sums, length, reference, out + m0);
    });
}

} // namespace QEL::SignalPrep
