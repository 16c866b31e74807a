#pragma once
// EcgDetect: heart beats of one ECG channel and what the report derives
// from them - beat labels, arrhythmias, heart-rate variability, pulse
// transit time with estimated blood pressure, and the ST level.
//
// Methods:
// - R waves: Pan and Tompkins 1985 ("A real-time QRS detection
//   algorithm", IEEE TBME 32:230-236) with the threshold refinements of
//   Hamilton and Tompkins 1986 (IEEE TBME 33:1157-1165): 5-15 Hz band-pass
//   (Butterworth, designed for the rate in use, run forwards and backwards
//   so it adds no delay), five-point derivative, squaring, 150-ms moving
//   integration, adaptive signal and noise levels with two thresholds,
//   200-ms refractory period, T-wave discrimination by slope within 360 ms,
//   search-back at 166 % of the mean RR. The R position is the extremum of
//   the 0.5-40 Hz filtered ECG within 50 ms of the detection; direction +1
//   for a positive, -1 for a negative QRS. Artefacts are noise, never
//   beats: samples on the rails (an amplifier clipping), a dead flat line
//   of 1 s or more (an electrode off) and integrated peaks over 30 times the
//   typical QRS peak, each with 0.5 s around it, are bridged before the
//   filters (so they do not ring into the beats nearby), leave the
//   thresholds alone and break the rhythm (no interval is measured across
//   them, so no pause is made of one). After 8 s without a beat (longer
//   than any pause the rules report) the thresholds are learned again from
//   the peaks of that stretch (the third largest, at least 1/25 of the
//   typical QRS peak), as Hamilton and Tompkins re-initialise a detector
//   that lost the signal; a change of amplitude therefore stops nothing.
//   The peaks kept for the search-back cover the last 9 s (256 at most):
//   memory and time per night do not grow with artefacts.
// - Beat labels: the AAMI EC57 classes from RR and morphology features as
//   in de Chazal et al. 2004 (IEEE TBME 51:1196-1206): prematurity against
//   the mean of the last eight normal RR intervals, the compensatory pause,
//   the QRS width (from the slope of the filtered ECG) and the correlation
//   of the QRS (60 ms before to 80 ms after the R peak, the straight line
//   between its ends taken off) with the dominant beat template; where
//   mains hum beside the QRS exceeds 5 % of its peak, the R peak, the QRS
//   edges and this shape are read with 50 and 60 Hz notched out. Beats are
//   grouped by shape as in Hamilton 2002 ("Open source ECG analysis",
//   Computers in Cardiology 29:101-104): each joins the template it
//   correlates with by 0.9 or more, else starts one of its own (8 at most),
//   and the dominant template is the one most beats at the rhythm's pace
//   matched lately (weights halving over 64 beats), so no single beat - the
//   first, one cut by the start of the range, an artefact - sets what is
//   normal for the night. A premature beat that is wide or unlike the
//   template is V (2); premature, narrow and like the template is S (1); a
//   wide beat unlike the template that is not premature (escape) is V too;
//   one that fits nothing is O (3); normal 0.
// - Arrhythmias: the cardiac rules of the AASM Manual (Berry et al. 2018,
//   version 2.5) with the caller's values: tachycardia (4) while the rate of
//   every 5 consecutive normal intervals stays above Tachycardia for at
//   least 10 s; bradycardia (5) below Bradycardia for at least 10 s; pause
//   (6) for an interval longer than HeartPause ms, from the beat before;
//   wide-complex tachycardia (7) for at least InsistBeat consecutive beats
//   faster than HeartRate with a QRS of at least WaveWidth ms; narrow-complex
//   tachycardia (8) for as many narrow beats faster than HeartRate that start
//   abruptly (the first interval under 80 % of the normal intervals before
//   it; a gradual acceleration is tachycardia 4, not 8). A beat without a
//   measured width belongs to neither kind of run.
// - HRV: Task Force of the ESC and NASPE 1996 (Circulation 93:1043-1065):
//   5-minute blocks; normal-to-normal intervals only (intervals next to S, V
//   or O beats left out, intervals outside 300-2000 ms or more than 20 %
//   from the previous one edited out); spectra by the Lomb-Scargle
//   periodogram (Lomb 1976, Scargle 1982) of the NN series, scaled so that
//   it sums to the variance; band powers in ms^2.
// - PTT: pulse arrival time from each R peak to the foot of the pulse wave
//   by the intersecting-tangent method (the tangent at the steepest chord
//   between neighbouring samples, through the chord's middle, meets the
//   level of the trough before it), averaged per 5-s block; blood
//   pressure from the model of Chen et al. 2000 (Med Biol Eng Comput
//   38:569-574), calibrated with the caller's systolic and diastolic values
//   at the night's median PTT; MBP = DBP + (SBP - DBP) / 3. The pressures
//   are estimates from a model, not measurements.
// - ST: the conventions of the European ST-T database (Taddei et al. 1992,
//   Eur Heart J 13:1164-1172): per 5-s block the average of the last QRS_Num
//   normal beats; ST level = amplitude at ST minus amplitude at I (the
//   isoelectric point), in stored steps; slope from J to K in steps per s;
//   the points in ms from the R peak as the caller gives them.
//
// An aid whose results the physician reviews; not clinically validated.
//
// Time base: every time here is ms counted from the first sample of the
// analysed range (the callback's time 0), never with 2000 added: R
// positions, arrhythmia starts, and blocks 0 of HRV, PTT and ST start there.
// A caller that stores R positions or arrhythmia starts as recording times
// adds (analysed start - 2000) when it writes them, so that tags, the ST
// page and event lists agree; the arrays handed back to this library stay
// in library time.
//
// Samples: pulled through the data-supply callback, never kept past the
// next call of it. The object asks only for windows inside [0, the told
// length in whole seconds), in time order, of at most 66 s (60 s and a
// margin of 3 s on each side for the R waves, 1 s for the pulse wave and
// the ST level); a window holds lengthMs x rate / 1000
// samples at the rate told with EcgDetect_SetSignal for that kind. A null
// answer is a gap: no beats there. ECG samples are stored values (8 uV per
// step for the ECG channels).
//
// Memory: beat arrays and per-block records only, never the night's samples.
// One thread at a time per object. C++ callers use
// QEL::EcgDetect::CEcgDetectorHandle. The passes bound the functions by
// ordinal (noted at each); here they link by name.

