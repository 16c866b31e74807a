#pragma once
// Long FIR filters by fast convolution (overlap-save over FFTW's real
// transforms): the sums of CFirKernel with NewestFirst taps, out[m] = sum
// over t of taps[t] * x[m + count - 1 - t], at a cost that grows with the log
// of the tap count instead of with the count. Kernels of a thousand taps and
// more come from channels far faster than 250 Hz, whose display stages keep
// the time span of the 250 Hz ones. The results differ from the direct sums
// only in the last bits of each sum.
//
// Plans are made once per transform length under one lock (FFTW's planner is
// not reentrant); running them on arrays of one's own is, so filters may run
// on several threads at once.

#include <cstddef>
#include <memory>

namespace QEL::SignalPrep {

class CFftFir {
public:
    // Below this many taps, or for fewer outputs than taps, the direct sums
    // are cheaper.
    static constexpr int kShortestKernel = 256;

    // The taps are copied; count at least kShortestKernel.
    CFftFir(const double* taps, int count);
    ~CFftFir();
    CFftFir(const CFftFir&) = delete;
    CFftFir& operator=(const CFftFir&) = delete;

    // Outputs one transform yields.
    int Step() const { return m_step; }
    // The length of one transform: Step() + count - 1 input samples.
    int Length() const { return m_length; }

    // In: `Length()` doubles, of which the first `outputs` + count - 1 are
    // the windows' samples (the rest anything); outputs at most Step().
    // Writes the sums of those outputs into `in` (its contents are lost) and
    // returns where they start.
    double* Run(double* in, int outputs) const;

    // A buffer for Run, aligned as the transforms want it.
    struct Buffer {
        double* data = nullptr;
        explicit Buffer(std::size_t doubles);
        ~Buffer();
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
    };

    // The transforms of one length, shared by every filter.
    struct Plans;

private:
    int m_count;
    int m_length;
    int m_step;
    const Plans* m_plans;
    // The kernel's spectrum scaled by 1 / Length(), Length() / 2 + 1 complex values.
    void* m_spectrum;
    // Room for the input's spectrum.
    void* m_work;
};

} // namespace QEL::SignalPrep
