#pragma once
// What the EEG families need beside a night source: the truth hypnogram (one
// stage number per 30-s epoch from the recording start), read from a night
// folder's hypnogram.csv or taken from the generator's plan, and nights
// rendered in memory with their plan (tests, the stager's trainer).

#include "tools/src/detect-eval/CMemorySource.h"
#include "tools/src/synth-night/SynthOptions.h"
#include "tools/src/synth-night/SynthPlan.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace QEL::Tools::DetectEval {

// Stage numbers of the catalogue, as the generator writes them.
namespace TruthStage {
constexpr int kWake = 2;
constexpr int kRem = 4;
constexpr int kN1 = 6;
constexpr int kN2 = 7;
constexpr int kN3 = 8;
} // namespace TruthStage

// Channels of the EEG families.
namespace EegCodes {
constexpr std::uint32_t kC4M1 = 1025;
constexpr std::uint32_t kF4M1 = 1537;
constexpr std::uint32_t kEog1 = 2306;
constexpr std::uint32_t kEog2 = 2562;
} // namespace EegCodes

class CEegNight {
public:
    // A stage of no truth: no hypnogram, or an epoch it leaves unscored.
    static constexpr int kUnknown = 0;

    // hypnogram.csv of a night folder; 0 with a message when it is missing or malformed.
    static int LoadHypnogram(const std::filesystem::path& folder, std::vector<int>& stages,
                             std::string& error);
    // A hypnogram from elsewhere: a file in the form of hypnogram.csv, or an
    // EDF+ file whose annotations score the epochs ("Sleep stage W", "1" to
    // "4", "R", as PhysioNet's Sleep-EDF writes them; 3 and 4 are N3).
    // Epochs count from the recording start; what it leaves unscored is kUnknown.
    static int LoadHypnogramFile(const std::filesystem::path& file, std::vector<int>& stages,
                                 std::string& error);

    // The channels `codes` of a generated night and its plan; null when the options are refused.
    static std::unique_ptr<CMemorySource> Render(const SynthNight::SynthOptions& options,
                                                 const std::vector<std::uint32_t>& codes,
                                                 SynthNight::SynthPlan& plan);

    // The truth stage of the epoch holding `ms` (device time); W past the
    // end, kUnknown for every epoch without a hypnogram.
    static int StageAt(const std::vector<int>& stages, std::int64_t ms);
};

} // namespace QEL::Tools::DetectEval
