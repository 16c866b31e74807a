// FIR coefficients (fixed tables or designed by AnalysisCore) and the three
// block filters.
#include "signalprep/SignalPrep.h"

#include "detection/analysiscore/AnalysisCore.h"
#include "signalprep/internal/CFixedFirTables.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

using QEL::SignalPrep::CFixedFirTables;

namespace {

constexpr int kKindCompensation = 8;
constexpr int kKindNotch50Hz = 9;
constexpr int kKindNotch60Hz = 10;

// Mean of every fifth sample, from the first; n > 0.
unsigned short BlockReference(const unsigned short* in, int n) {
    int64_t sum = 0;
    int64_t taken = 0;
    for (int i = 0; i < n; i += 5) {
        sum += in[i];
        ++taken;
    }
    return static_cast<unsigned short>(sum / taken);
}

unsigned short SaturateStored(double value) {
    if (value < 0.0) {
        return 0;
    }
    return value > 65535.0 ? 65535 : static_cast<unsigned short>(value);
}

// Shared guard of the three filters: false when there is nothing to write.
bool PrepareOutput(const void* in, int n, const double* coeffs, int order, const void* out, int* outCount) {
    const bool usable = in != nullptr && coeffs != nullptr && out != nullptr && order > 0;
    if (outCount != nullptr) {
        *outCount = usable ? n - order : 0;
    }
    return usable && n > order;
}

// Outputs are formed in chunks, tap by tap across the chunk, so the inner
// loop runs over independent outputs and vectorises.
constexpr int kChunk = 256;

// Linear-phase tables share each coefficient between two taps; checked per
// call because callers pass their own arrays.
bool IsSymmetric(const double* coeffs, int order) {
    for (int j = 0; j < order / 2; ++j) {
        if (coeffs[j] != coeffs[order - 1 - j]) {
            return false;
        }
    }
    return true;
}

// sums[m] = sum over j of coeffs[j] * x[m + order - 1 - j], m < length; x
// holds length + order - 1 values. The general form adds the taps in order.
void AccumulateGeneral(const double* __restrict coeffs, int order, const double* __restrict x, int length,
                       double* __restrict sums) {
    std::fill(sums, sums + length, 0.0);
    for (int j = 0; j < order; ++j) {
        const double c = coeffs[j];
        const double* __restrict xj = x + (order - 1 - j);
        for (int m = 0; m < length; ++m) {
            sums[m] += c * xj[m];
        }
    }
}

// Same sums for symmetric coefficients: the two samples under one coefficient
// are added first, which halves the multiplies. Built twice, the wider vectors
// picked at load time where the processor has them; no contraction to fused
// multiply-adds, so both give the same bits.
__attribute__((target_clones("avx2", "default"))) void AccumulateFolded(const double* __restrict coeffs,
                                                                        int order, const double* __restrict x,
                                                                        int length, double* __restrict sums) {
    const int pairs = order / 2;
    if (order % 2 != 0) {
        const double c = coeffs[pairs];
        const double* __restrict mid = x + pairs;
        for (int m = 0; m < length; ++m) {
            sums[m] = c * mid[m];
        }
    } else {
        std::fill(sums, sums + length, 0.0);
    }
    // Four pairs per pass over the sums keep them in registers longer; each
    // sum still adds its pairs in order.
    int j = 0;
    for (; j + 4 <= pairs; j += 4) {
        const double c0 = coeffs[j];
        const double c1 = coeffs[j + 1];
        const double c2 = coeffs[j + 2];
        const double c3 = coeffs[j + 3];
        const double* __restrict late = x + (order - 1 - j);
        const double* __restrict early = x + j;
        for (int m = 0; m < length; ++m) {
            double s = sums[m];
            s += c0 * (late[m] + early[m]);
            s += c1 * (late[m - 1] + early[m + 1]);
            s += c2 * (late[m - 2] + early[m + 2]);
            s += c3 * (late[m - 3] + early[m + 3]);
            sums[m] = s;
        }
    }
    for (; j < pairs; ++j) {
        const double c = coeffs[j];
        const double* __restrict late = x + (order - 1 - j);
        const double* __restrict early = x + j;
        for (int m = 0; m < length; ++m) {
            sums[m] += c * (late[m] + early[m]);
        }
    }
}

// Filters one block through coeffs in chunks; newest points at the sample met
// by coeffs[0] for the first output. Each chunk of sums goes to emit(m0, sums,
// length).
template <typename Sample, typename Emit>
void FilterChunks(const double* coeffs, int order, const Sample* newest, double ref, int outputs, Emit emit) {
    const bool folded = IsSymmetric(coeffs, order);
    // The window of a chunk, centred on ref, as doubles: the inner loops then
    // read one contiguous type.
    const size_t span0 = static_cast<size_t>(std::min(kChunk, outputs) + order - 1);
    double stackWindow[2 * kChunk];
    std::vector<double> heapWindow(span0 > std::size(stackWindow) ? span0 : 0);
    double* window = heapWindow.empty() ? stackWindow : heapWindow.data();
    double sums[kChunk];
    for (int m0 = 0; m0 < outputs; m0 += kChunk) {
        const int length = std::min(kChunk, outputs - m0);
        const Sample* first = newest + m0 - (order - 1);
        const int span = length + order - 1;
        for (int k = 0; k < span; ++k) {
            window[k] = first[k] - ref;
        }
        if (folded) {
            AccumulateFolded(coeffs, order, window, length, sums);
        } else {
            AccumulateGeneral(coeffs, order, window, length, sums);
        }
        emit(m0, sums, length);
    }
}

} // namespace

