#pragma once
// Reads the current row of a statement into one row record, column by index in
// the record's order. A row with too few columns throws the wrapper's
// exception, which the connection turns into a failure.

#include "analysis/shell/StudyDatabaseRows.h"

namespace Kompex {
class SQLiteStatement;
}

namespace QEL::VY7::Analysis::internal {

class CRowReader {
public:
    using Statement = Kompex::SQLiteStatement;

    static EventsLogRow EventsLog(Statement& st);
    static EventDisplayRow EventDisplay(Statement& st);
    static EventSubtypeRow EventSubtype(Statement& st);
    static TechnicianMarkerRow TechnicianMarker(Statement& st);
    static TechnicianMarkerLogRow TechnicianMarkerLog(Statement& st);
    static SleepStageTypeRow SleepStageType(Statement& st);
    static SleepStageLogRow SleepStageLog(Statement& st);
    static ChannelInfoRow ChannelInfo(Statement& st);
    static TrendInfoRow TrendInfo(Statement& st);
    static EventWaveSelectionRow EventWaveSelection(Statement& st);
    static PositionFragmentRow PositionFragment(Statement& st);
    static RWaveRow RWave(Statement& st);
    static PttInfoRow PttInfo(Statement& st);
    static StInfoRow StInfo(Statement& st);
    static AnalysisRangeRow AnalysisRange(Statement& st);
    static RuleBadDataRow RuleBadData(Statement& st);
    static RuleSpo2Row RuleSpo2(Statement& st);
    static RuleSnoreRow RuleSnore(Statement& st);
    static RuleRespirationRow RuleRespiration(Statement& st);
    static RuleLegMovementRow RuleLegMovement(Statement& st);
    static RuleEcgRow RuleEcg(Statement& st);
    static SysSettingRow SysSetting(Statement& st);
    static WorkspaceRow Workspace(Statement& st);
    static WorkspacePropertyRow WorkspaceProperty(Statement& st);
    static EpochEventCount EpochCount(Statement& st);
};

} // namespace QEL::VY7::Analysis::internal
