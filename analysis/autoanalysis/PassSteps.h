#pragma once
// What every automatic-analysis pass shares: what the worker hands a pass
// (its own accessor, recording and copy of the channel table), the lookup of
// a channel and its display filter, the one-hour block reads with the
// filter's read-ahead, and the write of a kind's new events: detected
// first, then the earlier unconfirmed events deleted and the new ones
// inserted in one transaction, never over an event the user confirmed.

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/AutoAnalysisJob.h"
#include "analysis/autoanalysis/DetectorApis.h"
#include "analysis/autoanalysis/autoanalysis_export.h"

#include "analysis/shell/StudyDatabaseRows.h"
#include "analysis/view/CViewFilters.h"
#include "buffer/CLostTime.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QEL::VY7::Buffer {
class CKXBuffer;
}
namespace QEL::SignalPrep {
class CDcRestorer;
}
namespace QEL::VY7::Analysis {
class CStudyDatabase;
class CIStudyMessageSink;
} // namespace QEL::VY7::Analysis

namespace QEL::VY7::Analysis::Auto {

constexpr int kBlockMs = 3600000;

// Where a kind's events may lie: never starting inside lost time (device
// ms); one that runs into a loss ends where the loss starts, and is kept
// only when at least `shortestMs`, the kind's shortest event, is left.
struct RecordedTime {
    const Buffer::CLostTime* lost = nullptr; // null: every second was recorded
    int shortestMs = 0;
};

// A snapshot of the open study taken on the GUI thread before the worker
// starts; the worker touches nothing the GUI thread owns.
struct PassContext {
    std::filesystem::path analysisFolder;
    std::filesystem::path rawDataPath;
    int deviceType = 0;
    int notchFrequency = 50;
    // ChannelInfoTable as the worker read it.
    std::vector<ChannelInfoRow> channels;
    DetectorApis detectors;
    // Message boxes a pass must show (asked on the GUI thread); may be null.
    CIStudyMessageSink* messages = nullptr;
    // The device model name ("J8 Pro", ...): which leg channels are analysed.
    std::string deviceModel;
    // The recording's start time of day (HRV block times) and the patient's
    // blood pressures (PTT calibration), from the analysis context.
    int startHour = 0;
    int startMinute = 0;
    int startSecond = 0;
    int wakeupSbp = 0;
    int wakeupDbp = 0;
    int bedtimeSbp = 0;
    int bedtimeDbp = 0;
    // The recording's lost time, set by the worker from its recording: the
    // seconds filled while the recorder's link was down and the seconds the
    // time index skips hold no data, whatever their samples are.
    Buffer::CLostTime lost;

    RecordedTime Recorded(int shortestMs) const { return {&lost, shortestMs}; }
};

// How a pass ended.
enum class PassOutcome {
    // What it found is stored (also when it found nothing).
    Done,
    // It had nothing to analyse: the recording has no such channel, none is
    // chosen for it, or the user declined; said where it matters.
    NotRun,
    // It could not read a channel the recording has, its detector refused
    // the channel, or what it found could not be stored: told to the user
    // naming the pass (and the channel); its earlier results stay.
    Failed,
};

// The channel each pass analysed, for the refresh afterwards (-1: not
// analysed, or the pass did not finish), and the passes that failed.
struct PassResults {
    int analysedSnoreWave = -1;
    int analysedArousalWave = -1;
    int analysedKComplexWave = -1;
    int analysedSpindleWave = -1;
    int analysedEcgWave = -1;
    std::vector<AutoPass> failed{};

