#pragma once
// RespDetect: apneas and hypopneas of a night by the adult respiratory rules
// of the AASM Manual (Berry et al. 2012, "Rules for scoring respiratory
// events in sleep: update of the 2007 AASM Manual for the Scoring of Sleep
// and Associated Events", J Clin Sleep Med 8:597-619, as carried into manual
// versions 2.x and 3).
//
// Every flow and effort channel is followed breath by breath: its peak
// excursion (peak to trough) per breath, stretches without breathing cut into
// pieces of half a breath. The pre-event baseline of a breath is the mean
// excursion of the stable breathing of the 2 minutes before it (outside
// reduced breathing and the 10 s of recovery after it; the mean of the three
// largest breaths when breathing is irregular). The rule values are the
// remaining excursion as a percentage of that baseline:
// - an event runs from the nadir before the first clearly reduced breath (at
//   or below HYPDropThresh %) to the first breath back near the baseline
//   (above it; one or two breaths up to 20 points above it between
//   reduced ones do not end the event, as long as the event's mean stays at
//   or below it);
// - an apnea: at or below APNDropThresh % on the apnea sensor for at least
//   MinTime s (the remaining amplitude measured over half a breath on either
//   side of every instant, blips under 1 s above it ignored); the whole
//   event it lies in is the apnea;
// - a hypopnea: an event of at least MinTime s on the hypopnea sensor
//   without an apnea in it. With an SpO2 descriptor it needs a desaturation
//   of at least ODPercent % (MinOD to MaxOD s long, found as Spo2Detect finds
//   them) whose fall begins during the event or within 30 s after its end,
//   looked for up to 45 s after the end. Without one (the user chose to go on
//   without SpO2) hypopneas are scored on flow alone.
// The default row (APN 10, HYP 70) therefore means a drop of at least 90 %
// and of at least 30 %. Events longer than MaxTime s are not reported (a
// lost sensor, not an event). Rule 1A's arousal branch cannot be applied
// here (no EEG reaches this library): ODPercent 3 gives rule 1A's
// desaturation criterion, 4 gives rule 1B.
//
// Sensors by channel code: 26 (thermistor) is the apnea sensor and 6 (nasal
// pressure) the hypopnea sensor; when only one of them is selected it serves
// both (the AASM alternative sensors); 65 (ventilator flow, device type
// 0x10000) serves both in a titration study. 7, 8 and 17 are effort; other
// codes are ignored. Apneas are classified from effort: obstructive (kind 3)
// when effort goes on throughout, central (4) when it is absent throughout,
// mixed (5) when it is absent at first and present in the later part; kind 2
// (apnea, not classified) when no usable effort channel covers it.
// Hypopneas are kind 1. Effort counts as present while its excursion is at
// least a quarter of its own baseline.
//
// An aid for the scorer, who reviews every event; not clinically validated.
//
// Samples are stored values with 32768 for zero (SpO2: plain percent). Times
// are counted from the first sample of the first call (the analysed start),
// never with 2000 added: the pass's StartTime = range start + offset - 2000
// then lies on the review axis. Each channel's time advances by its samples
// over its rate; a record without samples advances its channel by the
// duration the other records of the call show, and a call without any
// samples by one hour, the pass's block length. No event is made of missing
// data: an event is reported only when the data around it is there.
//
// Each event is reported exactly once, in the call in which it is decided:
// an event still open at the end of a block, or a hypopnea still waiting for
// the SpO2 after it, is reported by a later call. A call whose flow block is
// shorter than one hour is the last: everything whose end has been seen is
// then decided with the data at hand.
//
// Sequence: create; set the channel descriptors and the SpO2 descriptor (or
// null); analyse the blocks in time order; destroy. One thread at a time per
// detector. C++ callers use QEL::RespDetect::CRespDetectorHandle. The pass
// bound the functions by ordinal (noted at each); here they link by name.

#include "detection/respdetect/respdetect_export.h"

#include <cstddef>
#include <cstdint>

