/*
 * Turns the row a SQLite statement currently stands on into a typed record, by fixed column
 * position. The readers share small helpers that decide how a column is taken: as text, integer,
 * flag, float or the low 32 bits of a 64-bit value. Nothing is kept between calls and no reader
 * advances the statement, so the caller fetches the rows, and the column order of its SELECT must
 * be the one coded here. ChannelInfo does more than copy: it also converts ventilator flow rows
 * stored with the unsigned centre.
 */
#include "analysis/shell/internal/CRowReader.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace QEL::VY7::Analysis::internal {

namespace {

using Statement = Kompex::SQLiteStatement;

std::string Text(Statement& st, int column) {
    return st.GetColumnString(column);
}

int Int(Statement& st, int column) {
    return st.GetColumnInt(column);
}

// Colours and offsets are stored in 64-bit columns and used as their low 32 bits.
int Low32(Statement& st, int column) {
    // The value passes through an unsigned 32-bit type, which drops the upper half; the last cast
    // then keeps the bit pattern, so large colours come out negative: a stored 4278190335
    // (0xFF0000FF) becomes -16776961.
    return static_cast<int>(static_cast<std::uint32_t>(st.GetColumnInt64(column)));
}

bool Bool(Statement& st, int column) {
    return st.GetColumnBool(column);
}

// SQLite holds reals as doubles; the records keep single precision, so digits beyond about seven
// are lost here.
float Float(Statement& st, int column) {
    return static_cast<float>(st.GetColumnDouble(column));
}

// The ventilator's flow (channel 65) is signed, in steps of 0.1 L/min; its
// row is centred on zero and spans 1200 (+-60 L/min) at zoom 1, as the
// model's default rows give it. Analyses made while the flow was read
// unsigned hold a row centred on 532 that would draw it outside its band;
// such a row is read as today's, at its stored zoom. Only the zoom is taken
// from it: a zoom stores Zoom and Sensitivity but never BaseValue, so the
// row reads the same after every zoom.
constexpr int kVentilatorFlow = 65;
// Compared for an exact match: a flow row with another centre is left as stored.
constexpr int kUnsignedFlowCentre = 532;
constexpr double kSignedFlowSensitivity = 1200.0;

// Reads a zoom stored as a plain number or as a fraction: "2" gives 2, "1/2" gives 0.5. Text
// without a number gives 0, which ReadFlowSigned takes as no usable zoom.
double ZoomOf(const std::string& text) {
    const std::size_t slash = text.find('/');
    // strtod stops at the slash, so the whole text can be passed and yields the numerator.
    const double zoom = std::strtod(text.c_str(), nullptr);
    if (slash == std::string::npos)
        return zoom;
    // With nothing after the slash this points at the terminating zero and reads as 0, which the
    // next line catches.
    const double denominator = std::strtod(text.c_str() + slash + 1, nullptr);
    return denominator != 0.0 ? zoom / denominator : 0.0;
}

// Needs WaveNumber, BaseValue and Zoom filled in beforehand. It changes the record in memory, not
// the database, and replaces the stored Sensitivity: zoom "2" gives 1200 / 2 = 600, zoom "1/2"
// gives 1200 / 0.5 = 2400.
void ReadFlowSigned(ChannelInfoRow& r) {
    if (r.WaveNumber != kVentilatorFlow || r.BaseValue != kUnsignedFlowCentre)
        return;
    const double zoom = ZoomOf(r.Zoom);
    r.BaseValue = 0;
    // A zoom of zero or below would give an infinite or negative span, so such a row is drawn as
    // at zoom 1.
    r.Sensitivity = static_cast<float>(kSignedFlowSensitivity / (zoom > 0.0 ? zoom : 1.0));
}

// Reads columns first..first+N-1 as texts into the given fields.
template <typename... Fields>
void Texts(Statement& st, int first, Fields&... fields) {
    // The comma fold runs left to right, so the order of the arguments is the order of the
    // columns: with first = 2 the first field gets column 2, the second column 3. Swapping two
    // arguments swaps their data without a compile error.
    int column = first;
    ((fields = Text(st, column++)), ...);
}

} // namespace

