/*
 * Designs and runs the display filters of a channel: a mains notch followed by a high-, low- or
 * band-pass stage. PrepareChain comes first; it designs the coefficients, adds up the samples both
 * stages consume and switches each stage on only if its design succeeded. Handle then passes
 * samples through the stages that are on, each writing to its own buffer. Cut-offs are given to
 * the design as fractions of half the sample rate.
 */
#include "analysis/view/CViewFilters.h"

#include "platform/log/CQelLog.h"
#include "signalprep/SignalPrep.h"

#include <cmath>
#include <cstdlib>

namespace QEL::VY7::Analysis::View {

CIFilter::~CIFilter() = default;
CIHandler::~CIHandler() = default;
CBaseHandler::~CBaseHandler() = default;

// No size is passed for out, so the caller must provide the room; Filter reserves count - m_taps
// values for the same call.
int CFIRFilter::FilterInto(const unsigned short* in, int count, unsigned short* out, int& outCount) {
    outCount = 0;
    return DataPrep_Filter_UnShort(in, count, m_work.data(), m_taps, out, &outCount) ? 1 : 0;
}

// The buffer only grows, so repeated pages of similar length do not reallocate. For 1000 samples
// and 71 taps it holds at least 929 values.
const unsigned short* CFIRFilter::Filter(const unsigned short* in, int& count) {
    const int needed = count - m_taps;
    if (needed > 0 && static_cast<int>(m_output.size()) < needed)
        m_output.resize(static_cast<std::size_t>(needed));
    int outCount = 0;
    DataPrep_Filter_UnShort(in, count, m_work.data(), m_taps, m_output.data(), &outCount);
    count = outCount;
    return m_output.data();
}

// A changed size also zeroes the array; an unchanged one keeps the old coefficients until the
// design that follows overwrites them.
void CFIRFilter::Reserve(int coefficients) {
    if (coefficients != static_cast<int>(m_work.size())) {
        m_work.assign(static_cast<std::size_t>(coefficients > 0 ? coefficients : 0), 0.0);
        ++m_reallocations;
    }
}

// m_taps is set even when the design fails, so the result, not the tap count, tells whether the
// stage may be switched on.
int CFIRFilter::DesignNotch(int taps, int mainsHz, int sampleRate) {
    Reserve(taps);
    const int result = DataPrep_NotchCoeDesign(mainsHz, sampleRate, m_work.data(), taps);
    m_taps = taps;
    return result;
}

// Room is reserved for the order the library reports, before the design writes into it. The design
// may alter taps, and m_taps takes the final value.
int CFIRFilter::Design(int& taps, double low, double high, int type) {
    Reserve(DataPrep_GetFirCoeOrder(taps, type));
    const int result = DataPrep_FirCoeDesign(low, high, m_work.data(), &taps, type);
    m_taps = taps;
    return result;
}

// The band stage is checked against what the notch left, not the original count: if 150 samples
// shrink to 79, a band of 101 taps refuses them. On 0, outCount and GetOutput must not be used, as
// they can come from an earlier step or call. With both stages off the output is the caller's own
// input pointer.
int CDataHandler::Handle(const unsigned short* in, int count, int& outCount) {
    const unsigned short* current = in;
    int n = count;
    if (m_notchOn) {
        if (m_notch.GetTaps() >= n)
            return 0;
        current = m_notch.Filter(current, n);
    }
    outCount = n;
    if (m_bandOn) {
        if (m_band.GetTaps() >= n)
            return 0;
        current = m_band.Filter(current, n);
    }
    outCount = n;
    m_output = current;
    return 1;
}

int CFilterPrepare::NotchFilterPrepare(CDataHandler& handler, int notchFrequency, int sampleRate,
                                       int /*unused*/, int& delay) {
    int type = 0;
    if (notchFrequency == 50) {
        type = kTypeNotch50;
    } else if (notchFrequency == 60) {
        type = kTypeNotch60;
    } else {
        delay = 0;
        QEL_LOG_FATAL("Unrecognized Notch Frequency! iNotchCurrentFre:%d", notchFrequency);
        return -1;
    }
    // The rates the chain always knew keep the fixed tables; below 50 Hz they
    // ask for a lead-in the page read refuses.
    if (DataPrep_IsFixedChainRate(sampleRate) != 0) {
        int taps = kNotchTaps;
        handler.m_notch.Design(taps, 0.0, 0.0, type);
        delay = kNotchTaps;
        return 1;
    }
    // The fixed tables notch the mains only at 250 Hz: elsewhere the notch is
    // designed for the rate, over the same time span.
    const int taps = DataPrep_TapsAtRate(kNotchTaps, sampleRate);
    // A tap count of 0 must stop here, before DesignNotch would reserve an empty array.
    if (taps == 0 || handler.m_notch.DesignNotch(taps, notchFrequency, sampleRate) != 1) {
        delay = 0;
        QEL_LOG_INFO("No %d Hz notch on a %d Hz channel: the mains frequency lies too close to half the "
                     "sample rate",
                     notchFrequency, sampleRate);
        return 0;
    }
    delay = taps;
    return 1;
}

int CFilterPrepare::HLFilterPrepare(CDataHandler& handler, int sampleRate, const std::string& highPass,
                                    const std::string& lowPass, int& delay) {
    if (highPass == "-1.0" && lowPass == "-1.0") {
        delay = 0;
        return 0;
    }
    int taps = DataPrep_DisplayBandTaps(sampleRate);
    const bool fixedRate = DataPrep_IsFixedChainRate(sampleRate) != 0;
    if (taps == 0) {
        delay = 0;
        return 0;
    }
    // Half the rate in whole Hz, used both for the limit checks and to scale the cut-offs: 35 Hz
    // at 250 Hz becomes 35 / 125 = 0.28.
    const int nyquist = sampleRate / 2;
    const bool highOff = highPass == "-";
    bool lowOff = lowPass == "-";
    // A "-" parses as 0, so these numbers mean something only when the matching off flag is false.
    const double high = std::strtod(highPass.c_str(), nullptr);
    const double low = std::strtod(lowPass.c_str(), nullptr);
    if (!fixedRate && !highOff && high >= nyquist) {
        QEL_LOG_INFO("No high-/low-pass stage on a %d Hz channel: its high-pass %s Hz lies at or above half "
                     "the sample rate",
                     sampleRate, highPass.c_str());
        delay = 0;
        return 0;
    }
    if (!fixedRate && !lowOff && low >= nyquist) {
        QEL_LOG_INFO(
            "No low-pass on a %d Hz channel: its low-pass %s Hz lies at or above half the sample rate",
            sampleRate, lowPass.c_str());
        lowOff = true;
    }
    // Checked after the low-pass may have been dropped above, since that can leave neither side.
    if (highOff && lowOff) {
        delay = 0;
        return 0;
    }
    int designed = 0;
    if (highOff)
        designed = handler.m_band.Design(taps, 0.0, low / nyquist, kTypeLowPass);
    else if (lowOff)
        designed = handler.m_band.Design(taps, high / nyquist, 1.0, kTypeBandPass);
    else
        designed = handler.m_band.Design(taps, high / nyquist, low / nyquist, kTypeBandPass);
    if (designed != 1) {
        // Zero coefficients would draw a flat line.
        QEL_LOG_INFO("No high-/low-pass stage on a %d Hz channel: no band from %s to %s Hz at this rate",
                     sampleRate, highPass.c_str(), lowPass.c_str());
        delay = 0;
        return 0;
    }
    delay = taps;
    return 1;
}

// Rounds up to whole seconds: 71 + 101 taps at 250 Hz need 0.688 s and give 1000 ms, while 71 + 25
// at 50 Hz need 1.92 s and give 2000 ms, just within kMaxLeadMs.
int CFilterPrepare::LeadInMs(int delaySamples, int sampleRate) {
    if (sampleRate <= 0)
        return 0;
    return static_cast<int>(std::ceil(static_cast<float>(delaySamples) / static_cast<float>(sampleRate))) *
           1000;
}

void CFilterPrepare::LogLeadInTooLong(int leadMs) {
    QEL_LOG_FATAL(
        "Prepared Data is not enough! Current prepare million Seconds:%d ms . Please check up singals "
        "which sample frequency bigger than 100 Hz,Is it satisfied with smaller than 3/2*sample "
        "Frequency?",
        leadMs);
}

// The stages run one after the other, so their delays add up.
ChainPlan PrepareChain(CDataHandler& handler, int sampleRate, const std::string& highPass,
                       const std::string& lowPass, bool notchSwitch, int notchFrequency) {
    ChainPlan plan;
    if (notchSwitch)
        plan.notchResult =
            CFilterPrepare::NotchFilterPrepare(handler, notchFrequency, sampleRate, 0, plan.notchDelay);
    plan.bandResult = CFilterPrepare::HLFilterPrepare(handler, sampleRate, highPass, lowPass, plan.bandDelay);
    plan.delay = plan.notchDelay + plan.bandDelay;
    plan.leadMs = CFilterPrepare::LeadInMs(plan.delay, sampleRate);
    if (plan.leadMs > CFilterPrepare::kMaxLeadMs) {
        CFilterPrepare::LogLeadInTooLong(plan.leadMs);
        plan.usable = false;
    }
    // An unrecognized mains frequency (-1) leaves the notch off like a plain 0. The flags are set
    // even when the lead-in is too long, so callers must check usable before filtering.
    handler.m_notchOn = plan.notchResult == 1 ? 1 : 0;
    handler.m_bandOn = plan.bandResult == 1 ? 1 : 0;
    return plan;
}

} // namespace QEL::VY7::Analysis::View