#include "detection/ecgdetect/ecgdetect_export.h"

#include <cstddef>
#include <cstdint>

extern "C" {

struct EcgDetector;

// The sample rates SetSignal takes, per second; a caller with a faster ECG
// brings it down to one of them first.
enum { ECGDETECT_LOWEST_RATE = 20, ECGDETECT_HIGHEST_RATE = 2000 };

// The data-supply callback: `kind` 1 ECG, 2 pulse wave.
typedef const uint16_t* (*EcgDataCallback)(void* context, int kind, int timeMs, int lengthMs);

// One R wave, 20 bytes.
struct EcgRWave {
    int32_t position;   // 0-3: R peak, ms from the analysed start
    int16_t qrsWidth;   // 4-5: ms; 0 when not measured (neither QRS edge found; such a beat is O)
    int8_t type;        // 6: 0 N, 1 S, 2 V, 3 O
    int8_t direction;   // 7: +1 positive, -1 negative QRS
    int32_t rr;         // 8-11: ms from the beat before; 0 for the first beat or after a gap
    int16_t amplitude;  // 12-13: R amplitude in stored steps (filtered, signed)
    int16_t similarity; // 14-15: correlation with the normal template x 1000
    int32_t reserved;   // 16-19: 0
};

// The morphology behind each beat's label, 16 bytes, one per R wave.
struct EcgBeatInfo {
    int32_t position;   // 0-3: R peak, ms
    int16_t qrsOnset;   // 4-5: ms before the R peak (negative); 0 when not measured
    int16_t qrsOffset;  // 6-7: ms after the R peak; 0 when not measured
    int16_t similarity; // 8-9: correlation with the normal template x 1000
    int8_t label;       // 10: as the R wave's type
    int8_t premature;   // 11: 1 when earlier than 85 % of the normal RR mean
    int32_t rrAfter;    // 12-15: ms to the next beat; 0 at the end or before a gap
};

// The rule values of the arrhythmia analysis, 16 bytes by value.
struct ArrhythmiaRuleInput {
    int16_t tachycardia; // bpm
    int16_t bradycardia; // bpm
    int16_t heartPause;  // ms
    int16_t insistBeat;  // beats
    int16_t waveWidth;   // ms
    int16_t heartRate;   // bpm
    int32_t maxItems;    // the largest number of items reported
};

// One arrhythmia, 16 bytes.
struct EcgArrhythmia {
    int32_t number;   // 0-3: 1, 2, 3 ... in time order
    int32_t code;     // 4-7: 4 tachycardia, 5 bradycardia, 6 pause, 7 wide-, 8 narrow-complex tachycardia
    int32_t start;    // 8-11: ms from the analysed start
    int32_t duration; // 12-15: ms
};

struct ArrhythmiaResult {
    int32_t count;
    EcgArrhythmia* items; // null when count is 0
};

// Band limits in Hz, by value: VLF, LF, HF lower and upper.
struct HrvBandLimits {
    double vlfLow, vlfHigh, lfLow, lfHigh, hfLow, hfHigh;
};

// One 5-minute block's spectrum, 536 bytes.
struct HrvSpectrum {
    double spectrum[64]; // 0-511: ms^2 per bin, bins of 1/128 Hz from 0 to 0.5 Hz
    double vlf;          // 512: ms^2
    double lf;           // 520
    double hf;           // 528
};

// One 5-minute block's statistics, 44 bytes.
struct HrvStatistics {
    int32_t block;   // 0-3: block index from the analysed start
    int32_t startMs; // 4-7: block start
    int32_t nnCount; // 8-11: NN intervals used
    int32_t nnMs;    // 12-15: time they cover
    int16_t maxRR;   // 16: ms; 0 when the block has too few NN intervals
    int16_t minRR;   // 18: ms
    int32_t avgRR;   // 20: ms
    float sdnnMs;    // 24: unrounded
    float rmssdMs;   // 28: unrounded
    float pnn50;     // 32: share of successive differences above 50 ms, %
    uint8_t meanHr;  // 36: bpm, saturating at 255
    uint8_t sdnn;    // 37: ms, saturating at 255
    uint8_t cv;      // 38: SDNN / AvgRR in %, saturating at 255
    uint8_t rmssd;   // 39: ms, saturating at 255
    float lfHf;      // 40: LF / HF, 0 when HF is 0
};

// The ST analysis request, 20 bytes by value.
struct StAnalysisInput {
    int32_t sampleRate; // used when no rate was told for the ECG
    int32_t lengthSeconds;
    int16_t pointI; // ms from the R peak
    int16_t pointJ;
    int16_t pointSt;
    int16_t pointK;
    uint8_t qrsNum; // normal beats averaged
    uint8_t zero;
    uint8_t unused[2];
};

struct EcgStItem {
    int32_t block; // 0-3: 5-s block from the analysed start
    int16_t value; // 4-5: ST level, stored steps
    int16_t slope; // 6-7: J to K, steps per second
};

struct StResult {
    int32_t count;
    int32_t blockMs;  // 5000
    EcgStItem* items; // null when count is 0
};

struct EcgPttItem {
    uint16_t sbp;    // 0: mmHg (estimate)
    uint16_t dbp;    // 2
    uint16_t mbp;    // 4
    uint16_t avgPtt; // 6: ms; 0 with the pressures where no beat could be measured
};

struct PttResult {
    int32_t count;     // blocks, item i = 5-s block i
    int32_t blockMs;   // 5000
    int32_t medianPtt; // ms, the calibration point
    EcgPttItem* items; // null when count is 0
};

// A new object; null when memory is exhausted. (Ordinal 1.)
ECGDETECT_EXPORT EcgDetector* EcgDetect_CreateObject();
// Frees the object and everything it returned; null is ignored. (Ordinal 2.)
ECGDETECT_EXPORT void EcgDetect_DestroyObject(EcgDetector* detector);

// The rate of the samples the callback returns for `kind` (1 ECG, 2 pulse)
// and the analysed length in whole seconds. 1, or 0 (nothing changed) for a
// null object, another kind, a rate outside 20-2000 or a negative length.
// (Ordinal 3.)
ECGDETECT_EXPORT int EcgDetect_SetSignal(EcgDetector* detector, int kind, int sampleRate, int lengthSeconds);
// The callback and its context; a null callback makes every window a gap. (Ordinal 4.)
ECGDETECT_EXPORT int EcgDetect_SetDataCallback(EcgDetector* detector, EcgDataCallback callback,
                                               void* context);

// Copies the R waves to analyse (also the object's own array, which handed
// back whole changes nothing); null or a count of 0 clears them. Arrays
// returned before stay valid until the next detection or destroy. 1, or 0
// for a null object or a negative count. (Ordinal 5.)
ECGDETECT_EXPORT int EcgDetect_SetRWaves(EcgDetector* detector, const EcgRWave* waves, int count);
// Copies the beat details (also the object's own array); as SetRWaves. (Ordinal 6.)
ECGDETECT_EXPORT int EcgDetect_SetBeatInfo(EcgDetector* detector, const EcgBeatInfo* beats, int count);

// Detects and labels the beats of the ECG (kind 1) over the told length;
// replaces the R waves and beat details. At most five beats per second of
// told length are kept. 1, or 0 for a null object or no ECG told. (Ordinal 7.)
ECGDETECT_EXPORT int EcgDetect_DetectRWaves(EcgDetector* detector);
// The R waves and their number (null and 0 when there are none). The array
// stays valid and writable until the next DetectRWaves or destroy. (Ordinal 8.)
ECGDETECT_EXPORT EcgRWave* EcgDetect_GetRWaves(EcgDetector* detector, int* count);
// The beat details, one per R wave; as GetRWaves. (Ordinal 9.)
ECGDETECT_EXPORT EcgBeatInfo* EcgDetect_GetBeatInfo(EcgDetector* detector, int* count);

// Arrhythmias of the current R waves. Rule values outside the page's
// ranges fall back each to its default (Tachycardia 70-300 else 90,
// Bradycardia 30-60 else 40, HeartPause 2000-10000 ms else 3000, InsistBeat
// 2-300 else 3, WaveWidth 10-500 else 120, HeartRate 70-300 else 100); a
// maximum below 1 reports none. 1, or 0 for a null object. (Ordinal 11.)
ECGDETECT_EXPORT int EcgDetect_AnalyzeArrhythmia(EcgDetector* detector, ArrhythmiaRuleInput rule);
// The last arrhythmia result; valid until the next AnalyzeArrhythmia or
// destroy. Null for a null object. (Ordinal 12.)
ECGDETECT_EXPORT const ArrhythmiaResult* EcgDetect_GetArrhythmiaResult(EcgDetector* detector);

// Band limits; a band whose lower limit is not below its upper one, or
// outside 0-0.5 Hz, takes the standard band. 1, or 0 for a null object. (Ordinal 13.)
ECGDETECT_EXPORT int EcgDetect_SetHrvBands(EcgDetector* detector, HrvBandLimits bands);
// HRV of floor(length / 300) 5-minute blocks from the current R waves (the
// length told for the ECG, else the last R position). A block less than
// half covered by NN intervals is all zeros but its index and start. 1, or
// 0 for a null object. (Ordinal 14.)
ECGDETECT_EXPORT int EcgDetect_AnalyzeHrv(EcgDetector* detector);
// Spectra and statistics of the blocks, one each per block and the same
// count; valid and writable until the next AnalyzeHrv or destroy.
// (Ordinals 15 and 16.)
ECGDETECT_EXPORT HrvSpectrum* EcgDetect_GetHrvContext(EcgDetector* detector, int* count);
ECGDETECT_EXPORT HrvStatistics* EcgDetect_GetHrvResult(EcgDetector* detector, int* count);

// Calibration of the blood-pressure estimate; values outside 40-300 mmHg,
// or a diastolic not below the systolic, give 120/80. (Ordinal 19.)
ECGDETECT_EXPORT int EcgDetect_SetPttParams(EcgDetector* detector, int systolic, int diastolic);
// PTT per 5-s block over the length told for the pulse (kind 2) from the
// current R waves and the pulse wave. Null for a null object or no pulse
// told. The result stays valid until the next AnalyzePtt or destroy.
// (Ordinal 20.)
ECGDETECT_EXPORT const PttResult* EcgDetect_AnalyzePtt(EcgDetector* detector);
// Sets *count to 0 and marks the result released; its memory stays valid
// until the next AnalyzePtt or destroy. (Ordinal 21.)
ECGDETECT_EXPORT void EcgDetect_FreePttResult(EcgDetector* detector, int* count);

// ST per 5-s block from the current R waves and the ECG. The ECG rate and
// length told with SetSignal are used; the input's own serve when none was
// told. Points outside -500..500 ms or out of order (I < J < ST <= K not
// held) take the defaults -75, 69, 132, 171; QRS_Num 1-64 else 8. 1, or 0
// for a null object. (Ordinal 17.)
ECGDETECT_EXPORT int EcgDetect_AnalyzeSt(EcgDetector* detector, StAnalysisInput input);
// The last ST result, items only for blocks with a measurement; valid
// until the next AnalyzeSt or destroy. Null for a null object. (Ordinal 18.)
ECGDETECT_EXPORT const StResult* EcgDetect_GetStResult(EcgDetector* detector);
}

