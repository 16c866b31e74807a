/*
 * Pairs detections with planted events and reduces the pairs to one report row. Compare is the
 * whole path: Match picks the pairs, Compare turns them into signed start and end errors and lists
 * what stayed unpaired, and Row computes the quotients and averages. Row can also be used alone by
 * callers that have their own counts and errors. Nothing is kept between calls.
 */
#include "tools/src/detect-eval/CEventMatcher.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace QEL::Tools::DetectEval {

std::vector<std::pair<int, int>> CEventMatcher::Match(const std::vector<Interval>& truth,
                                                      const std::vector<Interval>& found) {
    struct Candidate {
        std::int64_t overlap;
        std::int64_t onsetGap;
        int t;
        int f;
    };
    // Sorting indices instead of the intervals keeps the caller's numbering, which the returned
    // pairs refer to.
    std::vector<int> byStart(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        byStart[i] = static_cast<int>(i);
    }
    std::sort(byStart.begin(), byStart.end(),
              [&](int a, int b) { return found[a].startMs < found[b].startMs; });
    // The longest detection bounds how far before a truth event the search must begin. With a
    // longest of 3000 ms and a truth event starting at 10000, it begins at 7000: anything starting
    // earlier has ended before 10000.
    std::int64_t longest = 0;
    for (const Interval& f : found) {
        longest = std::max(longest, f.endMs - f.startMs);
    }
    std::vector<Candidate> candidates;
    for (std::size_t t = 0; t < truth.size(); ++t) {
        const Interval& a = truth[t];
        // Found events that start before the truth ends and may reach into it.
        auto it = std::lower_bound(byStart.begin(), byStart.end(), a.startMs - longest,
                                   [&](int i, std::int64_t v) { return found[i].startMs < v; });
        for (; it != byStart.end() && found[*it].startMs < a.endMs; ++it) {
            const Interval& b = found[*it];
            const std::int64_t overlap = std::min(a.endMs, b.endMs) - std::max(a.startMs, b.startMs);
            // Intervals that merely touch have an overlap of 0 and do not pair.
            if (b.group == a.group && overlap > 0) {
                candidates.push_back({overlap, std::llabs(b.startMs - a.startMs), static_cast<int>(t), *it});
            }
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        // x and y are swapped for the overlap alone, which sorts it downwards while the onset gap
        // sorts upwards. The indices come last so that full ties are ordered the same way on every
        // run.
        return std::tie(y.overlap, x.onsetGap, x.t, x.f) < std::tie(x.overlap, y.onsetGap, y.t, y.f);
    });
    std::vector<bool> truthTaken(truth.size(), false);
    std::vector<bool> foundTaken(found.size(), false);
    std::vector<std::pair<int, int>> pairs;
    // The choice is greedy: the best remaining candidate takes both its events. If one truth event
    // overlaps two detections by 600 and 500 ms, the first gets it and the second stays unmatched
    // unless it overlaps another truth event.
    for (const Candidate& c : candidates) {
        if (!truthTaken[static_cast<std::size_t>(c.t)] && !foundTaken[static_cast<std::size_t>(c.f)]) {
            truthTaken[static_cast<std::size_t>(c.t)] = true;
            foundTaken[static_cast<std::size_t>(c.f)] = true;
            pairs.emplace_back(c.t, c.f);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

RowStats CEventMatcher::Row(const std::string& kind, int truth, int found, std::vector<double> onsetErrorsMs,
                            const std::vector<double>& endErrorsMs) {
    RowStats row;
    row.kind = kind;
    row.truth = truth;
    row.found = found;
    // The number of matches is the number of onset errors, so callers must pass exactly one for
    // each matched pair.
    row.matched = static_cast<int>(onsetErrorsMs.size());
    if (truth > 0) {
        row.sensitivity = static_cast<double>(row.matched) / truth;
    }
    if (found > 0) {
        row.ppv = static_cast<double>(row.matched) / found;
    }
    if (truth + found > 0) {
        // This equals the harmonic mean of sensitivity and ppv but is also defined when only one
        // side has events. With 10 planted, 8 found and 6 matched, it is 12 / 18, about 0.67.
        row.f1 = 2.0 * row.matched / (truth + found);
    }
    if (!endErrorsMs.empty()) {
        double sum = 0.0;
        for (double e : endErrorsMs) {
            sum += e;
        }
        row.meanEndMs = sum / static_cast<double>(endErrorsMs.size());
    }
    if (!onsetErrorsMs.empty()) {
        double sum = 0.0;
        for (double e : onsetErrorsMs) {
            sum += e;
        }
        row.meanOnsetMs = sum / static_cast<double>(onsetErrorsMs.size());
        const std::size_t mid = onsetErrorsMs.size() / 2;
        // nth_element puts only the middle value in place, with nothing larger before it. For an
        // even count the other middle value is thus the largest of the lower part: -40, 10, 30 and
        // 100 give 30 and 10, a median of 20, while the mean is 25. The reordering is why the
        // errors are taken by value.
        std::nth_element(onsetErrorsMs.begin(), onsetErrorsMs.begin() + static_cast<std::ptrdiff_t>(mid),
                         onsetErrorsMs.end());
        double median = onsetErrorsMs[mid];
        if (onsetErrorsMs.size() % 2 == 0) {
            median = (median + *std::max_element(onsetErrorsMs.begin(),
                                                 onsetErrorsMs.begin() + static_cast<std::ptrdiff_t>(mid))) /
                     2.0;
        }
        row.onsetMs = median;
    }
    return row;
}

RowStats CEventMatcher::Compare(const std::string& kind, const std::vector<Interval>& truth,
                                const std::vector<Interval>& found, std::vector<std::string>* listing) {
    std::vector<double> errors;
    std::vector<double> endErrors;
    std::vector<bool> truthMatched(truth.size(), false);
    std::vector<bool> foundMatched(found.size(), false);
    for (const auto& [t, f] : Match(truth, found)) {
        // Positive errors mean the detection starts or ends later than the planted event.
        errors.push_back(static_cast<double>(found[static_cast<std::size_t>(f)].startMs -
                                             truth[static_cast<std::size_t>(t)].startMs));
        endErrors.push_back(static_cast<double>(found[static_cast<std::size_t>(f)].endMs -
                                                truth[static_cast<std::size_t>(t)].endMs));
        truthMatched[static_cast<std::size_t>(t)] = true;
        foundMatched[static_cast<std::size_t>(f)] = true;
    }
    // This helper writes through `listing` unchecked; the loops below call it only when the
    // pointer is set.
    const auto line = [&](const char* what, const Interval& i) {
        listing->push_back(std::string(what) + " " + kind + " " + std::to_string(i.startMs) + " " +
                           std::to_string(i.endMs - i.startMs));
    };
    for (std::size_t t = 0; listing != nullptr && t < truth.size(); ++t) {
        if (!truthMatched[t]) {
            line("missed", truth[t]);
        }
    }
    for (std::size_t f = 0; listing != nullptr && f < found.size(); ++f) {
        if (!foundMatched[f]) {
            line("false", found[f]);
        }
    }
    return Row(kind, static_cast<int>(truth.size()), static_cast<int>(found.size()), std::move(errors),
               endErrors);
}

} // namespace QEL::Tools::DetectEval
