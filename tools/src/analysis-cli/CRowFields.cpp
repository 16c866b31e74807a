/*
 * Turns database row records into lists of texts and joins such a list into one output line. There
 * is one Of overload per record type, so the compiler picks the field list from the row it is
 * given. Fields that are texts already are copied unchanged, while numbers and flags pass through
 * the small T helpers. The order inside each list is the column order of the printed line, so
 * moving an entry changes the output for whoever reads it by position.
 */
#include "tools/src/analysis-cli/CRowFields.h"

#include "analysis/shell/CNumericText.h"

namespace QEL::Tools::AnalysisCli {

using namespace VY7::Analysis;
using Fields = CRowFields::Fields;

namespace {

// The T overloads are chosen by the field's own type. A field of type double, long or unsigned
// would fit int, bool and float equally badly and would not compile, so a new number type needs
// its own overload.
std::string T(int value) {
    return std::to_string(value);
}

std::string T(bool value) {
    return value ? "1" : "0";
}

// Floats go through Fixed with 3 digits and not through std::to_string, which would write six
// decimals. Changing a field from int to float therefore changes its printed form.
std::string T(float value) {
    return CNumericText::Fixed(value, 3);
}

} // namespace

Fields CRowFields::Of(const EventsLogRow& r) {
    return {r.ID,
            T(r.EventsLog_ConfirmedFlag),
            r.EventsLog_FrameIndex,
            r.EventsLog_EventSubtypeNum,
            r.StartTime,
            r.Duration,
            r.Detail,
            r.EventsLog_MarkerType,
            r.EventsLog_EventTypeNum,
            r.EventsLog_WaveNumber};
}

// Unlike the log record above, this one starts with the label and ends with the ID, and its type
// and subtype numbers need conversion. The subtype number comes before the type number in both.
Fields CRowFields::Of(const EventDisplayRow& r) {
    return {r.EventType_SubtypeLabel,
            T(r.EventType_SubtypeColor),
            T(r.EventsLog_EventSubtypeNum),
            T(r.EventsLog_EventTypeNum),
            r.StartTime,
            r.Duration,
            T(r.ID)};
}

Fields CRowFields::Of(const EventSubtypeRow& r) {
    return {r.EventType_Type,
            r.EventType_Number,
            r.EventType_Subtype,
            r.EventType_SubtypeNumber,
            r.EventType_SubtypeLabelIni,
            r.EventType_SubtypeLabel,
            T(r.MessageID),
            r.MarkerType,
            T(r.EventType_SubtypeColor)};
}

// Has the same nine columns as EventSubtypeRow, but here MessageID and the colour are texts
// already and need no T.
Fields CRowFields::Of(const TechnicianMarkerRow& r) {
    return {r.EventType_Type,
            r.EventType_Number,
            r.EventType_Subtype,
            r.EventType_SubtypeNumber,
            r.EventType_SubtypeLabelIni,
            r.EventType_SubtypeLabel,
            r.MessageID,
            r.MarkerType,
            r.EventType_SubtypeColor};
}

Fields CRowFields::Of(const TechnicianMarkerLogRow& r) {
    return {T(r.TechnicianMarkerLogID), T(r.TechnicianMarkerLogTime), T(r.TechnicianMarkerLogSubtypeNum),
            T(r.TechnicianMarkerLogMarkerType), T(r.BioCalibrationStatus)};
}

// Similar to the event subtypes but without a message ID, so the marker type is column 7 here and
// not 8. The shortcut key comes last.
Fields CRowFields::Of(const SleepStageTypeRow& r) {
    return {r.SleepType_Type,
            r.SleepType_Number,
            r.SleepType_Subtype,
            r.SleepType_SubtypeNumber,
            r.SleepType_SubtypeLabelIni,
            r.SleepType_SubtypeLabel,
            r.MarkerType,
            T(r.SleepType_SubtypeColor),
            r.SleepType_SubtypeShortCutKey};
}

Fields CRowFields::Of(const SleepStageLogRow& r) {
    return {T(r.SleepLog_ConfirmedFlag), r.SleepLog_FrameIndex, r.SleepLog_SleepStage, r.SleepLog_MarkerType};
}

// The list has 24 columns. For the filters the low-pass pair comes before the high-pass pair, each
// with the recommended value first; the rule records below put high-pass first.
Fields CRowFields::Of(const ChannelInfoRow& r) {
    return {r.WaveName,
            T(r.WaveNumber),
            r.WaveLabel,
            T(r.WaveIndex),
            r.WaveProtocolConfigItem,
            T(r.WaveSampleFrequency),
            r.Color,
            T(r.EventNumber),
            r.DataUnit,
            T(r.Reversal),
            T(r.Voltmeter),
            r.Zoom,
            r.LowPassFilterRecommend,
            r.LowPassFrequencyCurrent,
            r.HighPassFilterRecommend,
            r.HighPassFrequencyCurrent,
            T(r.NotchFilterFlagCurrent),
            T(r.ShowFlag),
            T(r.WaveOrder),
            T(r.Sensitivity),
            T(r.K),
            T(r.BaseValue),
            T(r.BadDataSettedFlag),
            T(r.AutoAdjust)};
}

// All 18 fields are texts in this record, even those that are numbers in ChannelInfoRow. It has no
// filter columns, so the two lists match by position only in the first four.
Fields CRowFields::Of(const TrendInfoRow& r) {
    return {r.WaveName,
            r.WaveNumber,
            r.WaveLabel,
            r.WaveIndex,
            r.WaveSampleFrequency,
            r.Color,
            r.EventTypeNumber,
            r.EventSubtypeNumber,
            r.DataUnit,
            r.Reversal,
            r.Voltmeter,
            r.Zoom,
            r.ShowFlag,
            r.WaveOrder,
            r.Sensitivity,
            r.K,
            r.BaseValue,
            r.AutoAdjust};
}

// Read the entries across, not down: the three flags without "Current" come as columns 5 and 6,
// then the current ones as 7 to 9.
Fields CRowFields::Of(const EventWaveSelectionRow& r) {
    return {r.EventTypeName,       r.EventTypeNumber,       r.WaveName,
            r.WaveNameNumber,      r.MainWaveFlag,          r.AssistWaveFlag,
            r.CurrentMainWaveFlag, r.CurrentAssistWaveFlag, r.CurrentAnalysedMainWaveFlag};
}

// All four columns are numbers. The prepare command prints the same record in its own form,
// without the ID and with spaces.
Fields CRowFields::Of(const PositionFragmentRow& r) {
    return {T(r.ID), T(r.PositionValue), T(r.StartTime), T(r.EndTime)};
}

Fields CRowFields::Of(const RWaveRow& r) {
    return {T(r.Index), T(r.Offset), T(r.Type), T(r.Direction)};
}

Fields CRowFields::Of(const PttInfoRow& r) {
    return {T(r.Index), T(r.AvgPTT), T(r.SBP), T(r.DBP), T(r.MBP)};
}

Fields CRowFields::Of(const StInfoRow& r) {
    return {T(r.Index), T(r.Value), T(r.Slope)};
}

Fields CRowFields::Of(const AnalysisRangeRow& r) {
    return {r.AnalysisRangeMarker, r.AnalysisRangeStartFrame, r.AnalysisRangeEndFrame};
}

Fields CRowFields::Of(const RuleBadDataRow& r) {
    return {r.ChannelName, r.UpperLimit, r.LowerLimit};
}

Fields CRowFields::Of(const RuleSpo2Row& r) {
    return {T(r.MaxODSecond), T(r.MinODSecond), T(r.ODPercent)};
}

Fields CRowFields::Of(const RuleSnoreRow& r) {
    return {r.HighPassFilterFre, r.LowPassFilterFre, r.NotchFilterOpenFlag,
            r.Sensibility,       r.MaxVlaue,         r.MinVlaue};
}

// Four groups of high-pass, low-pass and notch flag, for Flow, FlowT, Chest and Abdomen, fill
// columns 1 to 12. The thresholds, times and the SPO2 flag follow as 13 to 17.
Fields CRowFields::Of(const RuleRespirationRow& r) {
    return {r.FlowHighPassFilterFre,
            r.FlowLowPassFilterFre,
            r.FlowNotchFilterOpenFlag,
            r.FlowTHighPassFilterFre,
            r.FlowTLowPassFilterFre,
            r.FlowTNotchFilterOpenFlag,
            r.ChestHighPassFilterFre,
            r.ChestLowPassFilterFre,
            r.ChestNotchFilterOpenFlag,
            r.AbdomenHighPassFilterFre,
            r.AbdomenLowPassFilterFre,
            r.AbdomenNotchFilterOpenFlag,
            r.HYPDropThresh,
            r.APNDropThresh,
            r.MaxTime,
            r.MinTime,
            r.IncludeSPO2Flag};
}

// Left and right each take three filter columns, and the limits follow from column 7 on.
Fields CRowFields::Of(const RuleLegMovementRow& r) {
    return {r.LeftMovementHighPassFilterFre,
            r.LeftMovementLowPassFilterFre,
            r.LeftNotchFilterOpenFlag,
            r.RightMovementHighPassFilterFre,
            r.RightMovementLowPassFilterFre,
            r.RightNotchFilterOpenFlag,
            r.Sensibility,
            r.SingleMinTime,
            r.SingleMaxTime,
            r.PLMSMinTime,
            r.PLMSMaxTime,
            r.PLMSMinNumber};
}

Fields CRowFields::Of(const RuleEcgRow& r) {
    return {r.LL_RAHighPassFilterFre,
            r.LL_RALowPassFilterFre,
            r.LL_RANotchFilterOpenFlag,
            r.LA_RAHighPassFilterFre,
            r.LA_RALowPassFilterFre,
            r.LA_RANotchFilterOpenFlag,
            r.Bradycardia,
            r.Tachycardia,
            r.HeartPause,
            r.InsistBeat,
            r.WaveWidth,
            r.HeartRate};
}

// Each pair puts the by-screen flag before the by-second step, for the mouse wheel and for
// automatic forward and backward movement.
Fields CRowFields::Of(const SysSettingRow& r) {
    return {T(r.SleepStageNavigatorWndBkColor),
            T(r.SignalWndBkColor),
            T(r.TrendNavigatorWndBkColor),
            T(r.TrendWndBkColor),
            T(r.MouseWheelByScreenFlag),
            T(r.MouseWheelBySecondStep),
            T(r.PowerFre),
            T(r.OpenVoltmeterFlag),
            T(r.AutoForwardByScreenFlag),
            T(r.AutoForwardBySecondStep),
            T(r.AutoBackwardByScreenFlag),
            T(r.AutoBackwardBySecondStep)};
}

Fields CRowFields::Of(const WorkspaceRow& r) {
    return {T(r.WorkspaceID),      r.WorkspaceName,          r.WorkspacePropertyTableName,
            T(r.WorkspaceWidth),   T(r.WorkspaceBackground), T(r.WorkspaceOpenVoltmeter),
            r.WorkspaceDeviceModel};
}

// A shorter relative of ChannelInfoRow with 16 columns: the colour is column 5 here and 7 there,
// and WaveNumber is already a text.
Fields CRowFields::Of(const WorkspacePropertyRow& r) {
    return {r.WaveName,
            r.WaveNumber,
            r.WaveLabel,
            T(r.WaveIndex),
            r.Color,
            T(r.Reversal),
            T(r.Voltmeter),
            r.Zoom,
            r.LowPassFilterRecommend,
            r.LowPassFrequencyCurrent,
            r.HighPassFilterRecommend,
            r.HighPassFrequencyCurrent,
            T(r.NotchFilterFlagCurrent),
            T(r.ShowFlag),
            T(r.WaveOrder),
            T(r.Sensitivity)};
}

Fields CRowFields::Of(const EpochEventCount& r) {
    return {T(r.FrameIndex), T(r.EventCount)};
}

// The separator goes before each field but the first, so none trails at the end. The fields "7",
// "" and "3" give "7||3": an empty field keeps its place and later columns do not shift. An empty
// list gives just the line break.
std::string CRowFields::Line(const Fields& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "|" : "") + fields[i];
    return line + "\n";
}

} // namespace QEL::Tools::AnalysisCli
