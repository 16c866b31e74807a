#pragma once
// The ECG object behind the C interface: the signals told, the beats, and
// the last result of every analysis (each kept until that analysis runs
// again, so that arrays handed out stay valid).

#include "detection/ecgdetect/EcgDetect.h"
#include "detection/ecgdetect/internal/EcgAnalyses.h"
#include "detection/ecgdetect/internal/EcgSignal.h"

#include <vector>

namespace QEL::EcgDetect {

class CEcgDetector {
public:
    bool SetSignal(int kind, int rate, int lengthSeconds);
    void SetCallback(EcgDataCallback callback, void* context) { m_source = {callback, context}; }
    void SetRWaves(const EcgRWave* waves, int count);
    void SetBeatInfo(const EcgBeatInfo* beats, int count);
    bool DetectRWaves();
    std::vector<EcgRWave>& RWaves() { return m_waves; }
    std::vector<EcgBeatInfo>& BeatInfo() { return m_beats; }

    void AnalyzeArrhythmia(const ArrhythmiaRuleInput& rule);
    const ArrhythmiaResult* ArrhythmiaRes() { return &m_arrhythmiaResult; }

    void SetHrvBands(const HrvBandLimits& bands) { m_bands = HrvBands::From(bands); }
    void AnalyzeHrv();
    std::vector<HrvSpectrum>& HrvSpectra() { return m_spectra; }
    std::vector<HrvStatistics>& HrvStats() { return m_statistics; }

    void SetPttParams(int systolic, int diastolic);
    const PttResult* AnalyzePtt();
    void FreePtt() { m_pttReleased = true; }

    void AnalyzeSt(const StAnalysisInput& input);
    const StResult* StRes() { return &m_stResult; }

private:
    // Beats in time order: SetRWaves may hand them in any order.
    std::vector<EcgRWave> SortedWaves() const;

    Source m_source;
    SignalSpec m_ecg;
    SignalSpec m_pulse;
    std::vector<EcgRWave> m_waves;
    std::vector<EcgBeatInfo> m_beats;
    // Arrays replaced by SetRWaves and SetBeatInfo, kept until the next
    // detection or destroy: a caller may still hold and hand back a pointer
    // it was given (the passes keep the view's arrays from the R-wave run).
    std::vector<std::vector<EcgRWave>> m_retiredWaves;
    std::vector<std::vector<EcgBeatInfo>> m_retiredBeats;

    std::vector<EcgArrhythmia> m_arrhythmias;
    ArrhythmiaResult m_arrhythmiaResult{0, nullptr};

    HrvBands m_bands;
    std::vector<HrvSpectrum> m_spectra;
    std::vector<HrvStatistics> m_statistics;

    PttCalibration m_calibration;
    std::vector<EcgPttItem> m_ptt;
    PttResult m_pttResult{0, 5000, 0, nullptr};
    bool m_pttReleased = false;

    std::vector<EcgStItem> m_st;
    StResult m_stResult{0, 5000, nullptr};
};

} // namespace QEL::EcgDetect
