#pragma once
// A ventilator recorded in three parts (two restarts), for the tests of the
// views that draw it: part k holds kSeconds[k] stored seconds, the first
// arriving at kArrival[k] ms of the night; numbered on while away (a jump in
// its index) or not (its index runs on). Its flow's sample i holds i, so a
// drawn point says which stored second it came with.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace BufferTest {

struct VentilatorParts {
    static constexpr int kRate = 25;
    static constexpr int kSeconds[] = {60, 80, 40};
    static constexpr std::int64_t kArrival[] = {20300, 140500, 260700};

    std::vector<int> seconds;          // its device second of each stored second
    std::vector<std::int64_t> arrival; // night ms of each stored second
    std::vector<int> lastOfPart;       // index position of each part's last second

    static VentilatorParts Make(bool numberedWhileAway) {
        VentilatorParts parts;
        int second = 0;
        for (int k = 0; k < 3; ++k) {
            if (k > 0 && numberedWhileAway)
                second += 3 + 4 * k;
            for (int j = 0; j < kSeconds[k]; ++j) {
                parts.seconds.push_back(second++);
                parts.arrival.push_back(kArrival[k] + 1000 * j);
            }
            parts.lastOfPart.push_back(static_cast<int>(parts.seconds.size()) - 1);
        }
        return parts;
    }

    // Night ms of sample i.
    std::int64_t SampleAt(std::size_t i) const {
        return arrival[i / kRate] + 1000 / kRate * static_cast<std::int64_t>(i % kRate);
    }

    // What a drawing of the flow gets wrong in the night's [from, to): a
    // sample drawn elsewhere than where it arrived, or one arriving there
    // not drawn. `points` hold (night ms, value); a last point at the end of
    // its second (the line drawn on to there) is no sample. Empty when right.
    std::string DrawnWrongly(const std::vector<std::pair<std::int64_t, int>>& points, std::int64_t from,
                             std::int64_t to) const {
        std::vector<bool> drawn(seconds.size() * kRate);
        std::string wrong;
        for (std::size_t p = 0; p < points.size() && wrong.size() < 400; ++p) {
            const auto [at, value] = points[p];
            const auto i = static_cast<std::size_t>(value);
            if (value < 0 || i >= drawn.size()) {
                wrong += "value " + std::to_string(value) + " at " + std::to_string(at) + "; ";
            } else if (at == SampleAt(i)) {
                drawn[i] = true;
            } else if (!(p + 1 == points.size() && at == arrival[i / kRate] + 1000)) {
                wrong += "sample " + std::to_string(i) + " at " + std::to_string(at) + " for " +
                         std::to_string(SampleAt(i)) + "; ";
            }
        }
        for (std::size_t i = 0; i < drawn.size() && wrong.size() < 400; ++i) {
            if (!drawn[i] && SampleAt(i) >= from && SampleAt(i) < to)
                wrong += "sample " + std::to_string(i % kRate) + " of stored second " +
                         std::to_string(i / kRate) + " missing; ";
        }
        return wrong;
    }
};

} // namespace BufferTest
