#pragma once
// The QRS detector's morphology window as it reads beats in mains hum:
// whether hum beside a QRS is strong enough to move its peak and shape, the
// whole window without the mains (made once per window, and only when a
// beat asks for it), and a stretch about one R peak without it.

#include "detection/ecgdetect/internal/CMainsHum.h"

#include <cstddef>
#include <vector>

namespace QEL::EcgDetect {

class CCalmWindow {
public:
    explicit CCalmWindow(int rate);

    // The rate carries neither mains frequency: there is no hum to read past.
    bool IsEmpty() const { return m_mains.IsEmpty(); }

    // The next window's morphology signal, read until the next call.
    void Reset(const std::vector<double>& window);

    // Mains hum beside the QRS detected at sample `peak`, clear of it and
    // of its neighbours, over a share of the larger of the QRS's own peak
    // (within `reach` samples) and `typical`, the usual R amplitude.
    bool Hummed(std::size_t peak, long reach, double typical) const;

    // The whole window without the mains, and its slope.
    const std::vector<double>& Signal();
    const std::vector<double>& Slope();

    // The slope without the mains of the window's samples [from, to), which
    // reach the notches' settling beyond what is read of them.
    const std::vector<double>& StretchSlope(long from, long to);

private:
    void MakeWhole();

    int m_rate;
    CMainsHum m_mains;
    const std::vector<double>* m_window = nullptr;
    bool m_wholeReady = false;
    std::vector<double> m_whole;
    std::vector<double> m_wholeSlope;
    std::vector<double> m_stretch;
    std::vector<double> m_stretchSlope;
};

} // namespace QEL::EcgDetect
