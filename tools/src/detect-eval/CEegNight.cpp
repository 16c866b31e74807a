/*
 * Supplies the truth stages and in-memory nights that the EEG evaluations compare against. Both
 * loaders clear the caller's vector and fill it with one stage number per 30-second epoch, from
 * CSV rows or from EDF+ annotations, and StageAt later turns a time into an index of that vector.
 * Render is separate: it runs the night generator, keeps the requested channels and returns them
 * as a source together with the plan.
 */
#include "tools/src/detect-eval/CEegNight.h"

#include "tools/src/synth-night/CNightGenerator.h"

#include <edflib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace QEL::Tools::DetectEval {

namespace {

int ReadCsv(const std::filesystem::path& file, std::vector<int>& stages, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return 0;
    }
    std::string line;
    // The first line is taken as the heading and dropped unread, so a file without one would lose
    // its first epoch.
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        std::stringstream fields(line);
        std::string epoch, start, name, code;
        // Four comma-separated fields are needed, but only the fourth is used. An epoch's place in
        // the vector comes from the order of the rows, not from the epoch or start column, so rows
        // must be in time order without gaps.
        if (!std::getline(fields, epoch, ',') || !std::getline(fields, start, ',') ||
            !std::getline(fields, name, ',') || !std::getline(fields, code, ',')) {
            error = file.filename().string() + ": malformed line \"" + line + "\"";
            return 0;
        }
        try {
            // Only the low byte of the code is kept as the stage: 7 stays 7, and 263 (256 + 7)
            // also gives 7.
            stages.push_back(std::stoi(code) & 0xFF);
        } catch (const std::exception&) {
            error = file.filename().string() + ": malformed line \"" + line + "\"";
            return 0;
        }
    }
    if (stages.empty()) {
        error = file.filename().string() + " holds no epoch";
        return 0;
    }
    return 1;
}

// The stage number of an R&K or AASM scoring annotation ("Sleep stage W",
// "Sleep stage 1" ... "4" and "R", as PhysioNet's Sleep-EDF writes them); 0
// for anything else (unscored, movement time).
int StageOfAnnotation(std::string text) {
    const std::string prefix = "Sleep stage ";
    if (text.rfind(prefix, 0) != 0) {
        return 0;
    }
    text = text.substr(prefix.size());
    if (text == "W") {
        return TruthStage::kWake;
    }
    if (text == "1" || text == "N1") {
        return TruthStage::kN1;
    }
    if (text == "2" || text == "N2") {
        return TruthStage::kN2;
    }
    if (text == "3" || text == "4" || text == "N3") {
        return TruthStage::kN3;
    }
    if (text == "R") {
        return TruthStage::kRem;
    }
    return 0;
}

int ReadEdfAnnotations(const std::filesystem::path& file, std::vector<int>& stages, std::string& error) {
    edf_hdr_struct header{};
    if (edfopen_file_readonly(file.c_str(), &header, EDFLIB_READ_ANNOTATIONS) != 0) {
        error = "EDFlib cannot read " + file.string();
        return 0;
    }
    // EDFlib gives onsets and durations in its own time units, so the epoch length is put in the
    // same units before dividing.
    constexpr long long kEpoch = 30 * EDFLIB_TIME_DIMENSION;
    for (long long n = 0; n < header.annotations_in_file; ++n) {
        edf_annotation_struct a{};
        if (edf_get_annotation(header.handle, static_cast<int>(n), &a) != 0) {
            continue;
        }
        const int stage = StageOfAnnotation(a.annotation);
        // A skipped annotation leaves its epochs at 0, which is kUnknown, unless another
        // annotation scores them.
        if (stage == 0 || a.onset < 0 || a.duration_l <= 0) {
            continue;
        }
        const auto first = static_cast<std::size_t>(a.onset / kEpoch);
        // Both bounds round down and last is exclusive. An onset of 30 s lasting 90 s gives first
        // 1 and last 4, so epochs 1 to 3 are filled; a remainder shorter than an epoch at the end
        // is not scored.
        const auto last = static_cast<std::size_t>((a.onset + a.duration_l) / kEpoch);
        // The vector only grows, so annotations may come in any order; gaps are filled with 0.
        // Where two overlap, the one read later overwrites the earlier.
        if (last > stages.size()) {
            stages.resize(last, 0);
        }
        std::fill(stages.begin() + static_cast<std::ptrdiff_t>(first),
                  stages.begin() + static_cast<std::ptrdiff_t>(last), stage);
    }
    edfclose_file(header.handle);
    if (stages.empty()) {
        error = file.filename().string() + " holds no sleep stage";
        return 0;
    }
    return 1;
}

} // namespace

int CEegNight::LoadHypnogram(const std::filesystem::path& folder, std::vector<int>& stages,
                             std::string& error) {
    stages.clear();
    if (!std::filesystem::exists(folder / "hypnogram.csv")) {
        error = "the night has no hypnogram.csv";
        return 0;
    }
    return ReadCsv(folder / "hypnogram.csv", stages, error);
}

int CEegNight::LoadHypnogramFile(const std::filesystem::path& file, std::vector<int>& stages,
                                 std::string& error) {
    stages.clear();
    std::string extension = file.extension().string();
    // Lower-casing lets ".EDF" count as ".edf". The cast to unsigned char matters because
    // std::tolower is undefined for negative char values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".edf" ? ReadEdfAnnotations(file, stages, error) : ReadCsv(file, stages, error);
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
        // Indices are kept rather than codes because each rendered second is indexed like the
        // channel list. The source therefore gets its channels in the generator's order, not that
        // of `codes`, and a code the generator lacks is left out without an error.
        if (std::find(codes.begin(), codes.end(), channels[c].code) != codes.end()) {
            kept.push_back(c);
        }
    }
    const int seconds = generator.GetPlan().seconds;
    std::vector<std::vector<std::uint16_t>> samples(kept.size());
    generator.Render([&](int, const std::vector<std::vector<std::uint16_t>>& second) {
        for (std::size_t k = 0; k < kept.size(); ++k) {
            // Each call appends one second per kept channel, so the samples build up in time order
            // and are moved into the source once rendering is done.
            samples[k].insert(samples[k].end(), second[kept[k]].begin(), second[kept[k]].end());
        }
        return true;
    });
    auto source = std::make_unique<CMemorySource>(options.deviceType, seconds);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        source->Add(channels[kept[k]].code, channels[kept[k]].rateHz, std::move(samples[k]),
                    channels[kept[k]].name);
    }
    plan = generator.GetPlan();
    return source;
}

int CEegNight::StageAt(const std::vector<int>& stages, std::int64_t ms) {
    if (stages.empty()) {
        return kUnknown;
    }
    // With three stages, 89999 ms falls in epoch 2 and 90000 ms in epoch 3, which is past the end
    // and gives W. The sign is tested on ms itself because division truncates towards zero: -1 /
    // 30000 would be epoch 0.
    const std::int64_t epoch = ms / 30000;
    return ms >= 0 && epoch < static_cast<std::int64_t>(stages.size())
               ? stages[static_cast<std::size_t>(epoch)]
               : TruthStage::kWake;
}

} // namespace QEL::Tools::DetectEval
