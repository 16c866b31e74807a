/*
 * Synthesises a night of breathing from planted events and runs it through the exported RespDetect
 * functions. Event adds a list entry and Desaturation lowers the stored SpO2 curve; Channel then
 * renders one sensor's samples, asking Factors at each instant how much flow and effort is left.
 * Detect renders the whole night first, feeds it block by block to one detector and gathers what
 * each call returns. Events must be planted before Detect, which changes nothing in the night and
 * can be repeated with other feeds.
 */
#include "foundation/devicemodels/DeviceModels.h"
#include "detection/respdetect/tests/CRespNight.h"

#include "detection/respdetect/CRespDetectorHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace QEL::RespDetect::Test {

namespace {

// Seconds over which an event fades in before its start and out after its end, so the full drop
// holds over the whole planted length.
constexpr double kRamp = 0.3;

double Amplitude(int code) {
    switch (code) {
        case 6:
            return 1000.0;
        case 26:
            return 300.0;
        default:
            return 700.0;
    }
}

} // namespace

// One SpO2 value per whole second, all at 96; a fraction of a second at the end gets none.
CRespNight::CRespNight(double seconds)
    : m_seconds(seconds), m_spo2(static_cast<std::size_t>(seconds), 96.0) {}

CRespNight& CRespNight::Event(double start, double seconds, double drop, Effort effort) {
    m_events.push_back({start, seconds, drop, effort});
    return *this;
}

CRespNight& CRespNight::Desaturation(double start, double fall, int depth) {
    // With start 320, fall 15 and depth 4 the curve is 96 at 320 s, 92 at 335 s, 94 at 340 s and
    // 96 again at 345 s. The fall is a divisor and must be above zero.
    for (std::size_t s = 0; s < m_spo2.size(); ++s) {
        const double u = static_cast<double>(s) - start;
        double d = 0.0;
        if (u >= 0 && u <= fall) {
            d = depth * u / fall;
        } else if (u > fall && u <= fall + 10) {
            d = depth * (1.0 - (u - fall) / 10.0);
        }
        // Taking the minimum lets overlapping desaturations keep the deeper value instead of
        // adding up.
        m_spo2[s] = std::min(m_spo2[s], 96.0 - d);
    }
    return *this;
}

// Events are applied in planting order and assign rather than multiply, so where two overlap the
// later one sets the flow.
void CRespNight::Factors(double t, double& flow, double& effort, bool& paradox) const {
    flow = 1.0;
    effort = 1.0;
    paradox = false;
    for (const Planted& e : m_events) {
        const double u = t - e.start;
        if (u < -kRamp || u > e.seconds + kRamp) {
            continue;
        }
        // The ramp factor is 0 at 0.3 s before the start, 1 from start to end, and 0 again 0.3 s
        // after the end.
        const double r = std::clamp(std::min(u + kRamp, e.seconds + kRamp - u) / kRamp, 0.0, 1.0);
        flow = 1.0 - e.drop * r;
        const bool apnea = e.drop >= 0.9;
        switch (e.effort) {
            case Effort::Throughout:
                // Chest and abdomen move in opposition only when the drop is 0.9 or more; a
                // hypopnea keeps them in phase.
                paradox = apnea;
                break;
            case Effort::Absent:
                effort = 1.0 - 0.97 * r;
                break;
            case Effort::AbsentThenPresent:
                // The first 40 % has 3 % of the effort left, the rest full effort in opposition:
                // in a 30 s event, 12 s without and 18 s with.
                if (u < 0.4 * e.seconds) {
                    effort = 1.0 - 0.97 * r;
                } else {
                    paradox = true;
                }
                break;
        }
    }
}

