// Pulse transit time with the blood-pressure estimate of Chen et al. 2000,
// and the ST level by the conventions of the European ST-T database.
#include "detection/ecgdetect/internal/EcgAnalyses.h"
#include "detection/ecgdetect/internal/CMainsHum.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace QEL::EcgDetect {

namespace {

constexpr int kBlockMs = 5000;
constexpr double kPulseFromMs = 50.0;
constexpr double kPulseToMs = 600.0;
constexpr double kShortestPttMs = 50.0;
constexpr double kLongestPttMs = 500.0;
// Chen et al.'s vessel coefficient gamma, per mmHg.
constexpr double kGamma = 0.017;
// Slower pulse channels are smooth already: a filter would round the foot.
constexpr int kPulseSmoothFromHz = 100;

std::uint16_t Pressure(double v) {
    return static_cast<std::uint16_t>(std::clamp(std::lround(v), 0L, 400L));
}

int InRange(int value, int low, int high, int fallback) {
    return value >= low && value <= high ? value : fallback;
}

// R peak to the foot of the pulse wave by the intersecting tangents: the
// tangent at the steepest rise meets the level of the trough before it.
// The steepest rise is the steepest chord between neighbouring samples, its
// tangent point the chord's middle: a chord's slope is the true slope there
// to second order, where a difference over two samples falls short on a
// rounded upstroke (at 50 Hz by enough to put every foot 3 to 4 ms early).
double PulseArrival(const Window& p, double rMs) {
    const long n = static_cast<long>(p.x.size());
    const long from = std::max(1L, static_cast<long>(std::ceil(p.IndexOf(rMs + kPulseFromMs))));
    const long to = std::min(n - 2, static_cast<long>(std::floor(p.IndexOf(rMs + kPulseToMs))));
    if (from >= to) {
        return -1.0;
    }
    long steepest = from;
    double slope = p.x[from + 1] - p.x[from];
    for (long i = from + 1; i <= to; ++i) {
        const double chord = p.x[i + 1] - p.x[i];
        if (chord > slope) {
            slope = chord;
            steepest = i;
        }
    }
    if (slope <= 0.0) {
        return -1.0;
    }
    const long troughFrom = std::max(0L, static_cast<long>(std::floor(p.IndexOf(rMs))));
    double trough = p.x[steepest];
    for (long i = troughFrom; i <= steepest; ++i) {
        trough = std::min(trough, p.x[i]);
    }
    const double middle = 0.5 * (p.x[steepest] + p.x[steepest + 1]);
    const double footIndex = static_cast<double>(steepest) + 0.5 - (middle - trough) / slope;
    const double ptt = p.MsOf(footIndex) - rMs;
    return ptt >= kShortestPttMs && ptt <= kLongestPttMs ? ptt : -1.0;
}

// Mains hum around the ST segment of the beat at `rMs` of `x`: its 50- or
// 60-Hz swing over the segment (a line through it taken off) is more than
// a small share of the R wave.
bool Hummed(const Window& x, double rMs, const StPoints& points, const CMainsHum& mains) {
    constexpr double kHumShare = 0.03;
    const long from = std::max(0L, std::lround(x.IndexOf(rMs + points.j)));
    const long to = std::min(static_cast<long>(x.x.size()) - 1, std::lround(x.IndexOf(rMs + points.k)));
    const long n = to - from + 1;
    if (n < 4) {
        return false;
    }
    const double height = std::fabs(x.At(rMs) - x.At(rMs + points.i));
    return mains.Amplitude(x.x, static_cast<std::size_t>(from), static_cast<std::size_t>(n)) >
           kHumShare * height;
}

// The stretch of `x` about the beat at `rMs` where its levels are read,
// without the mains, with room for the notches to settle.
void CalmStretch(const Window& x, double rMs, const StPoints& points, const CMainsHum& mains, Window& calm) {
    const long from =
        std::max(0L, static_cast<long>(std::floor(x.IndexOf(rMs + points.i - CMainsHum::kSettleMs))));
    const long to =
        std::min(static_cast<long>(x.x.size()),
                 static_cast<long>(std::ceil(x.IndexOf(rMs + points.k + CMainsHum::kSettleMs))) + 1);
    calm.rate = x.rate;
    calm.startMs = x.MsOf(static_cast<double>(from));
    calm.x.assign(x.x.begin() + from, x.x.begin() + std::max(from, to));
    mains.Remove(calm.x);
}

} // namespace

