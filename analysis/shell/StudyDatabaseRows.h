#pragma once
// The row records that CStudyDatabase fills. Fields follow the columns of the
// table (or of the callers' column list) in order and keep the column names.
// A "text" field holds the column's text form in UTF-8: an integer column gives
// its decimal digits, a REAL column SQLite's shortest form, NULL an empty text.
// The records belong to the caller's vectors.

#include <cstdint>
#include <string>

namespace QEL::VY7::Analysis {

// The ten columns of EventsLogTable.
struct EventsLogRow {
    std::string ID;
    bool EventsLog_ConfirmedFlag = false;
    std::string EventsLog_FrameIndex;
    std::string EventsLog_EventSubtypeNum;
    std::string StartTime;
    std::string Duration;
    std::string Detail;
    std::string EventsLog_MarkerType;
    std::string EventsLog_EventTypeNum;
    std::string EventsLog_WaveNumber;
};

// An event joined with its catalogue entry, for drawing.
struct EventDisplayRow {
    std::string EventType_SubtypeLabel;
    int EventType_SubtypeColor = 0;
    int EventsLog_EventSubtypeNum = 0;
    int EventsLog_EventTypeNum = 0;
    std::string StartTime;
    std::string Duration;
    int ID = 0;
};

// A row of the event catalogue EventTypeToEventSubtype.
struct EventSubtypeRow {
    std::string EventType_Type;
    std::string EventType_Number;
    std::string EventType_Subtype;
    std::string EventType_SubtypeNumber;
    std::string EventType_SubtypeLabelIni;
    std::string EventType_SubtypeLabel;
    int MessageID = 0;
    std::string MarkerType;
    // COLORREF; the low 32 bits of the column.
    int EventType_SubtypeColor = 0;
};

// The first nine columns of TechnicianMarkerTable as texts (Property is not read).
struct TechnicianMarkerRow {
    std::string EventType_Type;
    std::string EventType_Number;
    std::string EventType_Subtype;
    std::string EventType_SubtypeNumber;
    std::string EventType_SubtypeLabelIni;
    std::string EventType_SubtypeLabel;
    std::string MessageID;
    std::string MarkerType;
    std::string EventType_SubtypeColor;
};

// A placed technician marker; time in ms on the review axis.
struct TechnicianMarkerLogRow {
    int TechnicianMarkerLogID = 0;
    int TechnicianMarkerLogTime = 0;
    int TechnicianMarkerLogSubtypeNum = 0;
    int TechnicianMarkerLogMarkerType = 0;
    int BioCalibrationStatus = -1;
};

// A row of SleepStageTypeTable. The table has no label-key column; the field
// that stands for it stays empty.
struct SleepStageTypeRow {
    std::string SleepType_Type;
    std::string SleepType_Number;
    std::string SleepType_Subtype;
    std::string SleepType_SubtypeNumber;
    std::string SleepType_SubtypeLabelIni;
    std::string SleepType_SubtypeLabel;
    std::string MarkerType;
    int SleepType_SubtypeColor = 0;
    std::string SleepType_SubtypeShortCutKey;
};

// The 24 columns of ChannelInfoTable.
struct ChannelInfoRow {
    std::string WaveName;
    int WaveNumber = 0;
    std::string WaveLabel;
    int WaveIndex = 0;
    std::string WaveProtocolConfigItem;
    int WaveSampleFrequency = 0;
    std::string Color;
    int EventNumber = 0;
    std::string DataUnit;
    int Reversal = 0;
    int Voltmeter = 0;
    std::string Zoom;
    std::string LowPassFilterRecommend;
    std::string LowPassFrequencyCurrent;
    std::string HighPassFilterRecommend;
    std::string HighPassFrequencyCurrent;
    bool NotchFilterFlagCurrent = false;
    // 1 shown, 0 built but hidden, 2 no curve.
    int ShowFlag = 0;
    int WaveOrder = 0;
    float Sensitivity = 0.0f;
    float K = 0.0f;
    int BaseValue = 0;
    int BadDataSettedFlag = 0;
    int AutoAdjust = 0;
};

// A row of WorkspaceDataTable (system database).
struct WorkspaceRow {
    int WorkspaceID = 0;
    std::string WorkspaceName;
    std::string WorkspacePropertyTableName;
    // Seconds per screen.
    int WorkspaceWidth = 0;
    int WorkspaceBackground = 0;
    int WorkspaceOpenVoltmeter = 0;
    // The model text ("J8 Pro").
    std::string WorkspaceDeviceModel;
};

// The first 16 columns of a workspace property table (AutoAdjust is not read).
struct WorkspacePropertyRow {
    std::string WaveName;
    std::string WaveNumber;
    std::string WaveLabel;
    int WaveIndex = 0;
    std::string Color;
    bool Reversal = false;
    bool Voltmeter = false;
    std::string Zoom;
    std::string LowPassFilterRecommend;
    std::string LowPassFrequencyCurrent;
    std::string HighPassFilterRecommend;
    std::string HighPassFrequencyCurrent;
    bool NotchFilterFlagCurrent = false;
    int ShowFlag = 0;
    int WaveOrder = 0;
    float Sensitivity = 0.0f;
};

// SysSettingTable; the first four are the table's third, first, fourth and
// second columns.
struct SysSettingRow {
    int SleepStageNavigatorWndBkColor = 0;
    int SignalWndBkColor = 0;
    int TrendNavigatorWndBkColor = 0;
    int TrendWndBkColor = 0;
    int MouseWheelByScreenFlag = 0;
    int MouseWheelBySecondStep = 0;
    int PowerFre = 0;
    int OpenVoltmeterFlag = 0;
    int AutoForwardByScreenFlag = 0;
    int AutoForwardBySecondStep = 0;
    int AutoBackwardByScreenFlag = 0;
    int AutoBackwardBySecondStep = 0;
};

struct RuleSpo2Row {
    int MaxODSecond = 0;
    int MinODSecond = 0;
    int ODPercent = 0;
};

struct RuleSnoreRow {
    std::string HighPassFilterFre;
    std::string LowPassFilterFre;
    std::string NotchFilterOpenFlag;
    std::string Sensibility;
    std::string MaxVlaue;
    std::string MinVlaue;
};

struct RuleBadDataRow {
    std::string ChannelName;
    std::string UpperLimit;
    std::string LowerLimit;
};

// MaxTime comes before MinTime here, the reverse of the table.
struct RuleRespirationRow {
    std::string FlowHighPassFilterFre;
    std::string FlowLowPassFilterFre;
    std::string FlowNotchFilterOpenFlag;
    std::string FlowTHighPassFilterFre;
    std::string FlowTLowPassFilterFre;
    std::string FlowTNotchFilterOpenFlag;
    std::string ChestHighPassFilterFre;
    std::string ChestLowPassFilterFre;
    std::string ChestNotchFilterOpenFlag;
    std::string AbdomenHighPassFilterFre;
    std::string AbdomenLowPassFilterFre;
    std::string AbdomenNotchFilterOpenFlag;
    std::string HYPDropThresh;
    std::string APNDropThresh;
    std::string MaxTime;
    std::string MinTime;
    std::string IncludeSPO2Flag;
};

struct RuleLegMovementRow {
    std::string LeftMovementHighPassFilterFre;
    std::string LeftMovementLowPassFilterFre;
    std::string LeftNotchFilterOpenFlag;
    std::string RightMovementHighPassFilterFre;
    std::string RightMovementLowPassFilterFre;
    std::string RightNotchFilterOpenFlag;
    std::string Sensibility;
    std::string SingleMinTime;
    std::string SingleMaxTime;
    std::string PLMSMinTime;
    std::string PLMSMaxTime;
    std::string PLMSMinNumber;
};

struct RuleEcgRow {
    std::string LL_RAHighPassFilterFre;
    std::string LL_RALowPassFilterFre;
    std::string LL_RANotchFilterOpenFlag;
    std::string LA_RAHighPassFilterFre;
    std::string LA_RALowPassFilterFre;
    std::string LA_RANotchFilterOpenFlag;
    std::string Bradycardia;
    std::string Tachycardia;
    std::string HeartPause;
    std::string InsistBeat;
    std::string WaveWidth;
    std::string HeartRate;
};

// The analysed range of IniParametersTable.
struct AnalysisRangeRow {
    std::string AnalysisRangeMarker;
    std::string AnalysisRangeStartFrame;
    std::string AnalysisRangeEndFrame;
};

// The 18 columns of TrendInfoTable as texts.
struct TrendInfoRow {
    std::string WaveName;
    std::string WaveNumber;
    std::string WaveLabel;
    std::string WaveIndex;
    std::string WaveSampleFrequency;
    std::string Color;
    std::string EventTypeNumber;
    std::string EventSubtypeNumber;
    std::string DataUnit;
    std::string Reversal;
    std::string Voltmeter;
    std::string Zoom;
    std::string ShowFlag;
    std::string WaveOrder;
    std::string Sensitivity;
    std::string K;
    std::string BaseValue;
    std::string AutoAdjust;
};

struct PttInfoRow {
    int Index = 0;
    int AvgPTT = 0;
    int SBP = 0;
    int DBP = 0;
    int MBP = 0;
};

struct StInfoRow {
    int Index = 0;
    int Value = 0;
    int Slope = 0;
};

struct RWaveRow {
    int Index = 0;
    // Low 32 bits of the column (ms).
    int Offset = 0;
    int Type = 0;
    int Direction = 0;
};

// The nine columns of EventTypeNumberToWaveNumberTable as texts.
struct EventWaveSelectionRow {
    std::string EventTypeName;
    std::string EventTypeNumber;
    std::string WaveName;
    std::string WaveNameNumber;
    std::string MainWaveFlag;
    std::string AssistWaveFlag;
    std::string CurrentMainWaveFlag;
    std::string CurrentAssistWaveFlag;
    std::string CurrentAnalysedMainWaveFlag;
};

// A body-position run; times in ms, read as 32-bit.
struct PositionFragmentRow {
    int ID = 0;
    int PositionValue = 0;
    int StartTime = 0;
    int EndTime = 0;
};

struct SleepStageLogRow {
    bool SleepLog_ConfirmedFlag = false;
    std::string SleepLog_FrameIndex;
    std::string SleepLog_SleepStage;
    std::string SleepLog_MarkerType;
};

// Number of events of one kind in one epoch (1-based frame index).
struct EpochEventCount {
    int FrameIndex = 0;
    int EventCount = 0;
};

} // namespace QEL::VY7::Analysis
