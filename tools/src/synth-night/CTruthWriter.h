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

    static int Write(const std::filesystem::path& folder, const SynthPlan& plan);
    // Catalogue name of a scored event ("OSA", "JudgeSpindle", ...).
    static std::string EventName(int type, int subtype);
    // Stage label ("W", "N1", "N2", "N3", "R").
    static std::string StageName(int stage);
};

} // namespace QEL::Tools::SynthNight
