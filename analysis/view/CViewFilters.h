#pragma once
// The display filter chain of the review window: an optional mains notch and
// an optional high-, low- or band-pass FIR stage over stored 16-bit samples.
// These are the view's own classes; the live chain of SuiteCommon has
// classes of the same names in its own namespace, and no file of the
// review program includes both.

#include "analysis/view/analysisview_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::Analysis::View {

// One filter stage over unsigned 16-bit samples.
class ANALYSISVIEW_EXPORT CIFilter {
public:
    CIFilter() = default;
    CIFilter(const CIFilter&) = delete;
    CIFilter& operator=(const CIFilter&) = delete;
    virtual ~CIFilter();
    // Into the caller's buffer; non-zero on success.
    virtual int FilterInto(const unsigned short* in, int count, unsigned short* out, int& outCount) = 0;
    // Into the stage's own buffer, valid until the next call; count becomes the output count.
    virtual const unsigned short* Filter(const unsigned short* in, int& count) = 0;

protected:
    std::vector<double> m_work;
    std::vector<unsigned short> m_output;
};

class ANALYSISVIEW_EXPORT CFIRFilter : public CIFilter {
public:
    int FilterInto(const unsigned short* in, int count, unsigned short* out, int& outCount) override;
    const unsigned short* Filter(const unsigned short* in, int& count) override;
    // Designs the coefficients: the array is reallocated only when the
    // number of coefficients changes. `taps` may be changed by the design.
    int Design(int& taps, double low, double high, int type);
    // A mains notch designed for the channel's rate (channels other than the
    // 250 and 50 Hz ones the fixed tables serve); `taps` as DataPrep_TapsAtRate
    // gives it. 0 when the notch does not fit below half the rate.
    int DesignNotch(int taps, int mainsHz, int sampleRate);
    int GetTaps() const { return m_taps; }
    // How often the coefficient array was reallocated (for the tests).
    int GetReallocations() const { return m_reallocations; }

private:
    void Reserve(int coefficients);

    int m_taps = 0;
    int m_reallocations = 0;
};

class ANALYSISVIEW_EXPORT CIHandler {
public:
    virtual ~CIHandler();
    virtual int Handle(const unsigned short* in, int count, int& outCount) = 0;
};

class ANALYSISVIEW_EXPORT CBaseHandler {
public:
    virtual ~CBaseHandler();
};

// Notch, then band: 1 when filtered, 0 when a switched-on stage has as many
// taps as samples or more.
class ANALYSISVIEW_EXPORT CDataHandler : public CBaseHandler, public CIHandler {
public:
    int Handle(const unsigned short* in, int count, int& outCount) override;
    const unsigned short* GetOutput() const { return m_output; }

    int m_notchOn = 0;
    int m_bandOn = 0;
    CFIRFilter m_notch;
    CFIRFilter m_band;

private:
    const unsigned short* m_output = nullptr;
};

// The two preparation steps and the lead-in they add up to.
class ANALYSISVIEW_EXPORT CFilterPrepare {
public:
    // Filter types of the signal library.
    static constexpr int kTypeLowPass = 0;
    static constexpr int kTypeBandPass = 2;
    static constexpr int kTypeNotch50 = 9;
    static constexpr int kTypeNotch60 = 10;
    // Taps of the fixed notch tables (250 Hz).
    static constexpr int kNotchTaps = 71;
    // The longest lead-in the page read allows.
    static constexpr int kMaxLeadMs = 2000;

    // 1, or -1 for a frequency other than 50 and 60 (FATAL log, delay 0).
    // 250, 50, 25, 8 and 1 Hz channels take the fixed 71-tap tables (the
    // lead-in of the slow ones is refused by the page read); other rates a notch
    // of the same shape designed for the rate, or none (0, delay 0, logged)
    // when the mains frequency lies too close to half the rate.
    static int NotchFilterPrepare(CDataHandler& handler, int notchFrequency, int sampleRate, int unused,
                                  int& delay);
    // 1 designed, 0 no band stage (delay 0). "-" switches a side off; "-1.0"
    // on both sides too. 25 taps at 50 Hz, 101 at 250 Hz, none at 1, 8 and
    // 25 Hz; other rates take as many taps as span the same time as at 250 Hz,
    // and drop a side whose cut-off lies at or above half the rate (a low-pass
    // side alone; a high-pass side takes the stage with it), logged. A band
    // the design cannot give (an empty one) is no stage either, logged.
    static int HLFilterPrepare(CDataHandler& handler, int sampleRate, const std::string& highPass,
                               const std::string& lowPass, int& delay);
    // ceil(delay / rate) seconds in ms, computed in single precision.
    static int LeadInMs(int delaySamples, int sampleRate);
    // The FATAL text for a lead-in above kMaxLeadMs.
    static void LogLeadInTooLong(int leadMs);
};

// The whole chain of one channel as the page read needs it.
struct ChainPlan {
    int notchResult = 0;
    int notchDelay = 0;
    int bandResult = 0;
    int bandDelay = 0;
    int delay = 0;
    int leadMs = 0;
    // False when the lead-in is above kMaxLeadMs (logged).
    bool usable = true;
};

// Prepares `handler` for a channel and returns the plan.
ANALYSISVIEW_EXPORT ChainPlan PrepareChain(CDataHandler& handler, int sampleRate, const std::string& highPass,
                                           const std::string& lowPass, bool notchSwitch, int notchFrequency);

} // namespace QEL::VY7::Analysis::View
