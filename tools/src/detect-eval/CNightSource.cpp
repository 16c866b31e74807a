#include "tools/src/detect-eval/CNightSource.h"

namespace QEL::Tools::DetectEval {

bool CNightSource::Has(std::uint32_t code) const {
    return RateOf(code) > 0;
}

int CNightSource::RateOf(std::uint32_t code) const {
    for (const SourceChannel& c : Channels()) {
        if (c.code == code) {
            return c.rate;
        }
    }
    return 0;
}

} // namespace QEL::Tools::DetectEval
