#pragma once
// The split of a study's start and duration texts when a study is opened:
// "2024-01-01 22:30:10" gives the clock parts "22", "30", "10"; a duration such
// as "x 07:05:09" gives 25509 seconds and 851 epochs of 30 s.

#include "analysis/shell/analysisshell_export.h"

#include <string>
#include <string_view>

namespace QEL::VY7::Analysis {

struct ClockParts {
    std::string hour;
    std::string minute;
    std::string second;
};

class ANALYSISSHELL_EXPORT CStudyTimes {
public:
    // The part after the last blank, trimmed (the whole text, trimmed, when it has no blank).
    static std::string LastWord(std::string_view text);
    // Text before the first ":", between the first and second ":", and the
    // rest, each as written; missing parts are empty.
    static ClockParts SplitClock(std::string_view clock);
    // hours * 3600 + minutes * 60 + seconds, each read as a leading integer
    // (a part that is no number counts 0).
    static int Seconds(const ClockParts& parts);
    // Epochs of 30 s, rounded up, computed in single precision.
    static int EpochCount(int seconds);
};

} // namespace QEL::VY7::Analysis