// The eight texts fill columns 2 to 9; the frame index and the type numbers stay text in this
// record.
EventsLogRow CRowReader::EventsLog(Statement& st) {
    EventsLogRow r;
    r.ID = Text(st, 0);
    r.EventsLog_ConfirmedFlag = Bool(st, 1);
    Texts(st, 2, r.EventsLog_FrameIndex, r.EventsLog_EventSubtypeNum, r.StartTime, r.Duration, r.Detail,
          r.EventsLog_MarkerType, r.EventsLog_EventTypeNum, r.EventsLog_WaveNumber);
    return r;
}

// Here the event's ID comes last and as an integer, while EventsLog takes it first and as text, so
// the two readers cannot share a SELECT.
EventDisplayRow CRowReader::EventDisplay(Statement& st) {
    EventDisplayRow r;
    r.EventType_SubtypeLabel = Text(st, 0);
    r.EventType_SubtypeColor = Low32(st, 1);
    r.EventsLog_EventSubtypeNum = Int(st, 2);
    r.EventsLog_EventTypeNum = Int(st, 3);
    r.StartTime = Text(st, 4);
    r.Duration = Text(st, 5);
    r.ID = Int(st, 6);
    return r;
}

EventSubtypeRow CRowReader::EventSubtype(Statement& st) {
    EventSubtypeRow r;
    Texts(st, 0, r.EventType_Type, r.EventType_Number, r.EventType_Subtype, r.EventType_SubtypeNumber,
          r.EventType_SubtypeLabelIni, r.EventType_SubtypeLabel);
    r.MessageID = Int(st, 6);
    r.MarkerType = Text(st, 7);
    r.EventType_SubtypeColor = Low32(st, 8);
    return r;
}

// Same column order as EventSubtype, but this record keeps its numbers as text: the colour is
// copied as stored, not cut to 32 bits, and MessageID is read as an integer first, so it is always
// plain decimal digits with an optional sign.
TechnicianMarkerRow CRowReader::TechnicianMarker(Statement& st) {
    TechnicianMarkerRow r;
    Texts(st, 0, r.EventType_Type, r.EventType_Number, r.EventType_Subtype, r.EventType_SubtypeNumber,
          r.EventType_SubtypeLabelIni, r.EventType_SubtypeLabel);
    r.MessageID = std::to_string(Int(st, 6));
    Texts(st, 7, r.MarkerType, r.EventType_SubtypeColor);
    return r;
}

// The values are matched to the record's members by position. As they are all integers, reordering
// the members would mix them up unnoticed; the other readers that return a braced list share this.
TechnicianMarkerLogRow CRowReader::TechnicianMarkerLog(Statement& st) {
    return {Int(st, 0), Int(st, 1), Int(st, 2), Int(st, 3), Int(st, 4)};
}

SleepStageTypeRow CRowReader::SleepStageType(Statement& st) {
    SleepStageTypeRow r;
    Texts(st, 0, r.SleepType_Type, r.SleepType_Number, r.SleepType_Subtype, r.SleepType_SubtypeNumber);
    Texts(st, 4, r.SleepType_SubtypeLabel, r.MarkerType);
    r.SleepType_SubtypeColor = Low32(st, 6);
    r.SleepType_SubtypeShortCutKey = Text(st, 7);
    return r;
}

SleepStageLogRow CRowReader::SleepStageLog(Statement& st) {
    SleepStageLogRow r;
    r.SleepLog_ConfirmedFlag = Bool(st, 0);
    Texts(st, 1, r.SleepLog_FrameIndex, r.SleepLog_SleepStage, r.SleepLog_MarkerType);
    return r;
}

// Reads 24 columns, 0 to 23; the Texts call covers 11 to 15, so the single reads go on at 16.
ChannelInfoRow CRowReader::ChannelInfo(Statement& st) {
    ChannelInfoRow r;
    r.WaveName = Text(st, 0);
    r.WaveNumber = Int(st, 1);
    r.WaveLabel = Text(st, 2);
    r.WaveIndex = Int(st, 3);
    r.WaveProtocolConfigItem = Text(st, 4);
    r.WaveSampleFrequency = Int(st, 5);
    r.Color = Text(st, 6);
    r.EventNumber = Int(st, 7);
    r.DataUnit = Text(st, 8);
    r.Reversal = Int(st, 9);
    r.Voltmeter = Int(st, 10);
    Texts(st, 11, r.Zoom, r.LowPassFilterRecommend, r.LowPassFrequencyCurrent, r.HighPassFilterRecommend,
          r.HighPassFrequencyCurrent);
    r.NotchFilterFlagCurrent = Bool(st, 16);
    r.ShowFlag = Int(st, 17);
    r.WaveOrder = Int(st, 18);
    r.Sensitivity = Float(st, 19);
    r.K = Float(st, 20);
    r.BaseValue = Int(st, 21);
    r.BadDataSettedFlag = Int(st, 22);
    r.AutoAdjust = Int(st, 23);
    // Must stay after the reads above: it depends on WaveNumber, Zoom and BaseValue, and a later
    // read of column 19 or 21 would overwrite what it sets.
    ReadFlowSigned(r);
    return r;
}