std::vector<EcgPttItem> AnalyzePttBlocks(const std::vector<EcgRWave>& waves, CSignalReader& pulse,
                                         int lengthSeconds, const PttCalibration& calibration, int& median) {
    const int blocks = std::max(0, lengthSeconds * 1000 / kBlockMs);
    std::vector<double> sum(static_cast<std::size_t>(blocks), 0.0);
    std::vector<int> count(static_cast<std::size_t>(blocks), 0);
    std::vector<double> all;
    Window window;
    std::size_t next = 0;
    for (int step = 0; step < pulse.Steps(); ++step) {
        int coreFrom = 0;
        int coreTo = 0;
        const bool read = pulse.Read(step, window, coreFrom, coreTo);
        if (read && window.rate >= kPulseSmoothFromHz) {
            ZeroPhase(AnalysisCore::CIirFilter::ButterworthLowPass(2, std::min(10.0, window.rate * 0.4),
                                                                   window.rate),
                      window.x);
        }
        while (next < waves.size() && waves[next].position < coreTo) {
            const EcgRWave& r = waves[next++];
            if (!read || r.position < coreFrom || r.type != 0) {
                continue;
            }
            const int block = r.position / kBlockMs;
            if (block < 0 || block >= blocks) {
                continue;
            }
            const double ptt = PulseArrival(window, r.position);
            if (ptt > 0.0) {
                sum[static_cast<std::size_t>(block)] += ptt;
                ++count[static_cast<std::size_t>(block)];
                all.push_back(ptt);
            }
        }
    }
    median = 0;
    if (!all.empty()) {
        std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2), all.end());
        median = static_cast<int>(std::lround(all[all.size() / 2]));
    }
    std::vector<EcgPttItem> items(static_cast<std::size_t>(blocks), EcgPttItem{});
    for (std::size_t b = 0; b < items.size(); ++b) {
        if (count[b] == 0 || median <= 0) {
            continue;
        }
        const double ptt = sum[b] / count[b];
        // Chen et al.: P = P0 - 2 / (gamma x PTT0) x (PTT - PTT0); the
        // diastolic pressure moves in proportion.
        const double change = -2.0 / (kGamma * median) * (ptt - median);
        const double sbp = calibration.systolic + change;
        const double dbp = calibration.diastolic + change * calibration.diastolic / calibration.systolic;
        items[b].sbp = Pressure(sbp);
        items[b].dbp = Pressure(dbp);
        items[b].mbp = Pressure(dbp + (sbp - dbp) / 3.0);
        items[b].avgPtt = static_cast<std::uint16_t>(std::clamp(std::lround(ptt), 0L, 65535L));
    }
    return items;
}

StPoints StPoints::From(const StAnalysisInput& input) {
    StPoints p;
    const bool inRange = input.pointI >= -500 && input.pointK <= 500;
    const bool ordered =
        input.pointI < input.pointJ && input.pointJ < input.pointSt && input.pointSt <= input.pointK;
    if (inRange && ordered) {
        p.i = input.pointI;
        p.j = input.pointJ;
        p.st = input.pointSt;
        p.k = input.pointK;
    }
    p.qrsNum = InRange(input.qrsNum, 1, 64, 8);
    return p;
}

std::vector<EcgStItem> AnalyzeStBlocks(const std::vector<EcgRWave>& waves, CSignalReader& ecg, int rate,
                                       const StPoints& points) {
    struct Values {
        double i, j, st, k;
    };
    std::vector<EcgStItem> items;
    std::deque<Values> last;
    int block = -1;
    bool measured = false;
    auto finish = [&]() {
        if (block >= 0 && measured && !last.empty()) {
            double level = 0.0;
            double rise = 0.0;
            for (const Values& v : last) {
                level += v.st - v.i;
                rise += v.k - v.j;
            }
            level /= static_cast<double>(last.size());
            rise /= static_cast<double>(last.size());
            const double slope = points.k > points.j ? rise * 1000.0 / (points.k - points.j) : 0.0;
            EcgStItem item{};
            item.block = block;
            item.value = static_cast<int16_t>(std::clamp(std::lround(level), -32768L, 32767L));
            item.slope = static_cast<int16_t>(std::clamp(std::lround(slope), -32768L, 32767L));
            items.push_back(item);
        }
        measured = false;
    };
    const auto lowPass = AnalysisCore::CIirFilter::ButterworthLowPass(2, std::min(40.0, rate * 0.4), rate);
    // Mains hum is no ST level: beats read inside it are measured without it.
    const CMainsHum mains(rate);
    Window window;
    Window calm;
    std::size_t next = 0;
    for (int step = 0; step < ecg.Steps(); ++step) {
        int coreFrom = 0;
        int coreTo = 0;
        const bool read = ecg.Read(step, window, coreFrom, coreTo);
        if (read) {
            ZeroPhase(lowPass, window.x);
        }
        while (next < waves.size() && waves[next].position < coreTo) {
            const EcgRWave& r = waves[next++];
            if (!read || r.position < coreFrom || r.type != 0) {
                continue;
            }
            const int b = r.position / kBlockMs;
            if (b >= ecg.LengthSeconds() * 1000 / kBlockMs) {
                continue;
            }
            if (b != block) {
                finish();
                block = b;
            }
            const double p = r.position;
            const bool hummed = !mains.IsEmpty() && Hummed(window, p, points, mains);
            if (hummed) {
                CalmStretch(window, p, points, mains, calm);
            }
            const Window& read = hummed ? calm : window;
            last.push_back({read.At(p + points.i), read.At(p + points.j), read.At(p + points.st),
                            read.At(p + points.k)});
            if (last.size() > static_cast<std::size_t>(points.qrsNum)) {
                last.pop_front();
            }
            measured = true;
        }
    }
    finish();
    return items;
}

} // namespace QEL::EcgDetect
