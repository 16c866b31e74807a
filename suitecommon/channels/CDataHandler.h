#pragma once
// The filter chain of one channel: compensation FIR on raw samples, DC
// removal with 16-bit conversion, optional mains notch and display low-pass
// or band-pass on the 16-bit samples. The result is written to the channel
// file (while recording) and added as points to the channel's curve (while
// displaying).
//
// int: live raw samples, the whole chain. unsigned short: stored samples,
// only the display filters (the compensation filter is configured so that
// its delay can be removed when drawing, but never run).
//
// The display buffer (65785 values) keeps converted samples across blocks so
// that the display filters see the samples before each block. Point times
// come from the sample rate (CSampleClock rules); SetTime moves them back by
// the active filters' half orders. Curve and file are not owned. UI thread only.

#include "suitecommon/channels/CFIRFilter.h"
#include "suitecommon/channels/CIHandler.h"
#include "suitecommon/channels/CRemoveDCFilter.h"
#include "suitecommon/suitecommon_export.h"

#include <cstdint>
#include <vector>

namespace QEL::VY7::Curve {
class CKXCurve;
}
namespace QEL::VY7::Buffer {
class CKXBufferFile;
}

namespace QEL::VY7::Common::Filter {

template <typename T>
class SUITECOMMON_EXPORT CDataHandler : public CIHandler<T> {
public:
    static constexpr int kDisplayCapacity = 65785;
    // Values kept in front when the display buffer starts over.
    static constexpr int kDisplayKept = 500;

    CDataHandler();
    ~CDataHandler() override;
    CDataHandler(const CDataHandler&) = delete;
    CDataHandler& operator=(const CDataHandler&) = delete;

    int Handle(const T* in, T* out, int& count) override;
    int Handle(const T* in, int count) override;
    void SetTime(int ms) override;

    // Where the samples go; null: nothing drawn / stored.
    void SetCurve(QEL::VY7::Curve::CKXCurve* curve) { m_curve = curve; }
    QEL::VY7::Curve::CKXCurve* GetCurve() const { return m_curve; }
    void SetFile(QEL::VY7::Buffer::CKXBufferFile* file) { m_file = file; }
    QEL::VY7::Buffer::CKXBufferFile* GetFile() const { return m_file; }
    void EnableRecord(int on) { m_recordEnabled = on ? 1 : 0; }
    int IsRecordEnabled() const { return m_recordEnabled; }
    void EnableDisplay(int on) { m_displayEnabled = on ? 1 : 0; }
    int IsDisplayEnabled() const { return m_displayEnabled; }

    // Samples per second; keeps the time of the next point's origin.
    void SetRate(int samplesPerSecond);
    int GetRate() const { return m_rate; }
    // Whole milliseconds per sample (1000 / rate), as the chain's step.
    int GetStep() const;
    // Time in ms at which the next point is added.
    int GetTime() const;

    // The 33-tap compensation FIR of the recorder's raw samples (kind 8).
    int DesignCompensation();
    void SetCompensation(int on) { m_compensationOn = on ? 1 : 0; }
    int IsCompensationOn() const { return m_compensationOn; }
    // Raw samples pass DC removal and 16-bit conversion for this channel code.
    void SetConversion(int on, int channelCode);
    int IsConversionOn() const { return m_conversionOn; }

    // Mains notch: kind 9 (50 Hz) or 10 (60 Hz). 0 when the design failed
    // (the notch is then off).
    int SwitchNotchOn(int kind);
    void SwitchNotchOff();
    int IsNotchOn() const { return m_notchOn; }
    // Display filter of `order` taps: kind 0 low-pass (low 0), kind 2
    // band-pass; edges as fractions of half the sample rate. 0 when the
    // design failed (the filter is then off).
    int SwitchDisplayFilterOn(double low, double high, int order, int kind);
    void SwitchDisplayFilterOff();
    int IsDisplayFilterOn() const { return m_displayFilterOn; }

    const CFIRFilter<T>& GetCompensation() const { return m_compensation; }
    const CFIRFilter<unsigned short>& GetNotch() const { return m_notch; }
    const CFIRFilter<unsigned short>& GetDisplayFilter() const { return m_displayFilter; }
    int GetDisplayFill() const { return m_displayFill; }
    int GetSkip() const { return m_skip; }
    int IsContinuing() const { return m_continuing; }
    // The next point starts a new line and the display buffer starts empty.
    void RestartLine();

private:
    int DisplayStep(const unsigned short* values, int count);
    void AddOrSkip(int value);
    void Advance() { ++m_nextIndex; }
    int HalfOrders() const;
    void KeepDisplayTail(int incoming);
    // Stores the low 16 bits of each value.
    template <typename V>
    void Write(const V* values, int count);
    void EmitHeldBack(int order, int otherHalf);

    int m_originMs = 0;
    std::int64_t m_nextIndex = 0;
    int m_rate = 0;
    QEL::VY7::Curve::CKXCurve* m_curve = nullptr;
    QEL::VY7::Buffer::CKXBufferFile* m_file = nullptr;
    std::vector<unsigned short> m_display;
    int m_displayFill = 0;
    int m_skip = 0;
    int m_recordEnabled = 0;
    int m_displayEnabled = 0;
    int m_compensationOn = 0;
    int m_conversionOn = 0;
    int m_notchOn = 0;
    int m_displayFilterOn = 0;
    int m_continuing = 0;
    int m_writeFailed = 0;
    CFIRFilter<T> m_compensation;
    CRemoveDCFilter<T, unsigned short> m_dc;
    CFIRFilter<unsigned short> m_notch;
    CFIRFilter<unsigned short> m_displayFilter;
    std::vector<unsigned char> m_bytes;
};

extern template class CDataHandler<int>;
extern template class CDataHandler<unsigned short>;

} // namespace QEL::VY7::Common::Filter
