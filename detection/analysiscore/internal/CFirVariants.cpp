// Built with -ffp-contract=off (see CMakeLists.txt): a fused multiply-add in
// one variant and not in another would change the last bits of the sums.
#include "detection/analysiscore/internal/CFirVariants.h"

#include "detection/analysiscore/internal/VectorLanes.h"

#include <cstring>
#include <type_traits>

namespace QEL::AnalysisCore {

namespace {

using Form = FirForm;

using Lanes::kLanes;
using Lanes::Lanes2;
using Lanes::Lanes4;
using Lanes::Load;
using Lanes::Splat;

// Accumulators per block: enough independent sums to hide the add latency,
// few enough to stay in the 16 vector registers.
constexpr int kRegisters = 8;

// One output at a time; the order of the terms defines the results.
template <Form F>
void Plain(const double* taps, int count, const double* x, int outputs, double* out) {
    const int pairs = count / 2;
    for (int m = 0; m < outputs; ++m) {
        const double* w = x + m;
        double s = 0.0;
        if constexpr (F == Form::Folded) {
            if (count % 2 != 0) {
                s = taps[pairs] * w[pairs];
            }
            for (int t = 0; t < pairs; ++t) {
                s += taps[t] * (w[t] + w[count - 1 - t]);
            }
        } else {
            for (int t = 0; t < count; ++t) {
                s += taps[t] * w[F == Form::OldestFirst ? t : count - 1 - t];
            }
        }
        out[m] = s;
    }
}

// kRegs vectors of neighbouring outputs, each lane adding its terms in the
// order of Plain; the taps are the outer loop so the sums stay in registers.
template <Form F, typename V, int kRegs>
[[gnu::always_inline]] inline void Block(const double* taps, int count, const double* x, double* out) {
    constexpr int kStep = kLanes<V>;
    V acc[kRegs];
#pragma GCC unroll 8
    for (int r = 0; r < kRegs; ++r) {
        acc[r] = V{};
    }
    if constexpr (F == Form::Folded) {
        const int pairs = count / 2;
        if (count % 2 != 0) {
            const V c = Splat<V>(taps[pairs]);
#pragma GCC unroll 8
            for (int r = 0; r < kRegs; ++r) {
                acc[r] = c * Load<V>(x + pairs + r * kStep);
            }
        }
        for (int t = 0; t < pairs; ++t) {
            const V c = Splat<V>(taps[t]);
            const double* early = x + t;
            const double* late = x + (count - 1 - t);
#pragma GCC unroll 8
            for (int r = 0; r < kRegs; ++r) {
                acc[r] += c * (Load<V>(early + r * kStep) + Load<V>(late + r * kStep));
            }
        }
    } else {
        for (int t = 0; t < count; ++t) {
            const V c = Splat<V>(taps[t]);
            const double* at = x + (F == Form::OldestFirst ? t : count - 1 - t);
#pragma GCC unroll 8
            for (int r = 0; r < kRegs; ++r) {
                acc[r] += c * Load<V>(at + r * kStep);
            }
        }
    }
#pragma GCC unroll 8
    for (int r = 0; r < kRegs; ++r) {
        std::memcpy(out + r * kStep, &acc[r], sizeof(V));
    }
}

// Whole blocks, then one more block ending at the last output (it recomputes
// a few outputs with identical bits rather than falling back to scalar code).
template <Form F, typename V, int kRegs>
[[gnu::always_inline]] inline bool Blocks(const double* taps, int count, const double* x, int outputs,
                                          double* out) {
    constexpr int kWidth = kLanes<V> * kRegs;
    if (outputs < kWidth) {
        return false;
    }
    int m = 0;
    for (; m + kWidth <= outputs; m += kWidth) {
        Block<F, V, kRegs>(taps, count, x + m, out + m);
    }
    if (m < outputs) {
        Block<F, V, kRegs>(taps, count, x + outputs - kWidth, out + outputs - kWidth);
    }
    return true;
}

// V void: the plain scalar sums.
template <Form F, typename V>
[[gnu::always_inline]] inline void RunForm(const double* taps, int count, const double* x, int outputs,
                                           double* out) {
    if constexpr (!std::is_void_v<V>) {
        if (Blocks<F, V, kRegisters>(taps, count, x, outputs, out) ||
            Blocks<F, V, 1>(taps, count, x, outputs, out)) {
            return;
        }
    }
    Plain<F>(taps, count, x, outputs, out);
}

template <typename V>
[[gnu::always_inline]] inline void RunLanes(Form form, const double* taps, int count, const double* x,
                                            int outputs, double* out) {
    switch (form) {
        case Form::Folded:
            RunForm<Form::Folded, V>(taps, count, x, outputs, out);
            break;
        case Form::OldestFirst:
            RunForm<Form::OldestFirst, V>(taps, count, x, outputs, out);
            break;
        case Form::NewestFirst:
            RunForm<Form::NewestFirst, V>(taps, count, x, outputs, out);
            break;
    }
}

using RunFunction = void (*)(Form, const double*, int, const double*, int, double*);

void RunPlain(Form form, const double* taps, int count, const double* x, int outputs, double* out) {
    RunLanes<void>(form, taps, count, x, outputs, out);
}

void RunBaseline(Form form, const double* taps, int count, const double* x, int outputs, double* out) {
    RunLanes<Lanes2>(form, taps, count, x, outputs, out);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] void RunAvx2(Form form, const double* taps, int count, const double* x, int outputs,
                                     double* out) {
    RunLanes<Lanes4>(form, taps, count, x, outputs, out);
}
#endif

} // namespace

bool CFirVariants::IsAvailable(Variant variant) {
    static const bool avx2 = Lanes::HasAvx2();
    return variant != Variant::Avx2 || avx2;
}

CFirVariants::Variant CFirVariants::Best() {
    return IsAvailable(Variant::Avx2) ? Variant::Avx2 : Variant::Baseline;
}

void CFirVariants::Run(Variant variant, FirForm form, const double* taps, int count, const double* x,
                       int outputs, double* out) {
    RunFunction run = RunPlain;
    if (variant == Variant::Baseline) {
        run = RunBaseline;
    }
#if defined(__x86_64__) || defined(__i386__)
    if (variant == Variant::Avx2 && IsAvailable(Variant::Avx2)) {
        run = RunAvx2;
    }
#endif
    run(form, taps, count, x, outputs, out);
}

} // namespace QEL::AnalysisCore
