#pragma once
// The ground truth of a generated night as two CSV files beside the recording:
//   hypnogram.csv  epoch,start_ms,stage,stage_code,position
//   events.csv     type,subtype,event_code,channel,start_ms,duration_ms,name,detail
// Stage codes and event codes are main type << 8 | subtype of the suite's
// catalogues (sleep stages: W 2, R 4, N1 6, N2 7, N3 8 under main type 2).
// The detail column is the event's own (CEventDetails); no detail holds a comma.

#include "tools/src/synth-night/SynthPlan.h"

#include <filesystem>
#include <string>

namespace QEL::Tools::SynthNight {

class CTruthWriter {
public:
    static constexpr const char* kHypnogramFile = "hypnogram.csv";
    static constexpr const char* kEventsFile = "events.csv";
    // Written when the model has an ECG channel: time_ms,label,rr_ms,ptt_ms
    // (R peak, N/S/V, interval from the beat before or 0, R peak to the foot
    // of the pulse wave).
    static constexpr const char* kBeatsFile = "beats.csv";
    // Written with cardiac events: start_ms,duration_ms,shift_uv.
    static constexpr const char* kStFile = "st.csv";
    // The foot of the default pulse wave (a Gaussian bump 0.15 s after its
    // start, width 0.07 s) by the intersecting tangents, after its delay.
    static constexpr double kGaussianFootS = 0.15 - 0.07 * 1.4142135623730951;

    static int Write(const std::filesystem::path& folder, const SynthPlan& plan);
    // Catalogue name of a scored event ("OSA", "JudgeSpindle", ...).
    static std::string EventName(int type, int subtype);
    // Stage label ("W", "N1", "N2", "N3", "R").
    static std::string StageName(int stage);
};

} // namespace QEL::Tools::SynthNight
