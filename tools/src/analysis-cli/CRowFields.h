/*
 * Declares the conversion from database rows to printable lines in two steps: Of makes the list of
 * texts for a row, and Line joins it. A caller can write Line(Of(row)) for any of the listed
 * record types, since the overload follows from the row's type. Both steps are static and share no
 * state.
 */
#pragma once
// The fields of the accessor's row records as texts, in the records' order,
// for printing one row per line.

#include "analysis/shell/StudyDatabaseRows.h"

#include <string>
#include <vector>

namespace QEL::Tools::AnalysisCli {

// The returned list holds its own strings, so it stays valid after the row is gone. A new record
// type needs an overload here and a matching field list in the source file; a field added to a
// record is not printed until it is entered in that list.
class CRowFields {
public:
    using Fields = std::vector<std::string>;

    static Fields Of(const VY7::Analysis::EventsLogRow& r);
    static Fields Of(const VY7::Analysis::EventDisplayRow& r);
    static Fields Of(const VY7::Analysis::EventSubtypeRow& r);
    static Fields Of(const VY7::Analysis::TechnicianMarkerRow& r);
    static Fields Of(const VY7::Analysis::TechnicianMarkerLogRow& r);
    static Fields Of(const VY7::Analysis::SleepStageTypeRow& r);
    static Fields Of(const VY7::Analysis::SleepStageLogRow& r);
    static Fields Of(const VY7::Analysis::ChannelInfoRow& r);
    static Fields Of(const VY7::Analysis::TrendInfoRow& r);
    static Fields Of(const VY7::Analysis::EventWaveSelectionRow& r);
    static Fields Of(const VY7::Analysis::PositionFragmentRow& r);
    static Fields Of(const VY7::Analysis::RWaveRow& r);
    static Fields Of(const VY7::Analysis::PttInfoRow& r);
    static Fields Of(const VY7::Analysis::StInfoRow& r);
    static Fields Of(const VY7::Analysis::AnalysisRangeRow& r);
    static Fields Of(const VY7::Analysis::RuleBadDataRow& r);
    static Fields Of(const VY7::Analysis::RuleSpo2Row& r);
    static Fields Of(const VY7::Analysis::RuleSnoreRow& r);
    static Fields Of(const VY7::Analysis::RuleRespirationRow& r);
    static Fields Of(const VY7::Analysis::RuleLegMovementRow& r);
    static Fields Of(const VY7::Analysis::RuleEcgRow& r);
    static Fields Of(const VY7::Analysis::SysSettingRow& r);
    static Fields Of(const VY7::Analysis::WorkspaceRow& r);
    static Fields Of(const VY7::Analysis::WorkspacePropertyRow& r);
    static Fields Of(const VY7::Analysis::EpochEventCount& r);

    // The fields joined by "|" and a line break.
    static std::string Line(const Fields& fields);
};

} // namespace QEL::Tools::AnalysisCli
