#pragma once
// A few minutes or hours of breathing built in the test, at the default
// tables' rates (flow, thermistor and belts at 50 Hz, SpO2 once a second),
// with apneas, hypopneas and desaturations where the test puts them, fed to
// RespDetect as the respiration pass feeds it: one-hour blocks from the
// analysed start, one record per channel plus the SpO2 record.
//
// Breaths last 3 s (an inspiration onset every 3 s from 0); events start on
// an onset so that their length in breaths is exact.

#include "detection/respdetect/RespDetect.h"

#include <vector>

namespace QEL::RespDetect::Test {

enum class Effort { Throughout, Absent, AbsentThenPresent };

struct Feed {
    std::vector<int> channels{6, 26, 7, 8};
    int flowRate = 50;
    int apn = 10;
    int hyp = 70;
    int minTime = 10;
    int maxTime = 150;
    bool spo2 = true;
    int odPercent = 4;
    double blockSeconds = 3600.0;
    // Blocks (0-based) whose flow records come without samples.
    std::vector<int> missingFlowBlocks;
    // Calls with empty records after the night.
    int emptyCallsAfter = 0;
};

class CRespNight {
public:
    static constexpr double kBreathSeconds = 3.0;

    explicit CRespNight(double seconds);

    // Flow and thermistor fall by `drop` (0.95: to 5 %) over [start, start + seconds).
    CRespNight& Event(double start, double seconds, double drop, Effort effort = Effort::Throughout);
    // SpO2 falls from 96 by `depth` over `fall` s from `start`, and is back 10 s later.
    CRespNight& Desaturation(double start, double fall, int depth);

    std::vector<RespEvent> Detect(const Feed& setup = {}) const;

private:
    struct Planted {
        double start;
        double seconds;
        double drop;
        Effort effort;
    };
    // Flow factor and effort factor (negative: the abdomen moves against the chest) at t.
    void Factors(double t, double& flow, double& effort, bool& paradox) const;
    std::vector<unsigned short> Channel(int code, int rate) const;

    double m_seconds;
    std::vector<Planted> m_events;
    std::vector<double> m_spo2;
};

} // namespace QEL::RespDetect::Test
