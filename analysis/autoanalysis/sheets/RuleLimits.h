#pragma once
// The limits of every rule column that two editors change: the rule pages of
// the automatic analysis's sheets and the pages of the analysis rule sheet of
// SuiteCommon. Each page keeps its own limits; this one table names both, so
// the places where the two editors differ are written down once and tested.
// The SuiteCommon side is read from SuiteCommon's own field table, never
// copied.

#include "analysis/autoanalysis/autoanalysis_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::Analysis::Auto::Sheets {

enum class RuleColumn {
    ApneaDrop,
    HypopneaDrop,
    RespMinTime,
    RespMaxTime,
    SnoreSensibility,
    SpO2Drop,
    SpO2MinTime,
    SpO2MaxTime,
    Tachycardia,
    Bradycardia,
    HeartPause,
    InsistBeat,
    HeartRate,
    WaveWidth,
    LegSensibility,
    LegSingleMin,
    LegSingleMax,
    LegPlmsMin,
    LegPlmsMax,
    LegPlmsCount,
};

struct RuleLimit {
    RuleColumn column;
    const char* table;
    const char* name;
    // This program's page; durations of the leg page in milliseconds.
    int low;
    int high;
    // SuiteCommon's page for the same column; both 0 where it has no field.
    int otherLow;
    int otherHigh;
};

// Every column, SuiteCommon's limits filled in from its field tables.
AUTOANALYSIS_EXPORT const std::vector<RuleLimit>& RuleLimits();
AUTOANALYSIS_EXPORT const RuleLimit& LimitOf(RuleColumn column);

} // namespace QEL::VY7::Analysis::Auto::Sheets
