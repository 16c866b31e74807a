// FIR coefficients (fixed tables or designed by AnalysisCore) and the three
// block filters.
#include "signalprep/SignalPrep.h"

#include "detection/analysiscore/AnalysisCore.h"
#include "signalprep/internal/CBlockFilter.h"
#include "signalprep/internal/CFixedFirTables.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

using QEL::AnalysisCore::FirFolding;
using QEL::SignalPrep::CBlockFilter;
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

// Shared guard of the three filters: false when there is nothing to write.
bool PrepareOutput(const void* in, int n, const double* coeffs, int order, const void* out, int* outCount) {
    const bool usable = in != nullptr && coeffs != nullptr && out != nullptr && order > 0;
    if (outCount != nullptr) {
        *outCount = usable ? n - order : 0;
    }
    return usable && n > order;
}

// Output m of DataPrep_Filter_Int and DataPrep_Filter_UnShortFine meets the
// newest sample of its window, in[m + 2 * (order / 2)], with coeffs[0]; with
// an even order the window starts one sample in.
template <typename Sample>
const Sample* OldestOfFirstWindow(const Sample* in, int order) {
    return in + 2 * (order / 2) - (order - 1);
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

extern "C" int DataPrep_TapsAtRate(int tapsAt250Hz, int sampleRate) {
    if (sampleRate < 1 || tapsAt250Hz < 1) {
        return 0;
    }
    const long long scaled = (static_cast<long long>(tapsAt250Hz) * sampleRate + 125) / 250;
    return static_cast<int>(std::max<long long>(3, scaled | 1));
}

extern "C" int DataPrep_IsFixedChainRate(int sampleRate) {
    return sampleRate == 1 || sampleRate == 8 || sampleRate == 25 || sampleRate == 50 || sampleRate == 250
               ? 1
               : 0;
}

extern "C" int DataPrep_DisplayBandTaps(int sampleRate) {
    switch (sampleRate) {
        case 1:
        case 8:
        case 25:
            return 0;
        case 50:
            return 25;
        case 250:
            return 101;
        default:
            // As long in time as the 250 Hz stage.
            return DataPrep_TapsAtRate(101, sampleRate);
    }
}

extern "C" int DataPrep_NotchCoeDesign(double mainsHz, int sampleRate, double* coeffs, int order) {
    // Half the band stopped around the mains frequency, and how far the notch
    // reaches either side (-3 dB) at the tap count of DataPrep_TapsAtRate.
    constexpr double kHalfStop = 1.5;
    constexpr double kReach = 4.0;
    if (coeffs == nullptr || order < 3 || order % 2 == 0 || sampleRate < 1 || !(mainsHz > kHalfStop) ||
        mainsHz + kReach > sampleRate / 2.0) {
        return 0;
    }
    const double nyquist = sampleRate / 2.0;
    // Unit gain at the mains frequency, taken from a unit impulse.
    std::vector<double> band(static_cast<std::size_t>(order));
    if (AnalysisCore_DesignFir((mainsHz - kHalfStop) / nyquist, (mainsHz + kHalfStop) / nyquist, order,
                               band.data(), 2) != 1) {
        return 0;
    }
    for (int i = 0; i < order; ++i) {
        coeffs[i] = -band[static_cast<std::size_t>(i)];
    }
    coeffs[order / 2] += 1.0;
    return 1;
}

extern "C" bool DataPrep_Filter_Int(const int* in, int n, const double* coeffs, int order, int* out,
                                    int* outCount) {
    if (!PrepareOutput(in, n, coeffs, order, out, outCount)) {
        return true;
    }
    CBlockFilter(coeffs, order).Raw(OldestOfFirstWindow(in, order), n - order, out);
    return true;
}

extern "C" bool DataPrep_Filter_UnShortFine(const unsigned short* in, int n, const double* coeffs, int order,
                                            unsigned short* out, int* outCount, int useGivenReference,
                                            unsigned short reference) {
    if (!PrepareOutput(in, n, coeffs, order, out, outCount)) {
        return true;
    }
    const double ref = useGivenReference != 0 ? reference : BlockReference(in, n);
    CBlockFilter(coeffs, order).Stored(OldestOfFirstWindow(in, order), ref, n - order, out);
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
    CBlockFilter(coeffs, order).Stored(in + h, ref, plainOutputs, out);
    const int tailOutputs = n - order - plainOutputs;
    if (tailOutputs == 0) {
        return true;
    }
    // Near the block end the taps past the last sample read half a filter
    // earlier: the windows of these outputs slide over the block followed by
    // copies of the samples h before. Their sums stay in tap order, as they
    // always were, so their results do not move.
    const int firstTail = order + plainOutputs; // input index of the first tail output
    const int windowStart = h + firstTail - order;
    const size_t span = static_cast<size_t>(tailOutputs + order - 1);
    unsigned short stackWindow[2 * CBlockFilter::kChunk];
    std::vector<unsigned short> heapWindow(span > std::size(stackWindow) ? span : 0);
    unsigned short* window = heapWindow.empty() ? stackWindow : heapWindow.data();
    for (size_t k = 0; k < span; ++k) {
        const int p = windowStart + static_cast<int>(k);
        window[k] = p < n ? in[p] : in[p - h];
    }
    CBlockFilter(coeffs, order, FirFolding::Never).Stored(window, ref, tailOutputs, out + plainOutputs);
    return true;
}
