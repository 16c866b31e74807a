#pragma once
// StageScoring: automatic sleep staging of a night, epoch by epoch, from one
// EEG channel and the two EOG channels.
//
// A feature-based stager in the manner of Vallat and Walker 2021 ("An open-
// source, high-performance tool for automated sleep staging", eLife
// 10:e70092). Per 30-s epoch: absolute and relative log band powers of the
// EEG by Welch's method (4-s Hann windows, half overlap; delta 0.5-2 and
// 2-4 Hz, theta 4-8, alpha 8-12, sigma 12-16, beta 16-30), their ratios,
// Hjorth mobility and complexity (from the spectrum's moments over 0.5-30 Hz,
// in Hz, so that neither the sample rate nor noise above 30 Hz moves them),
// permutation entropy (order 3 at a delay of about 10 ms, the same at 100
// and 250 Hz), the 95 % spectral edge and beta over alpha and sigma (the
// fast activity of wake, read apart from the slow activity of eye movements
// or delta); of the EOG: slow eye movement power (0.3-2 Hz) of the
// difference of the two channels, the density of rapid eye movements
// (steep, anti-correlated deflections of the two channels, as in Agarwal et
// al. 2005, "Detection of rapid-eye movements in sleep studies", IEEE Trans
// Biomed Eng 52:1390-1396) and 20-35 Hz power as a stand-in for muscle tone
// (no chin EMG reaches this library).
// Normalised per night and per epoch: each feature is robust-z-scored over
// the recording (median, interquartile range) and also smoothed over a
// centred 7.5-min triangular window and a 2-min past window, as that paper
// does; that night's part is shrunk by n / (n + 60) for n usable epochs, so
// that a short excerpt, which says little of its sleeper, leans on the
// per-epoch part: the features that need no night to be read (relative
// powers, ratios, mobility, complexity, entropy, edge) go to the model as
// they are. A multinomial logistic regression gives each epoch's stage
// probabilities; Viterbi decoding with the transition probabilities of the
// training nights then smooths them over the whole night when the result is
// asked for.
//
// The model is trained by tools/stage-train on synthetic nights from seeds
// kept for training (never used to evaluate), half of them with the
// background of real nights (eyes open in wake, alpha dropping out of N1,
// delta in N2, muscle), each EEG derivation (central, frontal, occipital)
// tilted by a first-order low-pass at a corner drawn from the seed, each
// night taken whole and in 5-minute and 2-hour stretches; it lives in the
// tree as generated source (internal/StageModelData.cpp). A second model without
// the EOG features stages epochs whose EOG is missing.
//
// Samples are the pass's filtered stored values, 32768 for zero; the
// night's normalisation makes the stages independent of the amplitude's
// scale (one step per microvolt, or an imported file's own units).
// An aid whose results the scorer reviews every morning; not clinically
// validated.
//
// Codes: 0 W, 1 N1, 2 N2, 3 N3, 6 R; 4 and 5 are never given.
//
// Sequence: create; set the rates and the expected number of epochs (memory
// is reserved for it; it is no cap); one GoAnalyze per epoch in time order;
// GetResult (as often as wanted; it covers every epoch fed so far); destroy.
// One thread at a time per object. C++ callers use
// QEL::StageScoring::CStageScorerHandle. The pass binds by ordinal (noted at
// each); here they link by name.

#include "detection/stagescoring/stagescoring_export.h"

#include <cstdint>

extern "C" {

struct StageScorer;

// One epoch as the pass hands it over (fields in the pass's order).
struct StageEpochInput {
    int32_t eegCount;           // EEG samples: 7500, the remainder for a short last epoch
    int32_t eogCount;           // the same when an EOG channel delivered samples, else 0
    const unsigned short* eeg;  // EEG samples
    int32_t reserved[5];        // 0
    const unsigned short* eog1; // EOG1-M2 (2306), or null
    const unsigned short* eog2; // EOG2-M2 (2562), or null
};

enum StageCode { StageWake = 0, StageN1 = 1, StageN2 = 2, StageN3 = 3, StageRem = 6 };

// A new object (EEG and EOG at 250 Hz until told otherwise); null when memory
// is exhausted. (Ordinal 1.)
STAGESCORING_EXPORT StageScorer* StageScoring_CreateObject();

// Sample rates of EEG and EOG (50 to 2000 Hz) and the number of epochs the
// range holds (0 to 24 hours of epochs). 1, or 0 with nothing changed for a
// null object, a rate outside the range or a negative count. (Ordinal 2.)
STAGESCORING_EXPORT int StageScoring_SetSampleRate(StageScorer* scorer, int eegRate, int eogRate, int epochs);

// Consumes one epoch. An epoch with less than 10 s of EEG (or null EEG
// samples) is counted and takes the code of the epoch before it (W for the
// first). EOG count 0, or a null EOG pointer: the epoch is staged from the
// EEG alone. 1, or 0 (not counted) for a null object, a negative count, more
// than 30 s of samples, or once 24 hours of epochs plus one were fed.
// (Ordinal 3.)
STAGESCORING_EXPORT int StageScoring_GoAnalyze(StageScorer* scorer, StageEpochInput epoch);

// One code per accepted epoch in call order, *count their number; the array
// is owned by the object and stays valid until the next GoAnalyze or
// DestroyObject. Null with *count 0 for a null object or before any epoch.
// (Ordinal 4.)
STAGESCORING_EXPORT const int* StageScoring_GetResult(StageScorer* scorer, int* count);

// Frees the object and its result; null is ignored. (Ordinal 5.)
STAGESCORING_EXPORT void StageScoring_DestroyObject(StageScorer* scorer);
}
