#pragma once
// The display filters of one channel as the user chose them: the mains notch
// and a low-pass or band-pass sized by the channel's sample rate. Shared by
// the live and the recorded channel sets.

#include "suitecommon/channels/CDataHandler.h"

namespace QEL::VY7::Common::internal {

class CViewFilterSetup {
public:
    // lowPass, highPass in Hz or null; notch 0 off; mains 50 or 60 (others: notch off).
    template <typename T>
    static void Apply(Filter::CDataHandler<T>& handler, int rate, const double* lowPass,
                      const double* highPass, int notch, int mains);
    // Taps of the display filter at a sample rate.
    static int DisplayOrder(int rate);
};

} // namespace QEL::VY7::Common::internal
