#pragma once
// What the report derives from the R waves: arrhythmias by the AASM
// cardiac rules, HRV per 5-minute block (Task Force 1996), pulse transit
// time per 5-s block with the blood-pressure estimate of Chen et al. 2000,
// and the ST level per 5-s block (European ST-T database conventions).

#include "detection/ecgdetect/EcgDetect.h"
#include "detection/ecgdetect/internal/EcgSignal.h"

#include <vector>

namespace QEL::EcgDetect {

struct ArrhythmiaRules {
    int tachycardia = 90;
    int bradycardia = 40;
    int heartPauseMs = 3000;
    int insistBeat = 3;
    int waveWidth = 120;
    int heartRate = 100;
    int maxItems = 10000;
    // Each value outside the rule page's range takes its default.
    static ArrhythmiaRules From(const ArrhythmiaRuleInput& input);
};

std::vector<EcgArrhythmia> FindArrhythmias(const std::vector<EcgRWave>& waves, const ArrhythmiaRules& rules);

struct HrvBands {
    double vlfLow = 0.0, vlfHigh = 0.04, lfLow = 0.04, lfHigh = 0.15, hfLow = 0.15, hfHigh = 0.4;
    static HrvBands From(const HrvBandLimits& limits);
};

// One NN interval as the HRV uses it.
struct NnInterval {
    int block = 0;
    std::size_t beat = 0; // the beat that ends it
    double endMs = 0.0;
    double ms = 0.0;
};

// The NN intervals of the blocks, after the editing.
std::vector<NnInterval> NnSeries(const std::vector<EcgRWave>& waves, int blocks);
void AnalyzeHrvBlocks(const std::vector<EcgRWave>& waves, int blocks, const HrvBands& bands,
                      std::vector<HrvSpectrum>& spectra, std::vector<HrvStatistics>& statistics);

struct PttCalibration {
    int systolic = 120;
    int diastolic = 80;
};

// Items per 5-s block of the pulse's told length; the median PTT in `median`.
std::vector<EcgPttItem> AnalyzePttBlocks(const std::vector<EcgRWave>& waves, CSignalReader& pulse,
                                         int lengthSeconds, const PttCalibration& calibration, int& median);

struct StPoints {
    int i = -75, j = 69, st = 132, k = 171;
    int qrsNum = 8;
    static StPoints From(const StAnalysisInput& input);
};

std::vector<EcgStItem> AnalyzeStBlocks(const std::vector<EcgRWave>& waves, CSignalReader& ecg, int rate,
                                       const StPoints& points);

} // namespace QEL::EcgDetect