static_assert(sizeof(EcgRWave) == 20 && offsetof(EcgRWave, type) == 6 && offsetof(EcgRWave, direction) == 7,
              "the passes read 20-byte R waves");
static_assert(sizeof(EcgArrhythmia) == 16 && offsetof(EcgArrhythmia, code) == 4 &&
              offsetof(EcgArrhythmia, start) == 8 && offsetof(EcgArrhythmia, duration) == 12);
static_assert(sizeof(ArrhythmiaRuleInput) == 16);
static_assert(sizeof(StAnalysisInput) == 20 && offsetof(StAnalysisInput, pointI) == 8 &&
              offsetof(StAnalysisInput, qrsNum) == 16);
static_assert(sizeof(HrvBandLimits) == 48);
static_assert(sizeof(HrvSpectrum) == 536 && offsetof(HrvSpectrum, vlf) == 512 &&
              offsetof(HrvSpectrum, lf) == 520 && offsetof(HrvSpectrum, hf) == 528);
static_assert(sizeof(HrvStatistics) == 44 && offsetof(HrvStatistics, maxRR) == 16 &&
              offsetof(HrvStatistics, minRR) == 18 && offsetof(HrvStatistics, avgRR) == 20 &&
              offsetof(HrvStatistics, sdnn) == 37 && offsetof(HrvStatistics, cv) == 38 &&
              offsetof(HrvStatistics, rmssd) == 39);
static_assert(sizeof(EcgStItem) == 8 && offsetof(EcgStItem, value) == 4 && offsetof(EcgStItem, slope) == 6);
static_assert(sizeof(EcgPttItem) == 8 && offsetof(EcgPttItem, avgPtt) == 6);