std::vector<unsigned short> CRespNight::Channel(int code, int rate) const {
    std::vector<unsigned short> out;
    if (code == 21) {
        for (double v : m_spo2) {
            out.push_back(static_cast<unsigned short>(std::lround(v)));
        }
        return out;
    }
    // Seeding with the channel code makes the noise repeatable from run to run, yet different
    // between channels.
    std::mt19937 rng(static_cast<unsigned>(code));
    std::normal_distribution<double> noise(0.0, 0.01 * Amplitude(code));
    const std::size_t n = static_cast<std::size_t>(m_seconds * rate);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        double flow = 1.0;
        double effort = 1.0;
        bool paradox = false;
        Factors(t, flow, effort, paradox);
        const double phase = 2.0 * std::numbers::pi * t / kBreathSeconds;
        const bool isFlow = code == 6 || code == 26 || code == 65;
        const double factor = isFlow ? flow : effort;
        double v =
            Amplitude(code) * factor * std::sin(code == 8 && paradox ? phase + std::numbers::pi : phase);
        // Noise is added after the event factor, so an apnea still carries it in full: pressure at
        // a 0.95 drop swings by 50 steps with a noise deviation of 10.
        v += noise(rng);
        out.push_back(static_cast<unsigned short>(std::clamp(std::nearbyint(32768.0 + v), 0.0, 65535.0)));
    }
    return out;
}

std::vector<RespEvent> CRespNight::Detect(const Feed& feed) const {
    std::vector<RespChannelDesc> descs;
    std::vector<std::vector<unsigned short>> data;
    for (int code : feed.channels) {
        const int rate = code == 6 || code == 26 || code == 65 ? feed.flowRate : 50;
        descs.push_back({static_cast<int32_t>(code == 65 ? kDeviceVentilator : kDeviceJ8Pro), code,
                         static_cast<int16_t>(rate), 255, static_cast<int16_t>(feed.apn),
                         static_cast<int16_t>(feed.hyp), static_cast<int16_t>(feed.minTime * 10),
                         static_cast<int16_t>(feed.maxTime * 10)});
        data.push_back(Channel(code, rate));
    }
    const RespSpo2Desc spo2{static_cast<int16_t>(feed.odPercent), 1, 5000, 180000};
    const std::vector<unsigned short> spo2Data = Channel(21, 1);

    CRespDetectorHandle detector;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(RespDetect_SetParams(detector.get(), descs.data(), static_cast<int>(descs.size()),
                                   feed.spo2 ? &spo2 : nullptr),
              1);
    std::vector<RespEvent> events;
    int block = 0;
    for (double from = 0; from < m_seconds; from += feed.blockSeconds, ++block) {
        const double to = std::min(m_seconds, from + feed.blockSeconds);
        const bool missing = std::find(feed.missingFlowBlocks.begin(), feed.missingFlowBlocks.end(), block) !=
                             feed.missingFlowBlocks.end();
        std::vector<RespBlockData> records;
        for (std::size_t c = 0; c < descs.size(); ++c) {
            const int rate = descs[c].rate;
            // Sample positions come from the night's time, so a block sent without flow does not
            // shift the blocks after it.
            const std::size_t a = static_cast<std::size_t>(from * rate);
            const std::size_t b = static_cast<std::size_t>(to * rate);
            const bool flow = descs[c].channel == 6 || descs[c].channel == 26 || descs[c].channel == 65;
            records.push_back({descs[c].deviceType, descs[c].channel, 0,
                               missing && flow ? 0 : static_cast<int32_t>(b - a),
                               missing && flow ? nullptr : data[c].data() + a});
        }
        if (feed.spo2) {
            const std::size_t a = static_cast<std::size_t>(from);
            const std::size_t b = static_cast<std::size_t>(to);
            records.push_back({kDeviceJ8Pro, 21, 0, static_cast<int32_t>(b - a), spo2Data.data() + a});
        }
        int n = -1;
        const RespEvent* found =
            RespDetect_Analyze(detector.get(), records.data(), static_cast<int>(records.size()), &n);
        EXPECT_GE(n, 0);
        for (int i = 0; found != nullptr && i < n; ++i) {
            // Results of successive calls are appended without removing repeats, so an event
            // reported twice shows up twice in the tests' counts.
            events.push_back(found[i]);
        }
    }
    for (int k = 0; k < feed.emptyCallsAfter; ++k) {
        std::vector<RespBlockData> records;
        for (const RespChannelDesc& d : descs) {
            records.push_back({d.deviceType, d.channel, 0, 0, nullptr});
        }
        int n = -1;
        const RespEvent* found =
            RespDetect_Analyze(detector.get(), records.data(), static_cast<int>(records.size()), &n);
        for (int i = 0; found != nullptr && i < n; ++i) {
            events.push_back(found[i]);
        }
    }
    return events;
}

} // namespace QEL::RespDetect::Test