    // Keeps `pass` among the failed ones when it failed.
    void Note(AutoPass pass, PassOutcome outcome) {
        if (outcome == PassOutcome::Failed)
            failed.push_back(pass);
    }
    // The failed passes' names (PassName), joined by `separator`.
    AUTOANALYSIS_EXPORT std::string FailedNames(const char* separator) const;
};

// The failures told to the user (through `context.messages`, logged at
// ERROR by the pass itself); each returns Failed.
// A channel the recording has gives no samples where the pass reads it.
AUTOANALYSIS_EXPORT PassOutcome CannotRead(const PassContext& context, AutoPass pass, int channelCode);
// The detector refused the channel or its settings (see the log).
AUTOANALYSIS_EXPORT PassOutcome CannotAnalyse(const PassContext& context, AutoPass pass);
// What the pass found could not be written to the analysis database.
AUTOANALYSIS_EXPORT PassOutcome NotStored(const PassContext& context, AutoPass pass);

// The samples of the stored seconds of [fromMs, toMs) (device ms, whole
// seconds), placed by the time index and read over any number of seconds (a
// read longer than the reader's cache is made in pieces the cache holds, so
// a block stretched over lost time reads like any other). Seconds the index
// lacks (a hole) are held at the sample next to them, also at the start and
// the end of the read, so every position a detector finds keeps its time
// from the first sample and a read covers the time it was asked for. A level
// channel (one sample a second or fewer: SpO2, pulse, position), which the
// recorder path holds at its last value through a lost link, reads 0, its
// "no value", in every lost second and hole, so no baseline takes a held
// value. `storage` holds the samples when they were read in pieces, a hole
// was spread or a level blanked; the pointer lives as long as it (or as
// GetData's). Null when the channel gives nothing there.
AUTOANALYSIS_EXPORT const std::uint16_t* ReadByTimeIndex(Buffer::CKXBuffer& recording, std::uint32_t code,
                                                         int fromMs, int toMs, int& count,
                                                         std::vector<std::uint16_t>& storage);

// The stored seconds GetData reads from `fromMs` to `toMs` (device ms): from
// the first index entry at or after the one, up to, not including, the last
// at or before the other; 0 where the time index holds none (a hole).
AUTOANALYSIS_EXPORT int StoredSeconds(const Buffer::CKXBuffer& recording, int fromMs, int toMs);

// The first channel of that name (exact): code and rate; false for none.
AUTOANALYSIS_EXPORT bool FindAnalysisChannelByName(const PassContext& context, const std::string& name,
                                                   int& channelCode, int& sampleRate);
// The one row of the channel; null for none or several.
AUTOANALYSIS_EXPORT const ChannelInfoRow* ChannelRow(const PassContext& context, int channelCode);
// The microvolts one stored step of an EEG or EOG channel stands for: its
// row's K; 1 where the row names no scale.
AUTOANALYSIS_EXPORT double MicrovoltsPerStep(const PassContext& context, int channelCode);

// The display filter of one channel as the review draws it.
struct PassFilter {
    View::CDataHandler handler;
    View::ChainPlan plan;
};
// The channel's current filter settings from its one ChannelInfoTable row;
// "-", "-" and off for none or several rows (the samples pass unfiltered).
AUTOANALYSIS_EXPORT void GetChannelFilterInfo(const PassContext& context, int channelCode,
                                              std::string& lowPass, std::string& highPass, bool& notch);
// Prepares the chain: notch at the study's mains frequency, then the band;
// `filter.plan` holds the delay d (samples) and the read-ahead D (ms).
AUTOANALYSIS_EXPORT void PrepareAnalysisFilter(const PassContext& context, int sampleRate,
                                               const std::string& lowPass, const std::string& highPass,
                                               bool notch, PassFilter& filter);
// Both steps for one channel: its current settings, then the chain.
AUTOANALYSIS_EXPORT void PreparePassFilter(const PassContext& context, int channelCode, int sampleRate,
                                           PassFilter& filter);

// Raw blocks [start + k * 1 h, min(start + (k + 1) * 1 h, end)).
AUTOANALYSIS_EXPORT std::vector<AnalysedRange> RawBlocks(const AnalysedRange& range);
// One filtered block starting at `blockStart` (device ms): read from the
// read-ahead D before it, the first rate x D / 1000 - d samples skipped, the
// rest filtered, so the first sample out belongs to `blockStart`. False
// when the block cannot be read or the filter gives nothing (too short);
// `nothingRead` tells the first from the second. A channel stored at another
// rate (`storedRate` > 0) is first converted to `sampleRate`, the rate the
// filter was prepared for and the skip counts in.
AUTOANALYSIS_EXPORT bool ReadFilteredBlock(Buffer::CKXBuffer& recording, int channelCode, int sampleRate,
                                           PassFilter& filter, int blockStart, int rangeEnd,
                                           std::vector<std::uint16_t>& out, bool* nothingRead = nullptr,
                                           int storedRate = 0);

// `count` samples through the pass's chain into `out`, or copied when no
// stage is on; false when the chain gives nothing (too few samples).
AUTOANALYSIS_EXPORT bool ApplyPassFilter(PassFilter& filter, const std::uint16_t* samples, int count,
                                         std::vector<std::uint16_t>& out);

// Recorded time. The waveform passes feed their detectors only the samples
// of seconds that hold data, so no baseline, resting level or noise floor
// ever takes filler: lost time is left out, and a detector's times (ms of
// recorded time from the first sample it was fed) are placed back on the
// recording by the lost time it never saw.
//
// Blocks of one hour of recorded time each (the last one shorter), in device
// ms: a block reaches beyond the hour by the lost time it holds; a rest of
// the range that is all lost time is no block.
AUTOANALYSIS_EXPORT std::vector<AnalysedRange> RecordedBlocks(const AnalysedRange& range,
                                                              const Buffer::CLostTime& lost);
// One filtered block of RecordedBlocks as ReadFilteredBlock reads it, the
// samples of its lost seconds left out. With a `restorer` (DcRestorer) the
// stored samples are restored before anything else is done to them; one
// restorer reads one channel's blocks in time order.
AUTOANALYSIS_EXPORT bool ReadRecordedBlock(Buffer::CKXBuffer& recording, int channelCode, int sampleRate,
                                           PassFilter& filter, const AnalysedRange& block,
                                           const Buffer::CLostTime& lost, std::vector<std::uint16_t>& out,
                                           bool* nothingRead = nullptr, int storedRate = 0,
                                           SignalPrep::CDcRestorer* restorer = nullptr);
// The restorer of a channel the recorder path stored after its DC removal
// (its head says so), for the passes that measure slow waves on it: the
// samples as the recorder sent them (SignalPrep's CDcRestorer). Null for
// any other channel, which is read as stored.
AUTOANALYSIS_EXPORT std::unique_ptr<SignalPrep::CDcRestorer> DcRestorer(Buffer::CKXBuffer& recording,
                                                                        int channelCode);
// Leaves out the samples of lost seconds: `samples` hold `rate` a second
// from `startMs` (device ms, a whole second) on.
AUTOANALYSIS_EXPORT void LeaveOutLost(std::vector<std::uint16_t>& samples, int rate, int startMs,
                                      const Buffer::CLostTime& lost);

// A detected event on the review axis.
struct DetectedEvent {
    int startTime = 0;
    int duration = 0;
    int subtype = 1;
    std::string detail;
    // The event's own channel; -1: the channel the write is given.
    int channel = -1;
};

// The events that lie in recorded time (see RecordedTime), in their order.
AUTOANALYSIS_EXPORT std::vector<DetectedEvent> InRecordedTime(const std::vector<DetectedEvent>& events,
                                                              const RecordedTime& recorded);

// Where a detector fed recorded time places its results: its offsets count
// ms of recorded time from the first sample it was fed.
struct RecordedClock {
    const Buffer::CLostTime& lost;
    int firstSampleDeviceMs = 0;
    // The device ms of an offset.
    AUTOANALYSIS_EXPORT long long DeviceTime(long long offsetMs) const;
    // An event on the review axis; one whose recorded time is split by a loss
    // reaches past it (and is cut there when it is stored).
    AUTOANALYSIS_EXPORT DetectedEvent Event(int offsetMs, int durationMs, int subtype,
                                            std::string detail = {}) const;
};

// Deletes the unconfirmed events of type T whose sub-type is one of the
// catalogue's built-in (MarkerType 0) sub-types of T, over the whole
// recording; confirmed and user-defined ones stay. The caller's accessor
// and its open analysis database are used as they are.
AUTOANALYSIS_EXPORT int DeleteOldAutoEvents(int type, CStudyDatabase& db);

// In one transaction: `deleteOld` (the kind's earlier unconfirmed events),
// then every event in recorded time that no confirmed event of the type (on
// the event's own channel, else `channel`, when `overlapOnChannel`) starts
// or ends inside, numbered from MAX(ID) + 1 read in the transaction,
// FrameIndex from its StartTime. The confirmed events are read once, so the
// write costs in proportion to the events. 1 when committed; 0 leaves the
// table as it was. `written` counts the inserted events.
AUTOANALYSIS_EXPORT int ReplaceAutoEvents(CStudyDatabase& db, const RecordedTime& recorded, int type,
                                          int channel, bool overlapOnChannel,
                                          const std::vector<DetectedEvent>& events,
                                          const std::function<int(CStudyDatabase&)>& deleteOld,
                                          int* written = nullptr);

} // namespace QEL::VY7::Analysis::Auto
