/*
 * Creates an EDF+ file through EDFlib, converts the night's stored samples to digital values one
 * second at a time, and adds the truth as annotations at the end. Open writes the header and works
 * out an offset and a scale per channel, which WriteSecond then applies to each sample. Close
 * turns the plan's stages and scored events into annotations, so the plan given to Open must stay
 * alive and unchanged until then. The calls go Open, WriteSecond for each second in order, Close;
 * each returns 0 on failure.
 */
#include "tools/src/synth-night/CEdfWriter.h"

#include "tools/src/synth-night/CSignalRenderer.h"
#include "tools/src/synth-night/CTruthWriter.h"

#include "plugins/edf/core/CEdfSignalRules.h"

#include <edflib.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace QEL::Tools::SynthNight {

namespace {

constexpr const char* kArbitraryUnit = "a.u.";

} // namespace

// Releases a file that Close was not called for; such a file gets no annotations.
CEdfWriter::~CEdfWriter() {
    if (m_handle >= 0)
        edfclose_file(m_handle);
}

// Counts with the same IsScored test as the loops in Close. The two must stay in step, since Open
// sizes the annotation signals from this number.
int CEdfWriter::AnnotationCount(const SynthPlan& plan) {
    int count = static_cast<int>(plan.stages.size());
    for (const SynthEvent& e : plan.events)
        count += e.IsScored() ? 1 : 0;
    return count;
}

// Returns 0 at once if a file is already open or there are no channels. A refused header field
// does not stop the others from being set, and the handle stays open for Close or the destructor.
int CEdfWriter::Open(const std::filesystem::path& file, const std::vector<SynthChannel>& channels,
                     const SynthOptions& options, const SynthPlan& plan) {
    if (m_handle >= 0 || channels.empty())
        return 0;
    m_handle =
        edfopen_file_writeonly(file.c_str(), EDFLIB_FILETYPE_EDFPLUS, static_cast<int>(channels.size()));
    if (m_handle < 0)
        return 0;
    // Only the address is kept; Close reads the stages and events through it.
    m_plan = &plan;
    int ok = 1;
    m_offsets.clear();
    m_scales.clear();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const SynthChannel& c = channels[i];
        const int s = static_cast<int>(i);
        // Stored 0..65535 becomes digital -32768..32767; physical follows the channel's K and zero.
        // At another step the digital values are scaled and the physical range by the inverse,
        // so every value reads as before (those beyond the range clip).
        const int base = c.IsLevelChannel() ? 0 : c.baseValue;
        const bool rescaled = options.edfEegStepsPerMicrovolt > 0.0 && CSignalRenderer::IsEegOrEog(c.code);
        // Digital steps per stored step. With k = 0.2 and 10 steps per microvolt the scale is 2,
        // so one stored step becomes two digital steps.
        const double scale = rescaled ? options.edfEegStepsPerMicrovolt * c.k : 1.0;
        m_offsets.push_back(32768);
        m_scales.push_back(scale);
        ok &= edf_set_samplefrequency(m_handle, s, c.rateHz) == 0;
        ok &= edf_set_digital_minimum(m_handle, s, -32768) == 0;
        ok &= edf_set_digital_maximum(m_handle, s, 32767) == 0;
        // Dividing by the scale undoes the stretching of the digital values. With baseValue 32768,
        // k = 0.1 and scale 2 the range starts at -1638.4; stored 33768 becomes digital 2000 and
        // still reads as 100, just as at scale 1.
        ok &= edf_set_physical_minimum(m_handle, s, (0 - base) * c.k / scale) == 0;
        ok &= edf_set_physical_maximum(m_handle, s, (65535 - base) * c.k / scale) == 0;
        ok &= edf_set_label(m_handle, s, c.name.c_str()) == 0;
        // The units the suite's EDF export declares, so outside readers see one scale for both;
        // a channel without a physical unit declares arbitrary units rather than nothing.
        const std::string unit = QEL::VY7::EDF::CEdfSignalRules::ChannelUnit(c.code);
        ok &= edf_set_physical_dimension(m_handle, s, unit.empty() ? kArbitraryUnit : unit.c_str()) == 0;
    }
    ok &= edf_set_startdatetime(m_handle, options.startYear, options.startMonth, options.startDay,
                                options.startHour, options.startMinute, 0) == 0;
    ok &= edf_set_patientname(m_handle, "Synthetic") == 0;
    ok &= edf_set_equipment(m_handle, "synth-night") == 0;
    // Each data record carries a few annotations per annotation signal; size the signals to the truth.
    const int records = std::max(1, plan.seconds);
    // The division rounds down and the 2 leaves headroom: 1360 annotations over 28800 records give
    // 0 + 2 = 2 signals. 64 is the most EDFlib accepts.
    const int signals = std::clamp(AnnotationCount(plan) / records + 2, 1, 64);
    ok &= edf_set_number_of_annotation_signals(m_handle, signals) == 0;
    m_record.clear();
    return ok;
}

