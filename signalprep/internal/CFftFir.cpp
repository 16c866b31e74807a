#include "signalprep/internal/CFftFir.h"

#include <fftw3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>

namespace QEL::SignalPrep {

struct CFftFir::Plans {
    fftw_plan forward = nullptr;
    fftw_plan backward = nullptr;
};

namespace {

int TransformLength(int count) {
    // Four times the taps at least, so most of each transform is output.
    int length = 1024;
    while (length < 4 * count)
        length *= 2;
    return length;
}

// Kept for the life of the program: a plan is small, and a filter made on
// another thread may still run one while the program ends.
const CFftFir::Plans* PlansFor(int length) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    static std::map<int, CFftFir::Plans*>* plans = new std::map<int, CFftFir::Plans*>;
    auto found = plans->find(length);
    if (found != plans->end())
        return found->second;
    // Arrays from fftw_malloc, as the ones the plans later run on: the plans
    // may then use aligned vector loads.
    double* real = fftw_alloc_real(static_cast<std::size_t>(length));
    fftw_complex* spectrum = fftw_alloc_complex(static_cast<std::size_t>(length / 2 + 1));
    auto* made = new CFftFir::Plans;
    made->forward = fftw_plan_dft_r2c_1d(length, real, spectrum, FFTW_ESTIMATE);
    made->backward = fftw_plan_dft_c2r_1d(length, spectrum, real, FFTW_ESTIMATE);
    fftw_free(real);
    fftw_free(spectrum);
    if (made->forward == nullptr || made->backward == nullptr)
        throw std::bad_alloc();
    plans->emplace(length, made);
    return made;
}

} // namespace

CFftFir::Buffer::Buffer(std::size_t doubles) : data(fftw_alloc_real(doubles)) {
    if (data == nullptr)
        throw std::bad_alloc();
}

CFftFir::Buffer::~Buffer() {
    fftw_free(data);
}

CFftFir::CFftFir(const double* taps, int count)
    : m_count(count), m_length(TransformLength(count)), m_step(m_length - count + 1),
      m_plans(PlansFor(m_length)), m_spectrum(fftw_alloc_complex(static_cast<std::size_t>(m_length / 2 + 1))),
      m_work(fftw_alloc_complex(static_cast<std::size_t>(m_length / 2 + 1))) {
    if (m_spectrum == nullptr || m_work == nullptr) {
        fftw_free(m_spectrum);
        fftw_free(m_work);
        throw std::bad_alloc();
    }
    // Tap t meets the sample t before the newest: the kernel's impulse
    // response, zero-padded to the transform's length.
    Buffer kernel(static_cast<std::size_t>(m_length));
    std::copy(taps, taps + count, kernel.data);
    std::fill(kernel.data + count, kernel.data + m_length, 0.0);
    auto* spectrum = static_cast<fftw_complex*>(m_spectrum);
    fftw_execute_dft_r2c(m_plans->forward, kernel.data, spectrum);
    const double scale = 1.0 / m_length;
    for (int k = 0; k <= m_length / 2; ++k) {
        spectrum[k][0] *= scale;
        spectrum[k][1] *= scale;
    }
}

CFftFir::~CFftFir() {
    fftw_free(m_spectrum);
    fftw_free(m_work);
}

double* CFftFir::Run(double* in, int outputs) const {
    const int filled = outputs + m_count - 1;
    std::fill(in + filled, in + m_length, 0.0);
    auto* work = static_cast<fftw_complex*>(m_work);
    const auto* kernel = static_cast<const fftw_complex*>(m_spectrum);
    fftw_execute_dft_r2c(m_plans->forward, in, work);
    for (int k = 0; k <= m_length / 2; ++k) {
        const double re = work[k][0] * kernel[k][0] - work[k][1] * kernel[k][1];
        const double im = work[k][0] * kernel[k][1] + work[k][1] * kernel[k][0];
        work[k][0] = re;
        work[k][1] = im;
    }
    fftw_execute_dft_c2r(m_plans->backward, work, in);
    // The circular sums before the kernel's length wrap around; the rest are
    // the outputs.
    return in + (m_count - 1);
}

} // namespace QEL::SignalPrep
