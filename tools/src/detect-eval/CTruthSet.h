#pragma once
// The ground truth a synthetic night carries beside its recording:
// events.csv (type,subtype,event_code,channel,start_ms,duration_ms,name[,detail])
// and hypnogram.csv (epoch,start_ms,stage,stage_code,position). Times are ms
// from the recording start, which is device time 0.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace QEL::Tools::DetectEval {

struct TruthEvent {
    int type = 0;
    int subtype = 0;
    std::uint32_t channel = 0;
    std::int64_t startMs = 0;
    std::int64_t durationMs = 0;
    std::string name;
    // Kind-dependent: "initial|lowest|last" for desaturations, "drop|desaturation"
    // for respiratory events, the artefact kind for bad data; empty otherwise.
    std::string detail;

    std::int64_t EndMs() const { return startMs + durationMs; }
    // The detail's fields split at '|'.
    std::vector<std::string> DetailFields() const;
    // A whole number in field `index` of the detail; empty when there is none.
    std::optional<int> DetailNumber(std::size_t index) const;
};

class CTruthSet {
public:
    // 0 with a message in `error` when events.csv is malformed. Both files
    // are optional: a recording from elsewhere has no truth (no event is
    // planted, no sleep time), and the families count what they find.
    int Load(const std::filesystem::path& folder, std::string& error);
    // False when the folder held no events.csv.
    bool HasEvents() const { return m_hasEvents; }

    const std::vector<TruthEvent>& Events() const { return m_events; }
    // Every event `ms` earlier: the truth of a night recorded elsewhere on
    // that recording's time.
    void MoveEarlier(std::int64_t ms);
    std::vector<TruthEvent> OfType(int type) const;
    // Epochs not scored W, in seconds; 0 without a hypnogram.
    double SleepSeconds() const { return m_sleepSeconds; }

private:
    bool m_hasEvents = false;
    std::vector<TruthEvent> m_events;
    double m_sleepSeconds = 0.0;
};

} // namespace QEL::Tools::DetectEval