// All 18 columns are taken as text, numbers included, and no flow conversion is applied.
TrendInfoRow CRowReader::TrendInfo(Statement& st) {
    TrendInfoRow r;
    Texts(st, 0, r.WaveName, r.WaveNumber, r.WaveLabel, r.WaveIndex, r.WaveSampleFrequency, r.Color,
          r.EventTypeNumber, r.EventSubtypeNumber, r.DataUnit, r.Reversal, r.Voltmeter, r.Zoom, r.ShowFlag,
          r.WaveOrder, r.Sensitivity, r.K, r.BaseValue, r.AutoAdjust);
    return r;
}

EventWaveSelectionRow CRowReader::EventWaveSelection(Statement& st) {
    EventWaveSelectionRow r;
    Texts(st, 0, r.EventTypeName, r.EventTypeNumber, r.WaveName, r.WaveNameNumber, r.MainWaveFlag,
          r.AssistWaveFlag, r.CurrentMainWaveFlag, r.CurrentAssistWaveFlag, r.CurrentAnalysedMainWaveFlag);
    return r;
}

PositionFragmentRow CRowReader::PositionFragment(Statement& st) {
    return {Int(st, 0), Int(st, 1), Int(st, 2), Int(st, 3)};
}

// Column 1 is read as 64 bits and cut to its low 32, unlike its neighbours.
RWaveRow CRowReader::RWave(Statement& st) {
    return {Int(st, 0), Low32(st, 1), Int(st, 2), Int(st, 3)};
}

PttInfoRow CRowReader::PttInfo(Statement& st) {
    return {Int(st, 0), Int(st, 1), Int(st, 2), Int(st, 3), Int(st, 4)};
}

StInfoRow CRowReader::StInfo(Statement& st) {
    return {Int(st, 0), Int(st, 1), Int(st, 2)};
}

AnalysisRangeRow CRowReader::AnalysisRange(Statement& st) {
    AnalysisRangeRow r;
    Texts(st, 0, r.AnalysisRangeMarker, r.AnalysisRangeStartFrame, r.AnalysisRangeEndFrame);
    return r;
}

RuleBadDataRow CRowReader::RuleBadData(Statement& st) {
    RuleBadDataRow r;
    Texts(st, 0, r.ChannelName, r.UpperLimit, r.LowerLimit);
    return r;
}

RuleSpo2Row CRowReader::RuleSpo2(Statement& st) {
    return {Int(st, 0), Int(st, 1), Int(st, 2)};
}

RuleSnoreRow CRowReader::RuleSnore(Statement& st) {
    RuleSnoreRow r;
    Texts(st, 0, r.HighPassFilterFre, r.LowPassFilterFre, r.NotchFilterOpenFlag, r.Sensibility, r.MaxVlaue,
          r.MinVlaue);
    return r;
}

// The first 14 texts are four groups of two filter limits and a notch flag, then the two drop
// thresholds, which is why the single reads start at column 14.
RuleRespirationRow CRowReader::RuleRespiration(Statement& st) {
    RuleRespirationRow r;
    Texts(st, 0, r.FlowHighPassFilterFre, r.FlowLowPassFilterFre, r.FlowNotchFilterOpenFlag,
          r.FlowTHighPassFilterFre, r.FlowTLowPassFilterFre, r.FlowTNotchFilterOpenFlag,
          r.ChestHighPassFilterFre, r.ChestLowPassFilterFre, r.ChestNotchFilterOpenFlag,
          r.AbdomenHighPassFilterFre, r.AbdomenLowPassFilterFre, r.AbdomenNotchFilterOpenFlag,
          r.HYPDropThresh, r.APNDropThresh);
    // The table holds MinTime before MaxTime; the record the other way round.
    r.MinTime = Text(st, 14);
    r.MaxTime = Text(st, 15);
    r.IncludeSPO2Flag = Text(st, 16);
    return r;
}