extern "C" int DataPrep_GetFirCoeOrder(int order, int kind) {
    switch (kind) {
        case kKindCompensation:
            return CFixedFirTables::kCompensationTaps;
        case kKindNotch50Hz:
        case kKindNotch60Hz:
            return CFixedFirTables::kNotchTaps;
        default:
            return order;
    }
}

extern "C" int DataPrep_FirCoeDesign(double low, double high, double* coeffs, int* order, int kind) {
    if (coeffs == nullptr || order == nullptr) {
        return 0;
    }
    const double* table = nullptr;
    switch (kind) {
        case kKindCompensation:
            table = CFixedFirTables::Compensation();
            break;
        case kKindNotch50Hz:
            table = CFixedFirTables::Notch50Hz();
            break;
        case kKindNotch60Hz:
            table = CFixedFirTables::Notch60Hz();
            break;
        default:
            // The display filters' edges are scaled by 9/7 before the design;
            // AnalysisCore clamps what this pushes past Nyquist.
            return AnalysisCore_DesignFir(low * 9.0 / 7.0, high * 9.0 / 7.0, *order, coeffs, kind);
    }
    const int taps = DataPrep_GetFirCoeOrder(*order, kind);
    std::copy(table, table + taps, coeffs);
    *order = taps;
    return 1;
}

extern "C" bool DataPrep_Filter_Int(const int* in, int n, const double* coeffs, int order, int* out,
                                    int* outCount) {
    if (!PrepareOutput(in, n, coeffs, order, out, outCount)) {
        return true;
    }
    const int h = order / 2;
    // Output m meets the newest sample of its window, in[m + 2h], with coeffs[0].
    FilterChunks(coeffs, order, in + 2 * h, 0.0, n - order, [out](int m0, const double* sums, int length) {
        for (int m = 0; m < length; ++m) {
            // Raw samples are positive offset values: negatives mean garbage,
            // and a sum past the int range is held at its top, not wrapped.
            const double s = sums[m];
            out[m0 + m] = s < 0.0 ? 0 : (s >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(s));
        }
    });
    return true;
}

extern "C" bool DataPrep_Filter_UnShortFine(const unsigned short* in, int n, const double* coeffs, int order,
                                            unsigned short* out, int* outCount, int useGivenReference,
                                            unsigned short reference) {
    if (!PrepareOutput(in, n, coeffs, order, out, outCount)) {
        return true;
    }
    const double ref = useGivenReference != 0 ? reference : BlockReference(in, n);
    const int h = order / 2;
    FilterChunks(coeffs, order, in + 2 * h, ref, n - order,
                 [out, ref](int m0, const double* sums, int length) {
                     for (int m = 0; m < length; ++m) {
                         out[m0 + m] = SaturateStored(ref + sums[m]);
                     }
                 });
    return true;
}

extern "C" bool DataPrep_Filter_UnShort(const unsigned short* in, int n, const double* coeffs, int order,
                                        unsigned short* out, int* outCount) {
    if (!PrepareOutput(in, n, coeffs, order, out, outCount)) {
        return true;
    }
    const double ref = BlockReference(in, n);
    const int h = order / 2;
    // Input i (output i - order) reads in[h + i - j - 1] for tap j while that
    // lies inside the block, that is for every tap up to i = n - h.
    const int plainEnd = std::min(n - 1, n - h); // last input index read plainly
    const int plainOutputs = std::max(0, plainEnd - order + 1);
    FilterChunks(coeffs, order, in + h + order - 1, ref, plainOutputs,
                 [out, ref](int m0, const double* sums, int length) {
                     for (int m = 0; m < length; ++m) {
                         out[m0 + m] = SaturateStored(ref + sums[m]);
                     }
                 });
    for (int i = order + plainOutputs; i < n; ++i) {
        // Near the block end the taps past the last sample read half a filter earlier.
        const int pastEnd = std::clamp(h + i - n, 0, order);
        double s = 0.0;
        for (int j = 0; j < pastEnd; ++j) {
            s += coeffs[j] * (in[i - j - 1] - ref);
        }
        for (int j = pastEnd; j < order; ++j) {
            s += coeffs[j] * (in[h + i - j - 1] - ref);
        }
        out[i - order] = SaturateStored(ref + s);
    }
    return true;
}
