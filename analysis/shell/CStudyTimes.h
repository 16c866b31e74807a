#pragma once
// The split of a study's start and duration texts when a study is opened:
// "2024-01-01 22:30:10" gives the clock parts "22", "30", "10"; a duration such
// as "x 07:05:09" gives 25509 seconds and 851 epochs of 30 s.

#include "analysis/shell/analysisshell_export.h"

#include "studystore/entity/StudyDateTime.h"

#include <optional>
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

    // "%02d:%02d:%02d" with hours = seconds / 3600 (may pass 24); negative counts 0.
    static std::string DurationText(int seconds);
    // The seconds of a "%d:%d:%d" text (hours may pass 24); nothing when fewer
    // than three numbers are read.
    static std::optional<int> ParseDuration(std::string_view text);
    // The date-time moved by whole seconds; a date that is not valid stays as it is.
    static Entity::StudyDateTime AddSeconds(const Entity::StudyDateTime& time, int seconds);
    // A length kept as a span on the zero date of OLE dates (1899-12-30
    // 00:00:00 plus the length), so that 24 hours and more keep their days.
    static Entity::StudyDateTime DurationSpan(int seconds);
    // The seconds of such a span; -1 for a date before the zero date or not valid.
    static int SpanSeconds(const Entity::StudyDateTime& span);
    // The local time now, to the second.
    static Entity::StudyDateTime Now();
};

} // namespace QEL::VY7::Analysis