// Takes one vector per channel, in the order given to Open. EDFlib takes the number of samples
// from the channel's sample frequency, not from the vector, so each vector must hold rateHz
// values.
int CEdfWriter::WriteSecond(const std::vector<std::vector<std::uint16_t>>& samples) {
    if (m_handle < 0 || samples.size() != m_offsets.size())
        return 0;
    for (std::size_t c = 0; c < samples.size(); ++c) {
        m_record.resize(samples[c].size());
        for (std::size_t i = 0; i < samples[c].size(); ++i) {
            // Stored 40000 gives 7232 at scale 1; at scale 5 it gives 36160, which the clamp below
            // holds at 32767 instead of letting it wrap in the cast to short.
            const double digital = (static_cast<int>(samples[c][i]) - m_offsets[c]) * m_scales[c];
            m_record[i] = static_cast<short>(std::clamp(std::nearbyint(digital), -32768.0, 32767.0));
        }
        if (edfwrite_digital_short_samples(m_handle, m_record.data()) != 0)
            return 0;
    }
    return 1;
}

// Annotations are written before edfclose_file, which finishes the file. A failed annotation only
// clears the result: the rest are still written and the file is still closed.
int CEdfWriter::Close() {
    if (m_handle < 0)
        return 0;
    int ok = m_plan != nullptr ? 1 : 0;
    if (m_plan != nullptr) {
        // Onsets and durations in units of 100 µs.
        for (std::size_t i = 0; i < m_plan->stages.size(); ++i) {
            const std::string text = "Sleep stage " + CTruthWriter::StageName(m_plan->stages[i]);
            // An epoch's onset follows from its index alone: with 30-s epochs, epoch 3 starts at
            // 90 s, or 900000 units. The long long arithmetic keeps a whole night's onsets from
            // overflowing.
            ok &=
                edfwrite_annotation_utf8(m_handle, static_cast<long long>(i) * Stages::kEpochSeconds * 10000,
                                         Stages::kEpochSeconds * 10000LL, text.c_str()) == 0;
        }
        for (const SynthEvent& e : m_plan->events) {
            if (!e.IsScored())
                continue;
            const std::string text = CTruthWriter::EventName(e.type, e.subtype) + " " +
                                     std::to_string(EventCodes::Code(e.type, e.subtype)) + " ch " +
                                     std::to_string(e.channel);
            ok &= edfwrite_annotation_utf8(m_handle, std::llround(e.startS * 10000.0),
                                           std::llround(e.durationS * 10000.0), text.c_str()) == 0;
        }
    }
    ok &= edfclose_file(m_handle) == 0;
    // Keeps the destructor from closing the same handle twice and lets Open be called again.
    m_handle = -1;
    return ok;
}

} // namespace QEL::Tools::SynthNight
