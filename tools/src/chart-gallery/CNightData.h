#pragma once
// A made-up but plausible night for the chart gallery: a hypnogram of 30-second
// epochs in sleep cycles, respiratory events mostly in N2 and REM, and a 1 Hz
// SpO2 trace that dips after each event. The same seed gives the same night.

#include "reportcharts/_ReportChartsVirtualInfo.h"

#include <cstdint>
#include <string>
#include <vector>

class CNightData {
public:
    struct Event {
        int subtype; // respiratory subtype: 8 apnoea, 4 hypopnoea, 1 OSA, 2 CSA, 3 MSA
        int startMs; // from lights off
        int durationMs;
    };

    CNightData(int hours, std::uint32_t seed);

    int DurationMs() const { return m_durationMs; }
    // Stage runs (stage code 2 W, 4 R, 6 N1, 7 N2, 8 N3; start and end in ms).
    const std::vector<QEL::VY7::ReportCharts::_ReportChartsVirtualInfo>& StageRuns() const { return m_runs; }
    const std::vector<Event>& Events() const { return m_events; }
    // SpO2 per second, in per cent.
    const std::vector<unsigned short>& SpO2() const { return m_spo2; }
    // Body-position runs (level 2 prone, 3 supine, 4 left, 5 right), one after
    // the other from 0 to DurationMs().
    const std::vector<QEL::VY7::ReportCharts::_ReportChartsVirtualInfo>& PositionRuns() const {
        return m_positions;
    }
    // Minutes spent in a stage.
    double StageMinutes(int stageCode) const;

private:
    int StageAt(int ms) const;

    int m_durationMs;
    std::vector<QEL::VY7::ReportCharts::_ReportChartsVirtualInfo> m_runs;
    std::vector<Event> m_events;
    std::vector<unsigned short> m_spo2;
    std::vector<QEL::VY7::ReportCharts::_ReportChartsVirtualInfo> m_positions;
};
