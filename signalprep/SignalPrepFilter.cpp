// FIR coefficients (fixed tables or designed by AnalysisCore) and the three
// block filters.
#include "signalprep/SignalPrep.h"

#include "detection/analysiscore/AnalysisCore.h"
#include "signalprep/internal/CFixedFirTables.h"

#include <algorithm>
#include <climits>
#include <cstdint>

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

// Outputs are formed in chunks, tap by tap across the chunk: each sum still
// adds its taps in order, but the inner loop runs over independent outputs.
constexpr int kChunk = 256;

// sums[m] = sum over j of coeffs[j] * (newest[m - j] - ref), for m < length.
template <typename Sample>
void AccumulateTaps(const double* coeffs, int order, const Sample* newest, double ref, int length,
                    double* sums) {
    std::fill(sums, sums + length, 0.0);
    for (int j = 0; j < order; ++j) {
        const double c = coeffs[j];
        const Sample* x = newest - j;
        for (int m = 0; m < length; ++m) {
            sums[m] += c * (x[m] - ref);
        }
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
    const int outputs = n - order;
    double sums[kChunk];
    for (int m0 = 0; m0 < outputs; m0 += kChunk) {
        const int length = std::min(kChunk, outputs - m0);
        // Output m meets the newest sample of its window, in[m + 2h], with coeffs[0].
        AccumulateTaps(coeffs, order, in + m0 + 2 * h, 0.0, length, sums);
        for (int m = 0; m < length; ++m) {
            // Raw samples are positive offset values: negatives mean garbage,
            // and a sum past the int range is held at its top, not wrapped.
            const double s = sums[m];
            out[m0 + m] = s < 0.0 ? 0 : (s >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(s));
        }
    }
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
    const int outputs = n - order;
    double sums[kChunk];
    for (int m0 = 0; m0 < outputs; m0 += kChunk) {
        const int length = std::min(kChunk, outputs - m0);
        AccumulateTaps(coeffs, order, in + m0 + 2 * h, ref, length, sums);
        for (int m = 0; m < length; ++m) {
            out[m0 + m] = SaturateStored(ref + sums[m]);
        }
    }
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
    double sums[kChunk];
    for (int m0 = 0; m0 < plainOutputs; m0 += kChunk) {
        const int length = std::min(kChunk, plainOutputs - m0);
        AccumulateTaps(coeffs, order, in + h + m0 + order - 1, ref, length, sums);
        for (int m = 0; m < length; ++m) {
            out[m0 + m] = SaturateStored(ref + sums[m]);
        }
    }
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
