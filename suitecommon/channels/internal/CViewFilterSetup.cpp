/*
 * Translates a channel's chosen notch and cutoffs into calls on its data handler. Apply settles
 * the notch first, so it takes effect even when no display filter follows, and then requests a
 * low-pass or band-pass whose length DisplayOrder derives from the rate.
 */
#include "suitecommon/channels/internal/CViewFilterSetup.h"

#include "platform/log/CQelLog.h"

namespace QEL::VY7::Common::internal {

namespace {

constexpr int kNotch50Hz = 9;
constexpr int kNotch60Hz = 10;
constexpr int kLowPass = 0;
constexpr int kBandPass = 2;

} // namespace

int CViewFilterSetup::DisplayOrder(int rate) {
    if (rate == 250)
        return 101;
    if (rate == 50)
        return 25;
    // Keeps the tap count odd, so that the filter has a middle tap: 100 Hz gives 50 and thus 51
    // taps.
    const int half = rate / 2;
    return half % 2 == 0 ? half + 1 : half;
}

template <typename T>
void CViewFilterSetup::Apply(Filter::CDataHandler<T>& handler, int rate, const double* lowPass,
                             const double* highPass, int notch, int mains) {
    if (notch == 0)
        handler.SwitchNotchOff();
    else if (mains == 50)
        handler.SwitchNotchOn(kNotch50Hz);
    else if (mains == 60)
        handler.SwitchNotchOn(kNotch60Hz);
    else
        handler.SwitchNotchOff();

    const int half = rate / 2;
    // A rate of 0 or 1 gives a half of 0, which must not reach the divisions below.
    if ((lowPass == nullptr && highPass == nullptr) || half <= 0) {
        if (half <= 0 && (lowPass != nullptr || highPass != nullptr))
            QEL_LOG_WARN("A channel of %d samples per second cannot have a display filter", rate);
        handler.SwitchDisplayFilterOff();
        return;
    }
    const int order = DisplayOrder(rate);
    if (highPass != nullptr) {
        // Edges are fractions of half the rate: 35 Hz at 250 Hz is 35 / 125 = 0.28, and 1.0 leaves
        // the top open.
        const double high = lowPass != nullptr ? *lowPass / half : 1.0;
        handler.SwitchDisplayFilterOn(*highPass / half, high, order, kBandPass);
    } else {
        handler.SwitchDisplayFilterOn(0.0, *lowPass / half, order, kLowPass);
    }
}

template void CViewFilterSetup::Apply<int>(Filter::CDataHandler<int>&, int, const double*, const double*, int,
                                           int);
template void CViewFilterSetup::Apply<unsigned short>(Filter::CDataHandler<unsigned short>&, int,
                                                      const double*, const double*, int, int);

} // namespace QEL::VY7::Common::internal
