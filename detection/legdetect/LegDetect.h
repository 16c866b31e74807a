#pragma once
// LegDetect: limb movements (LM) of one or two leg EMG channels and their
// periodic series (PLMS), by the rules of the AASM Manual (Berry et al.,
// "The AASM Manual for the Scoring of Sleep and Associated Events", version
// 2.5, 2018) and the WASM standards (Ferri et al. 2016, "World Association
// of Sleep Medicine (WASM) 2016 standards for recording and scoring leg
// movements in polysomnograms", Sleep Med 26:86-95).
//
// Per leg the EMG is high-passed at 10 Hz (AASM's recommended band starts
// there), rectified and averaged over 50-ms frames (the envelope); the
// resting level is the 10th percentile of the envelope over the last 60 s.
// A movement starts when the envelope rises at least 8 uV above rest and
// ends at the start of at least 0.5 s within 2 uV of rest; both amplitudes
// are those of Sensibility 50 and scale with 50 / Sensibility (a higher
// Sensibility finds smaller movements). The frames find a movement; its
// edges are then placed on the samples, where a step from rest to the
// movement's level fits the rectified EMG best (least squares), so a
// duration does not grow or shrink with the amplitude. A movement counts
// when it lasts SingleMinTime to SingleMaxTime, taken to one sample (the
// edges are known to a sample, so 10.0 s counts at SingleMaxTime 10000);
// one shorter is ignored, one longer is no LM and ends a series in progress.
// Series: movements of the two legs that overlap or lie less than 0.5 s
// apart are one bilateral movement (WASM; at most 15 s, else it ends the
// series like a long one). At least PLMSMinNumber consecutive (bilateral)
// movements whose onset-to-onset intervals all lie within PLMSMinTime and
// PLMSMaxTime form a series (AASM 5-90 s; WASM sets PLMSMinTime 10000); an
// interval outside that range ends the series.
// Each leg's movement is reported on its own side (1 first channel, 2
// second), kind 2 when it belongs to a series, else 1, valid flag 1.
//
// What this library cannot do: it never sees respiratory events nor sleep
// stages, so it neither excludes movements next to apneas, hypopneas or
// arousals nor tells sleep from wake; the pass stores leg events in every
// epoch. The physician reviews every result; an aid, not clinically
// validated.
//
// Samples: the filtered stored values of the pass, one step per microvolt
// (the leg channels' zoom is 1), at the rate given with LegDetect_SetParams.
// Times are ms counted from the first sample of the first chunk (the
// analysed start), never with 2000 added: the pass's StartTime = start +
// offset - 2000 then lies on the review axis as written.
//
// Sequence: create; set the rules; analyse the chunks in time order; get
// the result (as often as wanted, also between chunks: a movement still
// open is then closed at the data's end in that result only); destroy. One
// thread at a time per object. C++ callers use QEL::LegDetect::CLegDetectorHandle.
// The pass bound the functions by ordinal (noted at each); here they link by name.

#include "detection/legdetect/legdetect_export.h"

#include <cstddef>
#include <cstdint>

extern "C" {

struct LegDetector;

// One movement, 16 bytes.
struct LegMovement {
    int16_t number;   // 0-1: 1, 2, 3 ... in result order (the pass does not read it)
    int16_t side;     // 2-3: 1 first leg channel, 2 second
    int16_t kind;     // 4-5: 1 single movement, 2 member of a PLM series
    int16_t valid;    // 6-7: 1
    int32_t start;    // 8-11: ms from the first sample fed
    int32_t duration; // 12-15: ms
};

// A new detector with the default rules at 250 samples per second; null
// when memory is exhausted. (Ordinal 1.)
LEGDETECT_EXPORT LegDetector* LegDetect_CreateObject();

// Rules and rate; discards what was analysed before. Values outside the
// rule page's ranges fall back, each on its own, to the default row:
// Sensibility 1-100 (50), SingleMinTime and SingleMaxTime 100-10000 ms (500,
// 10000), PLMSMinNumber 2-9 (4), PLMSMinTime and PLMSMaxTime 1000-200000 ms
// (5000, 90000); a minimum above its maximum takes both defaults. The model
// code is accepted for every model and changes nothing. 1, or 0 (nothing
// changed) for a null detector or a rate outside 20-5000. (Ordinal 2.)
LEGDETECT_EXPORT int LegDetect_SetParams(LegDetector* detector, int modelCode, int sampleRate,
                                         int sensibility, int singleMinTime, int singleMaxTime,
                                         int plmsMinNumber, int plmsMinTime, int plmsMaxTime);

// One chunk of `count` samples per channel, in time order; null for a
// channel without samples (models without a second leg channel; a leg
// missing in one chunk loses its open movement). 1, or 0 (nothing changed)
// for a null detector, a negative count or both channels null. (Ordinal 4.)
LEGDETECT_EXPORT int LegDetect_Analyze(LegDetector* detector, const unsigned short* first,
                                       const unsigned short* second, int count);

// The movements of everything analysed so far, in start order (first side
// first at equal starts), and their number in *count (0 and null when there
// are none; never more than one per 0.5 s fed). The array stays owned by the detector and valid until the
// next call on it other than this one. Null (count 0) for a null detector. (Ordinal 6.)
LEGDETECT_EXPORT const LegMovement* LegDetect_GetResult(LegDetector* detector, int* count);

// Frees the detector and its result; null is ignored. (Ordinal 5.)
LEGDETECT_EXPORT void LegDetect_DestroyObject(LegDetector* detector);
}

static_assert(sizeof(LegMovement) == 16, "the pass reads 16-byte records");
static_assert(offsetof(LegMovement, side) == 2 && offsetof(LegMovement, kind) == 4 &&
              offsetof(LegMovement, valid) == 6 && offsetof(LegMovement, start) == 8 &&
              offsetof(LegMovement, duration) == 12);
