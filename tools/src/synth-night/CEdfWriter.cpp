#include "tools/src/synth-night/CEdfWriter.h"

#include "tools/src/synth-night/CTruthWriter.h"

#include <edflib.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace QEL::Tools::SynthNight {

CEdfWriter::~CEdfWriter() {
    if (mHandle >= 0)
        edfclose_file(mHandle);
}

int CEdfWriter::AnnotationCount(const SynthPlan& plan) {
    int count = static_cast<int>(plan.stages.size());
    for (const SynthEvent& e : plan.events)
        count += e.IsScored() ? 1 : 0;
    return count;
}

int CEdfWriter::Open(const std::filesystem::path& file, const std::vector<SynthChannel>& channels,
                     const SynthOptions& options, const SynthPlan& plan) {
    if (mHandle >= 0 || channels.empty())
        return 0;
    mHandle =
        edfopen_file_writeonly(file.c_str(), EDFLIB_FILETYPE_EDFPLUS, static_cast<int>(channels.size()));
    if (mHandle < 0)
        return 0;
    mPlan = &plan;
    int ok = 1;
    mOffsets.clear();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const SynthChannel& c = channels[i];
        const int s = static_cast<int>(i);
        // Stored 0..65535 becomes digital -32768..32767; physical follows the channel's K and zero.
        const int base = c.IsLevelChannel() ? 0 : c.baseValue;
        mOffsets.push_back(32768);
        ok &= edf_set_samplefrequency(mHandle, s, c.rateHz) == 0;
        ok &= edf_set_digital_minimum(mHandle, s, -32768) == 0;
        ok &= edf_set_digital_maximum(mHandle, s, 32767) == 0;
        ok &= edf_set_physical_minimum(mHandle, s, (0 - base) * c.k) == 0;
        ok &= edf_set_physical_maximum(mHandle, s, (65535 - base) * c.k) == 0;
        ok &= edf_set_label(mHandle, s, c.name.c_str()) == 0;
        ok &= edf_set_physical_dimension(mHandle, s, c.unit == "-" ? "" : c.unit.c_str()) == 0;
    }
    ok &= edf_set_startdatetime(mHandle, options.startYear, options.startMonth, options.startDay,
                                options.startHour, options.startMinute, 0) == 0;
    ok &= edf_set_patientname(mHandle, "Synthetic") == 0;
    ok &= edf_set_equipment(mHandle, "synth-night") == 0;
    // Each data record carries a few annotations per annotation signal; size the signals to the truth.
    const int records = std::max(1, plan.seconds);
    const int signals = std::clamp(AnnotationCount(plan) / records + 2, 1, 64);
    ok &= edf_set_number_of_annotation_signals(mHandle, signals) == 0;
    mRecord.clear();
    return ok;
}

int CEdfWriter::WriteSecond(const std::vector<std::vector<std::uint16_t>>& samples) {
    if (mHandle < 0 || samples.size() != mOffsets.size())
        return 0;
    for (std::size_t c = 0; c < samples.size(); ++c) {
        mRecord.resize(samples[c].size());
        for (std::size_t i = 0; i < samples[c].size(); ++i)
            mRecord[i] = static_cast<short>(static_cast<int>(samples[c][i]) - mOffsets[c]);
        if (edfwrite_digital_short_samples(mHandle, mRecord.data()) != 0)
            return 0;
    }
    return 1;
}

int CEdfWriter::Close() {
    if (mHandle < 0)
        return 0;
    int ok = mPlan != nullptr ? 1 : 0;
    if (mPlan != nullptr) {
        // Onsets and durations in units of 100 µs.
        for (std::size_t i = 0; i < mPlan->stages.size(); ++i) {
            const std::string text = "Sleep stage " + CTruthWriter::StageName(mPlan->stages[i]);
            ok &= edfwrite_annotation_utf8(mHandle, static_cast<long long>(i) * Stages::kEpochSeconds * 10000,
                                           Stages::kEpochSeconds * 10000LL, text.c_str()) == 0;
        }
        for (const SynthEvent& e : mPlan->events) {
            if (!e.IsScored())
                continue;
            const std::string text = CTruthWriter::EventName(e.type, e.subtype) + " " +
                                     std::to_string(EventCodes::Code(e.type, e.subtype)) + " ch " +
                                     std::to_string(e.channel);
            ok &= edfwrite_annotation_utf8(mHandle, std::llround(e.startS * 10000.0),
                                           std::llround(e.durationS * 10000.0), text.c_str()) == 0;
        }
    }
    ok &= edfclose_file(mHandle) == 0;
    mHandle = -1;
    return ok;
}

} // namespace QEL::Tools::SynthNight