RuleLegMovementRow CRowReader::RuleLegMovement(Statement& st) {
    RuleLegMovementRow r;
    Texts(st, 0, r.LeftMovementHighPassFilterFre, r.LeftMovementLowPassFilterFre, r.LeftNotchFilterOpenFlag,
          r.RightMovementHighPassFilterFre, r.RightMovementLowPassFilterFre, r.RightNotchFilterOpenFlag,
          r.Sensibility, r.SingleMinTime, r.SingleMaxTime, r.PLMSMinTime, r.PLMSMaxTime, r.PLMSMinNumber);
    return r;
}

RuleEcgRow CRowReader::RuleEcg(Statement& st) {
    RuleEcgRow r;
    Texts(st, 0, r.LL_RAHighPassFilterFre, r.LL_RALowPassFilterFre, r.LL_RANotchFilterOpenFlag,
          r.LA_RAHighPassFilterFre, r.LA_RALowPassFilterFre, r.LA_RANotchFilterOpenFlag, r.Bradycardia,
          r.Tachycardia, r.HeartPause, r.InsistBeat, r.WaveWidth, r.HeartRate);
    return r;
}

// The colours are assigned in another order than the table's, so the column index counts here, not
// the order of the lines.
SysSettingRow CRowReader::SysSetting(Statement& st) {
    SysSettingRow r;
    // Table order: SignalWnd, TrendWnd, SleepStageNavigatorWnd, TrendNavigatorWnd.
    r.SleepStageNavigatorWndBkColor = Low32(st, 2);
    r.SignalWndBkColor = Low32(st, 0);
    r.TrendNavigatorWndBkColor = Low32(st, 3);
    r.TrendWndBkColor = Low32(st, 1);
    r.MouseWheelByScreenFlag = Int(st, 4);
    r.MouseWheelBySecondStep = Int(st, 5);
    r.PowerFre = Int(st, 6);
    r.OpenVoltmeterFlag = Int(st, 7);
    r.AutoForwardByScreenFlag = Int(st, 8);
    r.AutoForwardBySecondStep = Int(st, 9);
    r.AutoBackwardByScreenFlag = Int(st, 10);
    r.AutoBackwardBySecondStep = Int(st, 11);
    return r;
}

// The order is that of the column list CWorkspaceStatements::Insert writes; change both together.
WorkspaceRow CRowReader::Workspace(Statement& st) {
    WorkspaceRow r;
    r.WorkspaceID = Int(st, 0);
    r.WorkspaceName = Text(st, 1);
    r.WorkspacePropertyTableName = Text(st, 2);
    r.WorkspaceWidth = Int(st, 3);
    r.WorkspaceBackground = Low32(st, 4);
    r.WorkspaceOpenVoltmeter = Int(st, 5);
    r.WorkspaceDeviceModel = Text(st, 6);
    return r;
}

// CWorkspaceStatements::SelectProperties reads with SELECT *, so these indexes rest on the
// declared order of the property table's columns. The last one there, AutoAdjust at index 16, is
// not read.
WorkspacePropertyRow CRowReader::WorkspaceProperty(Statement& st) {
    WorkspacePropertyRow r;
    Texts(st, 0, r.WaveName, r.WaveNumber, r.WaveLabel);
    r.WaveIndex = Int(st, 3);
    r.Color = Text(st, 4);
    r.Reversal = Bool(st, 5);
    r.Voltmeter = Bool(st, 6);
    Texts(st, 7, r.Zoom, r.LowPassFilterRecommend, r.LowPassFrequencyCurrent, r.HighPassFilterRecommend,
          r.HighPassFrequencyCurrent);
    r.NotchFilterFlagCurrent = Bool(st, 12);
    r.ShowFlag = Int(st, 13);
    r.WaveOrder = Int(st, 14);
    r.Sensitivity = Float(st, 15);
    return r;
}

EpochEventCount CRowReader::EpochCount(Statement& st) {
    return {Int(st, 0), Int(st, 1)};
}

} // namespace QEL::VY7::Analysis::internal
