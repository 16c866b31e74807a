#pragma once
// Writes a generated night as an EDF+ file through EDFlib: one signal per
// channel, one-second data records, and the ground truth (every scored event
// and every epoch's stage) as annotations.

#include "tools/src/synth-night/SynthChannel.h"
#include "tools/src/synth-night/SynthOptions.h"
#include "tools/src/synth-night/SynthPlan.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace QEL::Tools::SynthNight {

class CEdfWriter {
public:
    CEdfWriter() = default;
    ~CEdfWriter();
    CEdfWriter(const CEdfWriter&) = delete;
    CEdfWriter& operator=(const CEdfWriter&) = delete;

    // 0 when EDFlib refuses the file or a header field.
    int Open(const std::filesystem::path& file, const std::vector<SynthChannel>& channels,
             const SynthOptions& options, const SynthPlan& plan);
    int WriteSecond(const std::vector<std::vector<std::uint16_t>>& samples);
    // Writes the annotations and closes; 1 when the file is complete.
    int Close();
    // Number of annotations a plan gives: scored events plus one per epoch.
    static int AnnotationCount(const SynthPlan& plan);

private:
    int m_handle = -1;
    const SynthPlan* m_plan = nullptr;
    std::vector<int> m_offsets;   // stored value of digital 0, per channel
    std::vector<double> m_scales; // digital steps per stored step, per channel
    std::vector<short> m_record;
};

} // namespace QEL::Tools::SynthNight
