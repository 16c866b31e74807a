// Baseline (DC) removal with caller-owned state, and ECG-artefact removal.
#include "signalprep/SignalPrep.h"

#include "signalprep/internal/CProductWork.h"
#include "signalprep/internal/CZoomGroups.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

using QEL::SignalPrep::CProductWork;
using QEL::SignalPrep::CZoomGroups;
using QEL::SignalPrep::ZoomGroup;

namespace {

constexpr int kMethodExponential = 1;
// Equals 1 << 8, so once the start is complete, sum >> 8 in DataPrep_RemoveDC is the mean of the
// samples taken.
constexpr int kRemoveDcStartSamples = 256;

// One setting for all states, read once per block by DataPrep_RemoveDC. Relaxed order is enough
// because no other data is published with it.
std::atomic<int> g_removeDcMethod{kMethodExponential};

// Each window must equal 1 << its shift, since the filters multiply by window - 1 but divide by
// shifting.
struct Windows {
    int window1;
    int shift1;
    int window2;
    int shift2;
};

Windows WindowsFor(int channelCode, bool productWork) {
    switch (CZoomGroups::GroupOf(channelCode)) {
        case ZoomGroup::Eeg:
        case ZoomGroup::Emg:
        case ZoomGroup::LegEmg:
            return productWork ? Windows{128, 7, 64, 6} : Windows{64, 6, 32, 5};
        case ZoomGroup::Eog:
            return productWork ? Windows{128, 7, 64, 6} : Windows{32, 5, 32, 5};
        case ZoomGroup::Ecg:
            return productWork ? Windows{512, 9, 512, 9} : Windows{64, 6, 64, 6};
        case ZoomGroup::Other:
            break;
    }
    return Windows{64, 6, 64, 6};
}

// A state takes the windows of its channel's group once, at its first block.
void TakeWindows(int channelCode, DealPara& p) {
    // A non-zero window1 marks a state that has its windows. A later change of channel code or of
    // the switch does not reach it; that takes a new state.
    if (p.window1 != 0) {
        return;
    }
    const Windows w = WindowsFor(channelCode, CProductWork::IsOn());
    p.window1 = w.window1;
    p.shift1 = w.shift1;
    p.window2 = w.window2;
    p.shift2 = w.shift2;
}

// Clamps before the cast, as converting an out-of-range double to an integer type is undefined.
// Fractions are cut off.
unsigned short SaturateStored(double value) {
    if (value < 0.0) {
        return 0;
    }
    return value > 65535.0 ? 65535 : static_cast<unsigned short>(value);
}

} // namespace

extern "C" DealPara* DataPrep_CreateDealPara() {
    // Yields null when memory runs out, so no exception crosses the C interface. The caller owns
    // the state and hands it back to DataPrep_ReleaseDealPara.
    return new (std::nothrow) DealPara{};
}

extern "C" void DataPrep_ReleaseDealPara(DealPara* state) {
    delete state;
}

extern "C" int DataPrep_RemoveDCSetMethod(int method) {
    g_removeDcMethod.store(method, std::memory_order_relaxed);
    return method;
}

// Subtracts a baseline smoothed twice: a running mean over window1, then a second one over
// window2. Until window1 samples have been taken, the mean of those so far serves as baseline.
// With window1 = 64 and a first block of 250, 64 samples are summed, the next one sets phase 2,
// and all 250 outputs use the running form.
extern "C" bool DataPrep_RemoveDCNew(int channelCode, const int* in, int* out, int count, DealPara* state) {
    // The first call reads the ProductWork switch, whatever it is given.
    CProductWork::IsOn();
    if (state == nullptr) {
        return false;
    }
    if (count <= 0 || in == nullptr || out == nullptr) {
        return true;
    }
    DealPara& p = *state;
    TakeWindows(channelCode, p);
    if (p.phase != 2) {
        for (int i = 0; i < count; ++i) {
            if (p.taken >= p.window1) {
                p.phase = 2;
                break;
            }
            p.phase = 1;
            p.sum += in[i];
            p.taken += 1;
        }
        // taken is at least 1 here, because window1 is non-zero and the block is not empty.
        p.baseline1 = p.baseline2 = p.sum / p.taken;
    }
    // Every sample of the block passes here, also those just taken above.
    for (int i = 0; i < count; ++i) {
        const int64_t x = in[i];
        if (p.phase == 1) {
            const int64_t mean = p.sum / p.taken;
            p.baseline2 = ((p.taken - 1) * p.baseline2 + mean) / p.taken;
            p.baseline1 = mean;
        } else {
            // The sum gives up one average share and gains x. With windows 64 and 32, sum 6400 and
            // both baselines 100, x = 164 makes the sum 6464, baseline1 101 and baseline2 3201 >>
            // 5 = 100, so 64 is written.
            p.sum = p.sum - p.baseline1 + x;
            p.baseline1 = p.sum >> p.shift1;
            p.baseline2 = ((p.window2 - 1) * p.baseline2 + p.baseline1) >> p.shift2;
        }
        out[i] = static_cast<int>(x - p.baseline2);
    }
    return true;
}

