/*
 * Spreads flushing over many sweeps by doing one file per call. m_step runs through a single
 * numbering that covers recorder and ventilator files.
 */
#include "acquisition/frame/CFlushCycle.h"

namespace QEL::DAq::Frame {

CFlushCycle::Sink::~Sink() = default;

bool CFlushCycle::OnRefreshLineReachEnd(int r, const Recording& recorder, const Recording& ventilator,
                                        Sink& sink) {
    // With the last flush at 30000, a line at 40000 is still refused and 40001 passes. A line
    // before the last one passes at once.
    if (m_lastLine >= 0 && r - m_lastLine <= kMinIntervalMs && r >= m_lastLine)
        return false;
    m_lastLine = r;
    Step(recorder, ventilator, sink, true);
    return true;
}

void CFlushCycle::Step(const Recording& recorder, const Recording& ventilator, Sink& sink, bool again) {
    const bool rec = recorder.open;
    const bool vent = ventilator.open;
    // With n = 3 and m = 2, steps 0 to 3 are the recorder's, 4 is the ventilator's time and 5 to 6
    // its channels. A closed recorder gives n = -1, which moves the ventilator's time to step 0.
    const int n = rec ? (recorder.config != nullptr ? recorder.count : 0) : -1;
    const int m = vent && ventilator.config != nullptr ? ventilator.count : 0;
    if (rec && m_step == 0) {
        sink.FlushRecorderTime();
        m_step = 1;
        if (n == 0 && !vent)
            m_step = 0;
        return;
    }
    if (rec && m_step >= 1 && m_step <= n) {
        sink.FlushRecorderChannel(recorder.config[m_step - 1] & 0xFFFFu);
        m_step = (m_step == n && !vent) ? 0 : m_step + 1;
        return;
    }
    if (vent && m_step == n + 1) {
        sink.FlushVentilatorTime();
        m_step = m == 0 ? 0 : m_step + 1;
        return;
    }
    if (vent && m_step >= n + 2 && m_step <= n + m + 1) {
        sink.FlushVentilatorChannel(ventilator.config[m_step - n - 2] & 0xFFFFu);
        m_step = m_step == n + m + 1 ? 0 : m_step + 1;
        return;
    }
    // Beyond either list (a configuration changed between two steps) or
    // nothing open: the cycle starts again from its first file.
    m_step = 0;
    if (again && (rec || vent))
        Step(recorder, ventilator, sink, false);
}

} // namespace QEL::DAq::Frame