extern "C" {

struct RespDetector;

// One channel (20 bytes), in selection order.
struct RespChannelDesc {
    int32_t deviceType;   // 0-3: the study's device type; 0x10000 for channel 65
    int32_t channel;      // 4-7: channel code
    int16_t rate;         // 8-9: samples per second
    int16_t reserved;     // 10-11: 255
    int16_t apnDrop;      // 12-13: APNDropThresh, % of the baseline that remains
    int16_t hypDrop;      // 14-15: HYPDropThresh, %
    int16_t minTimeTenth; // 16-17: MinTime x 10 (s)
    int16_t maxTimeTenth; // 18-19: MaxTime x 10 (s)
};

// The SpO2 channel (12 bytes). Note the order: minimum before maximum.
struct RespSpo2Desc {
    int16_t odPercent; // 0-1: ODPercent
    int16_t rate;      // 2-3: samples per second (-1: unknown, taken as 1)
    int32_t minOdMs;   // 4-7: MinODSecond x 1000
    int32_t maxOdMs;   // 8-11: MaxODSecond x 1000
};

// One channel's samples of one block; the SpO2 record carries channel 21.
struct RespBlockData {
    int32_t deviceType;
    int32_t channel;
    int32_t reserved; // 0
    int32_t count;    // samples; 0 when the block could not be read
    const unsigned short* samples;
};

// One event (16 bytes); the pass reads bytes 4 to 15.
struct RespEvent {
    int16_t dropPercent;  // 0-1: fall of the excursion below the baseline, %
    int16_t desatPercent; // 2-3: the hypopnea's desaturation, % (0: none or not looked for)
    int16_t kind;         // 4-5: 1 hypopnea, 2 apnea, 3 obstructive, 4 central, 5 mixed
    int16_t valid;        // 6-7: 1
    int32_t duration;     // 8-11: ms
    int32_t offset;       // 12-15: start, ms from the first sample of the first call
};

enum RespEventKind { RespHypopnea = 1, RespApnea = 2, RespObstructive = 3, RespCentral = 4, RespMixed = 5 };

// A new detector; null when memory is exhausted. (Ordinal 1.)
RESPDETECT_EXPORT RespDetector* RespDetect_CreateObject();

// The channels and the SpO2 descriptor (null: hypopneas on flow alone); a new
// night starts. Rule values outside the ranges of the rule page fall back,
// each on its own, to the default row: HYPDropThresh and APNDropThresh
// outside 1-99 % to 70 and 10, MinTime and MaxTime outside 1-300 s to 10 and
// 150; APNDropThresh above HYPDropThresh, or MinTime above MaxTime, take both
// defaults. The SpO2 rules fall back like Spo2Detect's (4 %, 5 s, 180 s).
// 1, or 0 (nothing changed) for a null detector or descriptors, a count
// outside 1 to 64, no flow channel (6, 26, 65) among them, or a rate of 0,
// below 0 or above 10,000 (SpO2: -1 allowed). (Ordinal 3.)
RESPDETECT_EXPORT int RespDetect_SetParams(RespDetector* detector, const RespChannelDesc* channels, int count,
                                           const RespSpo2Desc* spo2);

// Analyses one block (one record per channel, plus the SpO2 record) and
// gives the events decided by it, in time order, with *nResults their
// number; the array stays owned by the detector until the next call. Null
// with *nResults 0 when there is none. Null with *nResults 0 and nothing
// changed for a null detector or nResults, null records, a count outside 0
// to 65, a negative sample count or more than 24 hours of samples in a
// record, or before RespDetect_SetParams. (Ordinal 4.)
RESPDETECT_EXPORT const RespEvent* RespDetect_Analyze(RespDetector* detector, const RespBlockData* records,
                                                      int count, int* nResults);

// Frees the detector and its results; null is ignored. (Ordinal 2.)
RESPDETECT_EXPORT void RespDetect_DestroyObject(RespDetector* detector);
}

static_assert(sizeof(RespChannelDesc) == 20 && offsetof(RespChannelDesc, rate) == 8 &&
              offsetof(RespChannelDesc, apnDrop) == 12 && offsetof(RespChannelDesc, maxTimeTenth) == 18);
static_assert(sizeof(RespSpo2Desc) == 12 && offsetof(RespSpo2Desc, minOdMs) == 4 &&
              offsetof(RespSpo2Desc, maxOdMs) == 8);
static_assert(sizeof(RespEvent) == 16 && offsetof(RespEvent, kind) == 4 && offsetof(RespEvent, valid) == 6 &&
              offsetof(RespEvent, duration) == 8 && offsetof(RespEvent, offset) == 12);
