#pragma once
// The R-wave and ECG event passes of the automatic analysis on one EcgDetect
// object: the library pulls the ECG through a data-supply callback that
// reads the worker's recording and filters it on the fly, never past the
// analysed end. R waves go to RWaveTable (rebuilt on every run) and the
// arrhythmias to events of type 7, both on the review axis.

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/PassSteps.h"
#include "analysis/autoanalysis/autoanalysis_export.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QEL::AnalysisCore {
class CRateConverter;
}

namespace QEL::VY7::Analysis::Auto {

constexpr int kPulseChannel = 12;

// What the callback reads from: the worker's recording over the analysed
// range and the ECG channel's filter chain.
struct EcgDataSupplyContext {
    Buffer::CKXBuffer* recording = nullptr;
    int start = 0;
    int end = 0;
    int preRoll = 0;
    // Samples from an input to its filtered output (the chain's centre).
    int delay = 0;
    int channel = 0;
    int rate = 0;
    View::CDataHandler* filter = nullptr;
    // The rate the detector is told and answered at: the channel's own, or
    // the highest the detector takes for a faster channel, brought down by
    // `converter` (null when the rates are the same).
    int detectorRate = 0;
    const AnalysisCore::CRateConverter* converter = nullptr;
    // The pulse channel's own rate.
    int pulseRate = 0;
    // The last answer; valid until the next call.
    std::vector<std::uint16_t> samples;
    // The samples of the last read where the time index has holes.
    std::vector<std::uint16_t> placed;
    // Set when a read of recorded seconds gave nothing: the channel (ECG
    // or pulse) that could not be read; -1 while every read gave samples.
    int unreadChannel = -1;
};

// Kind 1: the filtered ECG of [timeMs, timeMs + lengthMs) from the analysed
// start at the detector's rate; kind 2: the raw pulse. Both are read by the
// time index (a hole holds the sample before it, as a flat line the
// detector takes for a gap). The answer holds lengthMs x rate / 1000
// samples; what would lie past the analysed end is not read but repeats the
// last sample read. Null for other kinds or nothing to read.
extern "C" AUTOANALYSIS_EXPORT const std::uint16_t* EcgDataSupplyCallback(void* context, int kind, int timeMs,
                                                                          int lengthMs);

// What the later ECG passes need of the R-wave run: its context (the filter
// inside) and the library's arrays.
struct EcgRunState {
    // Replaced on every R-wave run.
    std::unique_ptr<PassFilter> filter;
    // Shared: the type stays private to the passes.
    std::shared_ptr<AnalysisCore::CRateConverter> converter;
    EcgDataSupplyContext data;
    // The R waves in recorded time and their beats (KeepRecordedBeats).
    std::vector<EcgRWave> keptRWaves;
    std::vector<EcgBeatInfo> keptBeats;
    const EcgRWave* rWaves = nullptr;
    int rWaveCount = 0;
    const EcgBeatInfo* beats = nullptr;
    int beatCount = 0;
    int channel = -1;
};

// Lost time holds no heart beat: the R waves and beats whose peak lies in a
// lost second are left out, and the first R wave after
// a loss has no RR interval (0, as after a gap), so no pause or rhythm runs
// across the loss. `firstSampleDeviceMs`: where the library's time 0 lies.
AUTOANALYSIS_EXPORT void KeepRecordedBeats(const Buffer::CLostTime& lost, int firstSampleDeviceMs,
                                           const EcgRWave* rWaves, int rWaveCount, const EcgBeatInfo* beats,
                                           int beatCount, std::vector<EcgRWave>& keptRWaves,
                                           std::vector<EcgBeatInfo>& keptBeats);

// The ECG channel selected for type 7 (exactly one), else -1.
AUTOANALYSIS_EXPORT int SelectedEcgChannel(CStudyDatabase& db);
// The stored sub-type of an arrhythmia code: 4 -> 2, 5 -> 1, 6 -> 7, 7 -> 5,
// 8 -> 6, any other code itself.
AUTOANALYSIS_EXPORT int EcgEventSubtype(int code);

// Done when R waves were detected and stored; `state.channel` goes to
// `results.analysedEcgWave`. A channel the detector refuses (rate, filter)
// is named to the user (ANALYSIS_ECG_CHANNEL_CAN_NOT_BE_ANALYSED), one it
// cannot read too (Failed either way).
AUTOANALYSIS_EXPORT PassOutcome RWaveAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                                  CStudyDatabase& db, const PassContext& context,
                                                  EcgDetector* detector, EcgRunState& state,
                                                  PassResults& results);
// Arrhythmia events (type 7) from the R waves of a preceding R-wave run.
AUTOANALYSIS_EXPORT PassOutcome ECGEventAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                                     CStudyDatabase& db, const PassContext& context,
                                                     EcgDetector* detector, EcgRunState& state);

// The job fields of the ECG block.
struct EcgBlockJobs {
    bool ecg = false;
    bool hrv = false;
    bool ptt = false;
    bool st = false;
};

// The ECG block of the worker on one EcgDetect object: the R-wave pass and,
// when it stored R waves, the ECG event pass (`ecg`), then HRV, PTT and ST,
// each on its flag. Without `ecg` these run the R-wave pass first; after a
// failed R-wave run they are skipped (and fail with it). `showText` gets the
// progress texts; the passes that failed go to `results.failed`.
AUTOANALYSIS_EXPORT void EcgAutoAnalysisBlock(const EcgBlockJobs& jobs, const AnalysedRange& range,
                                              Buffer::CKXBuffer& recording, CStudyDatabase& db,
                                              const PassContext& context,
                                              const std::function<void(const std::string&)>& showText,
                                              PassResults& results);

} // namespace QEL::VY7::Analysis::Auto