// Inverts DataPrep_RemoveDCNew sample by sample by searching for the x that would have produced y.
// This reproduces the input only if the state starts with the sums and baselines the removal had
// in phase 2 before the same sample.
extern "C" bool DataPrep_RestoreDCNew(int channelCode, const int* in, int* out, int count, DealPara* state) {
    if (state == nullptr || count <= 0 || in == nullptr || out == nullptr) {
        return state != nullptr;
    }
    DealPara& p = *state;
    TakeWindows(channelCode, p);
    // Skips the averaging start, which has no counterpart here.
    p.phase = 2;
    for (int i = 0; i < count; ++i) {
        const int64_t y = in[i];
        // The part of the next sum that does not depend on the unknown x.
        const int64_t rest = p.sum - p.baseline1;
        // The removal's output x - baseline2(x) rises by 0 or 1 with each step
        // of x, so it meets y, and each correction comes at it from one side.
        const auto written = [&](int64_t x) {
            return x - (((p.window2 - 1) * p.baseline2 + ((rest + x) >> p.shift1)) >> p.shift2);
        };
        // Starts from the old baseline. With sum 6400, both baselines 100 and windows 64 and 32, y
        // = 4000 starts at 4100; that would write 3999, so one correction gives 4101.
        int64_t x = y + p.baseline2;
        for (int step = 0; step < 64; ++step) {
            const int64_t gap = y - written(x);
            if (gap == 0) {
                break;
            }
            x += gap;
        }
        // Advances the state exactly as the removal does, using the unclamped x; a change to
        // either formula must be made in both.
        p.sum = rest + x;
        p.baseline1 = p.sum >> p.shift1;
        p.baseline2 = ((p.window2 - 1) * p.baseline2 + p.baseline1) >> p.shift2;
        out[i] = static_cast<int>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    }
    return true;
}

// Works in two stages: 256 samples build the starting sum without output, then each block is
// corrected by the selected method. False means that out was not written.
extern "C" bool DataPrep_RemoveDC(const int* in, int* out, int count, DealPara* state) {
    if (state == nullptr) {
        return false;
    }
    DealPara& p = *state;
    if (p.phase < 0 || p.phase > 2) {
        return true;
    }
    if (count <= 0 || in == nullptr || out == nullptr) {
        return p.phase == 2;
    }
    if (p.phase != 2) {
        // The block that completes the start is dropped, as are its remaining
        // samples: the caller gets output from the next block on.
        for (int i = 0; i < count; ++i) {
            // The switch needs a sample beyond the 256th: with blocks of 128, the third block
            // completes the start and the fourth is the first to give output.
            if (p.taken >= kRemoveDcStartSamples) {
                p.phase = 2;
                break;
            }
            p.phase = 1;
            p.sum += in[i];
            p.taken += 1;
        }
        return false;
    }
    if (g_removeDcMethod.load(std::memory_order_relaxed) == kMethodExponential) {
        for (int i = 0; i < count; ++i) {
            // A leaky sum of about 256 samples that includes the current one: sum 25600 and input
            // 356 give 25856, baseline 101 and output 255.
            p.sum = p.sum - (p.sum >> 8) + in[i];
            p.baseline1 = static_cast<int32_t>(p.sum >> 8);
            out[i] = static_cast<int>(in[i] - p.baseline1);
        }
        return true;
    }
    // Slow tracking: steps of 0.4 % of the distance, so differences below 250
    // leave the baseline where it is.
    int32_t baseline = static_cast<int32_t>(p.sum >> 8);
    for (int i = 0; i < count; ++i) {
        const int x = in[i];
        if (x > baseline) {
            // The cast drops the fraction, so a distance of 600 moves the baseline by 2, not 2.4.
            // Subtracting as double keeps large distances from overflowing int.
            baseline += static_cast<int32_t>((static_cast<double>(x) - baseline) * 0.004);
        } else {
            baseline -= static_cast<int32_t>((static_cast<double>(baseline) - x) * 0.004);
        }
        p.baseline1 = baseline;
        out[i] = x - baseline;
    }
    return true;
}

// Copies the block, then overwrites 15 samples around each R peak, from r - 5 to r + 9, with
// random values between the levels at the two edges.
extern "C" bool DataPrep_RemoveECGArtifact(const unsigned short* in, int n, const int* rPeaks, int count,
                                           unsigned short* out) {
    if (rPeaks == nullptr || count < 1 || in == nullptr || out == nullptr) {
        return false;
    }
    if (n <= 0) {
        return true;
    }
    for (int i = 0; i < n; ++i) {
        out[i] = in[i];
    }
    for (int p = 0; p < count; ++p) {
        // Held in 64 bits so that r - 5 and r + 9 cannot overflow.
        const int64_t r = rPeaks[p];
        // A peak whose 15 samples all lie outside the block has nothing to blank.
        if (r - 5 >= n || r + 9 < 0) {
            continue;
        }
        // Edge levels come from in, not out, so overlapping peaks do not build on each other's
        // noise. Edges outside the block use its first or last sample.
        const int a = in[r - 5 < 0 ? 0 : r - 5];
        const int b = in[r + 9 >= n ? n - 1 : r + 9];
        if (a == 0 || a == 65535) {
            continue; // saturated: no level to draw the noise from
        }
        // The spread is at least 200 and keeps its sign: a = 33000 and b = 32900 give d = 200, so
        // values run from 33000 down to about 32802.
        int d = a - b;
        if (d >= 0 && d < 200) {
            d = 200;
        } else if (d < 0 && d > -200) {
            d = -200;
        }
        for (int64_t k = r - 5; k <= r + 9; ++k) {
            if (k < 0 || k >= n) {
                continue;
            }
            out[k] = SaturateStored(a - (std::rand() % 100) * 0.01 * d);
        }
    }
    return true;
}
