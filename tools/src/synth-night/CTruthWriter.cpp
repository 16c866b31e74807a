/*
 * Writes a planned night as CSV text, with the stages and scored events in two files and the beats
 * and ST episodes in further files when the plan has them. Times are held in seconds and written
 * as whole milliseconds. Failures are gathered from the stream states into one result, so a 0 can
 * leave some files already written.
 */
#include "tools/src/synth-night/CTruthWriter.h"

#include "tools/src/synth-night/CCardiacSource.h"

#include <cmath>
#include <fstream>

namespace QEL::Tools::SynthNight {

// The last name in each chain also serves as the fallback: a respiratory subtype that is none of
// the three apneas is named HYPOPNEA, and an unmatched ECG subtype HeartPause.
std::string CTruthWriter::EventName(int type, int subtype) {
    using namespace EventCodes;
    switch (type) {
        case kBadData:
            return "BadData";
        case kArousal:
            return "Arousal";
        case kSpO2:
            return "SPO2";
        case kRespiration:
            return subtype == kObstructiveApnea ? "OSA"
                   : subtype == kCentralApnea   ? "CSA"
                   : subtype == kMixedApnea     ? "MixSA"
                                                : "HYPOPNEA";
        case kSnore:
            return "Snore";
        case kEcg:
            return subtype == kBradycardia     ? "Bradycardia"
                   : subtype == kTachycardia   ? "Tachycardia"
                   : subtype == kWideComplex   ? "WideComplexTachycardia"
                   : subtype == kNarrowComplex ? "NarrowComplexTachycardia"
                                               : "HeartPause";
        case kLegMovement:
            return subtype == kLegLeft ? "left" : subtype == kLegRight ? "right" : "PLMS";
        case kWave:
            return subtype == kKComplex ? "JudgeK" : "JudgeSpindle";
        case kEyeMovement:
            return subtype == kRapidEye ? "Rapid" : "Slow";
        default:
            return "Unknown";
    }
}

std::string CTruthWriter::StageName(int stage) {
    switch (stage) {
        case Stages::kWake:
            return "W";
        case Stages::kRem:
            return "R";
        case Stages::kN1:
            return "N1";
        case Stages::kN2:
            return "N2";
        case Stages::kN3:
            return "N3";
        default:
            return "?";
    }
}

int CTruthWriter::Write(const std::filesystem::path& folder, const SynthPlan& plan) {
    // Binary mode keeps the line ends as a bare \n on every platform, so the same plan gives the
    // same bytes.
    std::ofstream hypnogram(folder / kHypnogramFile, std::ios::binary | std::ios::trunc);
    std::ofstream events(folder / kEventsFile, std::ios::binary | std::ios::trunc);
    if (!hypnogram || !events)
        return 0;
    hypnogram << "epoch,start_ms,stage,stage_code,position\n";
    // Epochs count from 1 but their times from 0. The positions are read by the same index as the
    // stages, so there must be at least as many. N2 has stage code 2 << 8 | 7 = 519.
    for (std::size_t i = 0; i < plan.stages.size(); ++i)
        hypnogram << i + 1 << ',' << i * Stages::kEpochSeconds * 1000 << ',' << StageName(plan.stages[i])
                  << ',' << EventCodes::Code(EventCodes::kSleepStage, plan.stages[i]) << ','
                  << plan.positions[i] << '\n';
    events << "type,subtype,event_code,channel,start_ms,duration_ms,name,detail\n";
    for (const SynthEvent& e : plan.events) {
        // Features that only shape the signals have type 0 and stay out of the truth.
        if (!e.IsScored())
            continue;
        // Rounding to integers also keeps late times out of exponent notation. An obstructive
        // apnea has event code 5 << 8 | 1 = 1281. The detail is written unquoted, so a comma in it
        // would shift the columns.
        events << e.type << ',' << e.subtype << ',' << EventCodes::Code(e.type, e.subtype) << ',' << e.channel
               << ',' << std::llround(e.startS * 1000.0) << ',' << std::llround(e.durationS * 1000.0) << ','
               << EventName(e.type, e.subtype) << ',' << e.detail << '\n';
    }
    hypnogram.flush();
    events.flush();
    // Tested after the flush, because a failed write of buffered text may only show then.
    bool ok = hypnogram && events;
    if (plan.ecgChannel != 0) {
        std::ofstream beats(folder / kBeatsFile, std::ios::binary | std::ios::trunc);
        beats << "time_ms,label,rr_ms,ptt_ms\n";
        for (std::size_t i = 0; i < plan.beats.size(); ++i) {
            // Beats beyond the end of the ectopic list count as normal.
            const std::uint8_t kind = i < plan.ectopic.size() ? plan.ectopic[i] : 0;
            // Without a planned delay the default applies: the source's pulse delay plus the foot
            // of the Gaussian, 0.15 - 0.07 * 1.4142 = about 0.051 s.
            const double delay = i < plan.pulseDelayS.size() ? plan.pulseDelayS[i]
                                                             : CCardiacSource::kPulseDelayS + kGaussianFootS;
            // The interval is rounded from the exact times, not taken from the rounded ones: beats
            // at 10.0004 and 10.8506 s are written as 10000 and 10851, with an interval of 850.
            beats << std::llround(plan.beats[i] * 1000.0) << ','
                  << (kind == 1   ? 'V'
                      : kind == 2 ? 'S'
                                  : 'N')
                  << ',' << (i == 0 ? 0 : std::llround((plan.beats[i] - plan.beats[i - 1]) * 1000.0)) << ','
                  << std::llround(delay * 1000.0) << '\n';
        }
        beats.flush();
        // A file that could not be opened also ends here: writes to a failed stream do nothing and
        // its state stays false.
        ok = ok && static_cast<bool>(beats);
    }
    if (!plan.stEpisodes.empty()) {
        std::ofstream st(folder / kStFile, std::ios::binary | std::ios::trunc);
        st << "start_ms,duration_ms,shift_uv\n";
        for (const SynthPlan::StEpisode& e : plan.stEpisodes)
            st << std::llround(e.startS * 1000.0) << ',' << std::llround(e.durationS * 1000.0) << ','
               << std::llround(e.shiftUv) << '\n';
        st.flush();
        ok = ok && static_cast<bool>(st);
    }
    return ok ? 1 : 0;
}

} // namespace QEL::Tools::SynthNight
