#pragma once
// Detected events against the truth: matched one to one by overlap (the
// pairs that overlap most first, then those with the closer onsets), only
// within the same group (a channel, where that matters), and summed up as
// one row of the report: counts, sensitivity, positive predictive value, F1
// and the median and mean signed onset errors and the mean signed end error
// (a tolerance that counts a match hides a one-sided bias; the mean shows it).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace QEL::Tools::DetectEval {

struct Interval {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::int64_t group = 0;
};

struct RowStats {
    std::string kind;
    int truth = 0;
    int found = 0;
    int matched = 0;
    // Empty where the quotient has no events to count.
    std::optional<double> sensitivity;
    std::optional<double> ppv;
    std::optional<double> f1;
    // Median and mean of the signed onset errors (found minus planted).
    std::optional<double> onsetMs;
    std::optional<double> meanOnsetMs;
    // Mean of the signed end errors (found minus planted).
    std::optional<double> meanEndMs;
};

class CEventMatcher {
public:
    // Pairs of (truth index, found index).
    static std::vector<std::pair<int, int>> Match(const std::vector<Interval>& truth,
                                                  const std::vector<Interval>& found);
    // A row from counts and the onset errors (found start - truth start) of
    // the matched pairs, and their end errors where they are known.
    static RowStats Row(const std::string& kind, int truth, int found, std::vector<double> onsetErrorsMs,
                        const std::vector<double>& endErrorsMs = {});
    // Match and summarise in one; with `listing`, one line per planted event
    // missed ("missed KIND START_MS DURATION_MS") and per detection matching
    // none ("false KIND START_MS DURATION_MS").
    static RowStats Compare(const std::string& kind, const std::vector<Interval>& truth,
                            const std::vector<Interval>& found, std::vector<std::string>* listing = nullptr);
};

} // namespace QEL::Tools::DetectEval
