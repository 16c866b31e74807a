/*
 * Turns the two filtered EOG signals and the baseline of the first into one event list per
 * channel. Run picks the windows in which the channels move against each other, then walks the
 * samples and closes an episode at a deep trough or at the end of its window. Each closed episode
 * is searched for peaks in both signals, and clear peaks become rapid events. If there are none,
 * the episode's length and the m_tall flag decide its single event. The lists are never cleared,
 * so a scanner is meant for one run.
 */
#include "eogdetect/internal/CEogEpisodeScanner.h"

#include <cmath>
#include <cstdint>

namespace QEL::EogDetect {

namespace {

// Times are always converted at 250 samples per second.
constexpr double kSamplesPerSecond = 250.0;

constexpr double kCandidateCorrelation = -0.3;
constexpr int kTroughGapSamples = 30;
constexpr int kPeakSettleSamples = 50;
constexpr int kFirstEvaluatedPeak = 200;
constexpr int kSearchSamples = 200;
constexpr int kLeftSearchMisses = 60;
constexpr int kScanStopsBeforeEnd = 200;

// Integer running sums that truncate after every addition.
void Add(int64_t& sum, double value) {
    // Dropping the fraction each time affects the result: 5 + 2.7 is kept as 7, and adding -0.9
    // then gives 6. Plain double sums could move a window across the correlation limit.
    sum = static_cast<int64_t>(static_cast<double>(sum) + value);
}

} // namespace

CEogEpisodeScanner::CEogEpisodeScanner(const double* f1, const double* f2, const double* baseline, int total)
    : m_f1(f1), m_f2(f2), m_baseline(baseline), m_total(total) {}

int CEogEpisodeScanner::ToMs(int samples) {
    return static_cast<int>(samples / kSamplesPerSecond * 1000.0);
}

std::vector<CEogEpisodeScanner::Window> CEogEpisodeScanner::CandidateWindows() const {
    std::vector<Window> windows;
    // A rest shorter than a full window is left out: 1200 samples give windows at 0 and 500 only.
    for (int start = 0; start + kWindowSamples <= m_total; start += kWindowSamples) {
        int64_t s1 = 0, s2 = 0, s11 = 0, s22 = 0, s12 = 0;
        for (int i = start; i < start + kWindowSamples; ++i) {
            Add(s1, m_f1[i]);
            Add(s2, m_f2[i]);
            Add(s11, m_f1[i] * m_f1[i]);
            Add(s22, m_f2[i] * m_f2[i]);
            Add(s12, m_f1[i] * m_f2[i]);
        }
        // The division is between integers, so the mean loses its fraction too: 1499 / 500 gives
        // 2.
        const double m1 = static_cast<double>(s1 / kWindowSamples);
        const double m2 = static_cast<double>(s2 / kWindowSamples);
        const double var1 = static_cast<double>(s11) - kWindowSamples * m1 * m1;
        const double var2 = static_cast<double>(s22) - kWindowSamples * m2 * m2;
        if (var1 <= 0.0 || var2 <= 0.0) {
            continue; // a flat channel has no correlation
        }
        const double r = (static_cast<double>(s12) - kWindowSamples * m1 * m2) / std::sqrt(var1 * var2);
        if (r < kCandidateCorrelation) {
            windows.push_back({start, start + kWindowSamples - 1});
        }
    }
    return windows;
}

void CEogEpisodeScanner::Run() {
    const std::vector<Window> windows = CandidateWindows();
    size_t current = 0;
    int episodeStart = 0;
    int episodeEnd = 0;
    bool newEpisode = true;
    bool endedAtTrough = false;
    bool endedAtWindow = false;
    bool pending = false;
    int lastTroughMinimum = 0;
    // The trough under construction.
    int minPos = 0;
    double minValue = 0.0;
    int run = 0;
    int gap = 0;

    for (int i = 0; i < m_total - kScanStopsBeforeEnd && current < windows.size(); ++i) {
        const Window& w = windows[current];
        if (i >= w.start && i <= w.end) {
            if (newEpisode) {
                newEpisode = false;
                // After a trough the next episode starts right behind its lowest sample, not where
                // the trough was recognised: a minimum at 700 recognised at 760 gives a start of
                // 701.
                episodeStart = endedAtTrough && !endedAtWindow ? lastTroughMinimum + 1 : i;
                endedAtTrough = false;
                endedAtWindow = false;
            }
            if (m_f1[i] <= m_baseline[i]) {
                if (run == 0 || m_f1[i] < minValue) {
                    minPos = i;
                    minValue = m_f1[i];
                }
                ++run;
                gap = 0;
            } else if (run > 0) {
                // Samples above the baseline also count towards the run, and up to 30 in a row are
                // bridged. The 31st ends the trough, so 85 samples below plus these 31 make a run
                // of 116.
                ++run;
                ++gap;
                if (gap > kTroughGapSamples) {
                    const double depth = m_baseline[minPos] - m_f1[minPos];
                    // A shallow trough must be long to end an episode, while one deeper than 1000
                    // does so at any length. Other troughs are dropped and the episode goes on.
                    if ((run > 110 && depth > 600) || depth > 1000) {
                        lastTroughMinimum = minPos;
                        episodeEnd = minPos;
                        endedAtTrough = true;
                        pending = true;
                        newEpisode = true;
                        if (i == w.end) {
                            ++current;
                        }
                    }
                    run = 0;
                    gap = 0;
                }
            }
        } else if (i > w.end) {
            // This sample only closes the window. With windows 0-499 and 500-999, sample 500 ends
            // the first episode at 499 and the next one opens at 501.
            ++current;
            if (!newEpisode) {
                episodeEnd = i - 1;
                endedAtWindow = true;
                newEpisode = true;
                run = 0;
                gap = 0;
                pending = true;
            }
        }
        if (pending) {
            EvaluateEpisode(episodeStart, episodeEnd);
            pending = false;
        }
    }
}

void CEogEpisodeScanner::EvaluateEpisode(int start, int end) {
    FindPeaks(m_f1, start, end, 1);
    FindPeaks(m_f2, start, end, 2);
    const int length = end - start;
    // Used only when neither channel had a clear peak. Lengths are in samples, so 50 is 200 ms and
    // 250 is 1 s. An episode from 1000 to 1300 without a tall peak becomes a slow event at 4000 ms
    // lasting 1200 ms.
    if (!m_found && length > 50) {
        EogEvent event{};
        if (length < 250) {
            event.subtype = 1;
            event.channel = 1;
        } else {
            event.subtype = m_tall ? 3 : 2;
            event.channel = m_tall ? 2 : 1;
        }
        event.start = ToMs(start);
        event.duration = ToMs(length);
        (event.channel == 1 ? m_channel1 : m_channel2).push_back(event);
    }
    // Both flags belong to one episode; left set, they would suppress or reclassify the next one.
    m_found = false;
    m_tall = false;
}

void CEogEpisodeScanner::FindPeaks(const double* x, int start, int end, int channel) {
    if (end < start) {
        return;
    }
    std::vector<MinimumPair> pairs;
    int recorded = 0;
    int slotPos = 0;
    double slotValue = 0.0;
    bool rising = false;
    int since = 0;
    for (int k = start; k <= end; ++k) {
        // The slot starts at 0, so only positive samples can form a peak. A peak is settled after
        // 50 samples without a higher one, or at the episode's end.
        if (x[k] > slotValue) {
            slotPos = k;
            slotValue = x[k];
            rising = true;
            since = 0;
        } else if (rising) {
            ++since;
        }
        if (since >= kPeakSettleSamples || k == end) {
            // Also drops an empty slot, whose position is 0. Beyond sample 200 the left search, at
            // most 199 steps back, stays inside the signal.
            if (slotPos > kFirstEvaluatedPeak) {
                EvaluatePeak(x, start, end, slotPos, slotValue, channel, pairs, recorded);
            }
            // The next peak begins in a fresh slot.
            slotPos = 0;
            slotValue = 0.0;
            rising = false;
            since = 0;
        }
    }
}

void CEogEpisodeScanner::EvaluatePeak(const double* x, int start, int end, int peakPos, double peakValue,
                                      int channel, std::vector<MinimumPair>& pairs, int& recorded) {
    // Left minimum: each step back must beat the minimum by a growing margin.
    const int previousRight = pairs.empty() ? -1 : pairs.back().rightPos;
    int leftPos = 0;
    double leftValue = peakValue;
    int misses = 0;
    double margin = 10.0;
    // The margin keeps growing even after a new minimum: one step back must be more than 10 lower,
    // 40 steps back more than 400 lower than the minimum so far.
    for (int k = peakPos - 1; k >= peakPos - (kSearchSamples - 1); --k, margin += 10.0) {
        // Stops at the right minimum of the last kept pair, so neighbouring movements do not
        // overlap.
        if (k <= start || k <= previousRight) {
            break;
        }
        if (x[k] + margin < leftValue) {
            leftValue = x[k];
            leftPos = k;
            misses = 0;
        } else if (++misses >= kLeftSearchMisses) {
            break;
        }
    }
    // Right minimum, with a margin of one per sample.
    int rightPos = 0;
    double rightValue = peakValue;
    for (int k = peakPos + 1; k < peakPos + kSearchSamples && k < end; ++k) {
        if (x[k] + (k - peakPos) < rightValue) {
            rightValue = x[k];
            rightPos = k;
        }
    }
    const int width = rightPos - leftPos;
    // Position 0 means no minimum was found. A missing right one makes the width negative; a
    // missing left one would make it too large, so it is tested by itself.
    if (width <= 80 || leftPos == 0 || width >= 2500) {
        return;
    }
    // Kept even if the peak proves unclear, so it still limits the left search of the next peak.
    pairs.push_back({leftPos, leftValue, rightPos, rightValue});
    // Example: a peak of 3000 between minima of 800 and 1500 is not 2500 above either, but more
    // than 1000 above both, so it is clear.
    const bool clearPeak = peakValue >= leftValue + 2500 || peakValue >= rightValue + 2500 ||
                           (peakValue > leftValue + 1000 && peakValue > rightValue + 1000 && width > 60);
    if (clearPeak) {
        // Set even when the event limit is reached, so the fallback by length stays off.
        m_found = true;
        if (recorded < kMaxEventsPerPeakSearch) {
            ++recorded;
            EogEvent event{};
            event.subtype = 1;
            event.channel = channel;
            event.start = ToMs(leftPos);
            // Taken from two converted positions, so that start plus duration is exactly the
            // converted right minimum.
            event.duration = ToMs(rightPos) - event.start;
            (channel == 1 ? m_channel1 : m_channel2).push_back(event);
        }
    } else if (peakValue > leftValue + 1500 && width > 20) {
        m_tall = true;
    }
}

} // namespace QEL::EogDetect
