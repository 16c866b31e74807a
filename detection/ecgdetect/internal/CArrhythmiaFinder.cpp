// Arrhythmias by the AASM cardiac rules.
#include "detection/ecgdetect/internal/EcgAnalyses.h"

#include <algorithm>
#include <numeric>

namespace QEL::EcgDetect {

namespace {

constexpr int kSustainedMs = 10000;
constexpr int kRateWindow = 5;
constexpr double kAbrupt = 0.8;
// The normal intervals a narrow run's start is compared with lie this close before it.
constexpr int kBeforeMs = 30000;

int InRange(int value, int low, int high, int fallback) {
    return value >= low && value <= high ? value : fallback;
}

struct Span {
    int code;
    double start;
    double end;
};

// Spans where the rate of every kRateWindow consecutive normal intervals
// lies beyond the limit, at least kSustainedMs long. An interval next to
// a non-normal beat, across a gap or longer than a pause breaks the run.
void SustainedRate(const std::vector<EcgRWave>& w, int code, bool above, double bpm, int pauseMs,
                   std::vector<Span>& out) {
    std::vector<std::size_t> run; // beat indexes ending normal intervals, consecutive
    double spanStart = -1.0;
    double spanEnd = -1.0;
    auto flush = [&]() {
        if (spanStart >= 0.0 && spanEnd - spanStart >= kSustainedMs) {
            out.push_back({code, spanStart, spanEnd});
        }
        spanStart = spanEnd = -1.0;
    };
    for (std::size_t i = 1; i < w.size(); ++i) {
        const bool normal = w[i].type == 0 && w[i - 1].type == 0 && w[i].rr > 0 && w[i].rr <= pauseMs;
        if (!normal) {
            run.clear();
            flush();
            continue;
        }
        run.push_back(i);
        if (run.size() < static_cast<std::size_t>(kRateWindow)) {
            continue;
        }
        const std::size_t first = run[run.size() - kRateWindow];
        const double ms = w[i].position - w[first - 1].position;
        const double rate = ms > 0.0 ? 60000.0 * kRateWindow / ms : 0.0;
        if (above ? rate > bpm : rate < bpm) {
            if (spanStart < 0.0) {
                spanStart = w[first - 1].position;
            }
            spanEnd = w[i].position;
        } else {
            flush();
        }
    }
    flush();
}

void Runs(const std::vector<EcgRWave>& w, const ArrhythmiaRules& r, bool wide, std::vector<Span>& out) {
    const double fastMs = 60000.0 / r.heartRate;
    std::size_t i = 0;
    while (i < w.size()) {
        auto fits = [&](std::size_t k) {
            // A beat without a measured width (0) is neither wide nor narrow.
            const bool isWide = w[k].qrsWidth >= r.waveWidth;
            return w[k].rr > 0 && w[k].rr < fastMs && w[k].qrsWidth > 0 && isWide == wide;
        };
        if (!fits(i)) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < w.size() && fits(j + 1)) {
            ++j;
        }
        const std::size_t count = j - i + 1;
        bool take = count >= static_cast<std::size_t>(r.insistBeat);
        if (take && !wide) {
            // Abrupt start: the first interval well under the normal ones
            // before it, those before an artefact too when it ended just
            // before the run (no interval is measured across it).
            std::vector<double> before;
            for (std::size_t k = i;
                 k-- > 0 && before.size() < 8 && w[i].position - w[k].position <= kBeforeMs;) {
                if (w[k].type == 0 && w[k].rr > 0 && w[k].rr <= r.heartPauseMs) {
                    before.push_back(w[k].rr);
                }
            }
            const double mean = before.empty() ? 0.0
                                               : std::accumulate(before.begin(), before.end(), 0.0) /
                                                     static_cast<double>(before.size());
            take = mean > 0.0 && w[i].rr < kAbrupt * mean;
        }
        if (take) {
            out.push_back(
                {wide ? 7 : 8, static_cast<double>(w[i].position), static_cast<double>(w[j].position)});
        }
        i = j + 1;
    }
}

} // namespace

ArrhythmiaRules ArrhythmiaRules::From(const ArrhythmiaRuleInput& input) {
    const ArrhythmiaRules d;
    ArrhythmiaRules r;
    r.tachycardia = InRange(input.tachycardia, 70, 300, d.tachycardia);
    r.bradycardia = InRange(input.bradycardia, 30, 60, d.bradycardia);
    r.heartPauseMs = InRange(input.heartPause, 2000, 10000, d.heartPauseMs);
    r.insistBeat = InRange(input.insistBeat, 2, 300, d.insistBeat);
    r.waveWidth = InRange(input.waveWidth, 10, 500, d.waveWidth);
    r.heartRate = InRange(input.heartRate, 70, 300, d.heartRate);
    r.maxItems = std::max(0, input.maxItems);
    return r;
}

std::vector<EcgArrhythmia> FindArrhythmias(const std::vector<EcgRWave>& w, const ArrhythmiaRules& r) {
    std::vector<Span> spans;
    SustainedRate(w, 4, true, r.tachycardia, r.heartPauseMs, spans);
    SustainedRate(w, 5, false, r.bradycardia, r.heartPauseMs, spans);
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i].rr > r.heartPauseMs) {
            spans.push_back({6, static_cast<double>(w[i - 1].position), static_cast<double>(w[i].position)});
        }
    }
    Runs(w, r, true, spans);
    Runs(w, r, false, spans);
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<EcgArrhythmia> out;
    for (const Span& s : spans) {
        if (static_cast<int>(out.size()) >= r.maxItems) {
            break;
        }
        EcgArrhythmia a{};
        a.number = static_cast<int32_t>(out.size() + 1);
        a.code = s.code;
        a.start = static_cast<int32_t>(s.start);
        a.duration = static_cast<int32_t>(s.end - s.start);
        out.push_back(a);
    }
    return out;
}

} // namespace QEL::EcgDetect
