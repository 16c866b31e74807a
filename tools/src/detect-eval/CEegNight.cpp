#include "tools/src/detect-eval/CEegNight.h"

#include "tools/src/synth-night/CNightGenerator.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace QEL::Tools::DetectEval {

int CEegNight::LoadHypnogram(const std::filesystem::path& folder, std::vector<int>& stages,
                             std::string& error) {
    stages.clear();
    std::ifstream in(folder / "hypnogram.csv");
    if (!in) {
        error = "the night has no hypnogram.csv";
        return 0;
    }
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        std::stringstream fields(line);
        std::string epoch, start, name, code;
        if (!std::getline(fields, epoch, ',') || !std::getline(fields, start, ',') ||
            !std::getline(fields, name, ',') || !std::getline(fields, code, ',')) {
            error = "hypnogram.csv: malformed line \"" + line + "\"";
            return 0;
        }
        try {
            stages.push_back(std::stoi(code) & 0xFF);
        } catch (const std::exception&) {
            error = "hypnogram.csv: malformed line \"" + line + "\"";
            return 0;
        }
    }
    if (stages.empty()) {
        error = "hypnogram.csv holds no epoch";
        return 0;
    }
    return 1;
}

std::unique_ptr<CMemorySource> CEegNight::Render(const SynthNight::SynthOptions& options,
                                                 const std::vector<std::uint32_t>& codes,
                                                 SynthNight::SynthPlan& plan) {
    SynthNight::CNightGenerator generator(options);
    if (!generator.Prepare()) {
        return nullptr;
    }
    const std::vector<SynthNight::SynthChannel>& channels = generator.GetChannels();
    std::vector<std::size_t> kept;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        if (std::find(codes.begin(), codes.end(), channels[c].code) != codes.end()) {
            kept.push_back(c);
        }
    }
    const int seconds = generator.GetPlan().seconds;
    std::vector<std::vector<std::uint16_t>> samples(kept.size());
    generator.Render([&](int, const std::vector<std::vector<std::uint16_t>>& second) {
        for (std::size_t k = 0; k < kept.size(); ++k) {
            samples[k].insert(samples[k].end(), second[kept[k]].begin(), second[kept[k]].end());
        }
        return true;
    });
    auto source = std::make_unique<CMemorySource>(options.deviceType, seconds);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        source->Add(channels[kept[k]].code, channels[kept[k]].rateHz, std::move(samples[k]));
    }
    plan = generator.GetPlan();
    return source;
}

int CEegNight::StageAt(const std::vector<int>& stages, std::int64_t ms) {
    const std::int64_t epoch = ms / 30000;
    return ms >= 0 && epoch < static_cast<std::int64_t>(stages.size())
               ? stages[static_cast<std::size_t>(epoch)]
               : TruthStage::kWake;
}

} // namespace QEL::Tools::DetectEval
