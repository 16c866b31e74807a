/*
 * Runs the ECG detector library over one recording and scores beats, beat labels, arrhythmias,
 * HRV, PTT and ST against the planted truth. The library pulls its samples through a callback that
 * filters the ECG on demand, and one detector handle carries its state from pass to pass, so the
 * order of the calls matters. R waves come first; the arrhythmia pass works on them, and a copy of
 * the resulting beats is handed back before each later pass. HRV is judged against a second handle
 * fed with the true beats, while PTT and ST are compared block by block with the planted values.
 * Rows, notes and figures collect in the report.
 */
#include "tools/src/detect-eval/CEcgFamily.h"

#include "detection/ecgdetect/CEcgDetectorHandle.h"
#include "signalprep/SignalPrep.h"
#include "tools/src/detect-eval/CPassReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <tuple>

namespace QEL::Tools::DetectEval {

namespace {

// Selects both the ECG channels in the tables and the ECG events in the truth.
constexpr int kEcgType = 7;
constexpr std::uint32_t kPulse = 12;
// The full width of the interval laid around a beat, half of it on each side.
constexpr int kBeatToleranceMs = 50;
// The three block lengths turn times into indices of the library's result arrays and back, so they
// must equal the block lengths the library itself uses.
constexpr int kPttBlockMs = 5000;
constexpr int kStBlockMs = 5000;
constexpr int kHrvBlockMs = 300000;

// One line of beats.csv, with the fields in file order. The time is recording time, not time from
// the analysed start, so the range's start is subtracted before it is compared with library
// positions.
struct TruthBeat {
    int timeMs;
    char label;
    int rrMs;
    int pttMs;
};

// A stretch of st.csv with a planted ST shift in microvolts; its start is recording time too.
struct StEpisode {
    int startMs;
    int durationMs;
    int shiftUv;
};

// The first line is taken as a header and dropped. Lines that do not give all four fields are
// skipped without a word, and false means that the file could not be opened or is empty.
bool LoadBeats(const std::filesystem::path& file, std::vector<TruthBeat>& beats) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return false;
    }
    while (std::getline(in, line)) {
        TruthBeat b{};
        char label = 'N';
        if (std::sscanf(line.c_str(), "%d,%c,%d,%d", &b.timeMs, &label, &b.rrMs, &b.pttMs) == 4) {
            b.label = label;
            beats.push_back(b);
        }
    }
    return true;
}

// Reads like LoadBeats, but a file that cannot be opened simply gives no episodes; the ST pass
// then expects a shift of 0 in every block.
std::vector<StEpisode> LoadSt(const std::filesystem::path& file) {
    std::vector<StEpisode> out;
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return out;
    }
    while (std::getline(in, line)) {
        StEpisode e{};
        if (std::sscanf(line.c_str(), "%d,%d,%d", &e.startMs, &e.durationMs, &e.shiftUv) == 3) {
            out.push_back(e);
        }
    }
    return out;
}

std::string Fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// The data supply of the passes: the ECG from a whole second with the
// pre-roll, filtered, advanced to the time asked (the filter's centre, so
// that no sample of delay is left); the pulse raw.
struct Supply {
    // Source and filter are borrowed and must outlive every library call that can reach the
    // callback.
    CNightSource* source = nullptr;
    AnalysedRange range;
    std::uint32_t ecg = 0;
    int ecgRate = 0;
    int pulseRate = 0;
    const CPassFilter* filter = nullptr;
    std::vector<std::uint16_t> read;
    // Holds the samples behind the pointer last returned, for both kinds of signal, so the next
    // call overwrites or moves them.
    std::vector<std::uint16_t> out;
    int lastEndMs = 0; // the furthest recording time asked, for the check below
    bool pastEnd = false;

    // Answers a request for lengthMs of signal from timeMs, counted from the analysed start. Kind
    // 1 is the ECG and kind 2 the pulse; null tells the library that nothing can be given.
    static const uint16_t* Call(void* context, int kind, int timeMs, int lengthMs) {
        auto* self = static_cast<Supply*>(context);
        // Reads begin on the whole second at or before the time asked, and the samples in between
        // are skipped afterwards: a request at 2500 ms reads from 2000 ms.
        const int s = (timeMs / 1000) * 1000;
        if (timeMs < 0 || lengthMs <= 0) {
            return nullptr;
        }
        if (kind == 1) {
            const int preRoll = self->filter->ReadAheadMs();
            // The end is rounded up to a whole second as well. For 1000 ms from 2500 ms, 500 +
            // 1000 gives 1.5 s, rounded up to 2, so the read ends at 4000 ms, or at the range's
            // end if that comes first.
            const int wholeEnd = s + static_cast<int>(std::ceil((timeMs - s + lengthMs) / 1000.0)) * 1000;
            const int to = std::min(self->range.startMs + wholeEnd, self->range.endMs);
            // Stays set once any ECG request has reached beyond the analysed range; it goes into
            // the report and does not stop the run.
            self->pastEnd = self->pastEnd || self->range.startMs + timeMs + lengthMs > self->range.endMs;
            if (!self->source->Read(self->ecg, self->range.startMs + s - preRoll, to, self->read) ||
                !self->filter->Handle(self->read, self->out)) {
                return nullptr;
            }
            // Index in the filtered samples of the time asked: the part of a second after s, plus
            // the pre-roll, less the filter's delay. At 200 Hz, with 500 ms after s, a pre-roll of
            // 2000 ms and a delay of 150 samples, it is 100 + 400 - 150 = 350. The pre-roll counts
            // in whole seconds here, so it has to be a multiple of 1000 ms to line up.
            const long skip = static_cast<long>((timeMs - s) / (1000.0 / self->ecgRate)) +
                              static_cast<long>(preRoll / 1000) * self->ecgRate - self->filter->CentreDelay();
            const long need = static_cast<long>(lengthMs) * self->ecgRate / 1000;
            // This also guarantees that the output is not empty, which the padding below relies on
            // when it takes the last sample.
            if (skip < 0 || skip >= static_cast<long>(self->out.size())) {
                return nullptr;
            }
            // The last samples of a read the filter cannot centre repeat the
            // last one it gave, as the pass answers.
            if (skip + need > static_cast<long>(self->out.size())) {
                self->out.resize(static_cast<std::size_t>(skip + need), self->out.back());
            }
            return self->out.data() + skip;
        }
        if (kind == 2) {
            // The pulse is read one second beyond the request as a margin. Unlike the ECG it is
            // never padded: too few samples give null.
            if (!self->source->Read(kPulse, self->range.startMs + s,
                                    self->range.startMs + timeMs + lengthMs + 1000, self->out)) {
                return nullptr;
            }
            const long skip = static_cast<long>(timeMs - s) * self->pulseRate / 1000;
            const long need = static_cast<long>(lengthMs) * self->pulseRate / 1000;
            return skip + need <= static_cast<long>(self->out.size()) ? self->out.data() + skip : nullptr;
        }
        return nullptr;
    }
};

// Turns each beat into an interval of 25 ms on either side, so that two beats overlap when they
// lie less than 50 ms apart. Beats at 1000 and 1040 ms become 975-1025 and 1015-1065, which
// overlap; one at 1060 ms would start at 1035 and miss the first.
std::vector<Interval> Points(const std::vector<std::int64_t>& times) {
    std::vector<Interval> out;
    out.reserve(times.size());
    for (std::int64_t t : times) {
        out.push_back({t - kBeatToleranceMs / 2, t + kBeatToleranceMs / 2, 0});
    }
    return out;
}

} // namespace

// Returns 0 with the error set when the channel, the filter, the R waves or the arrhythmia pass
// fails. A PTT or ST pass without a result does not end the run; its block count stays 0.
int CEcgFamily::Run(EvalContext& context, const EcgEvalOptions& options, FamilyReport& report,
                    std::string& error) {
    CNightSource& source = context.source;
    std::vector<std::uint32_t> selected = context.tables.SelectedChannels(kEcgType);
    std::uint32_t ecg = selected.empty() ? 0 : selected.front();
    // The fixed codes are tried in this order only when the tables select no channel. A selected
    // channel that the recording lacks is an error and is not replaced by one of them.
    for (std::uint32_t code : {4882u, 4370u, 5650u}) {
        if (ecg == 0 && source.Has(code)) {
            ecg = code;
        }
    }
    if (ecg == 0 || !source.Has(ecg)) {
        error = "the recording has no selected ECG channel";
        return 0;
    }
    // Without beats.csv (a recording from elsewhere) the rows count what is found.
    std::vector<TruthBeat> beats;
    LoadBeats(options.folder / "beats.csv", beats);
    const int rate = source.RateOf(ecg);
    const CPassFilter filter(context.tables.FilterOf(ecg), rate, context.options.notchHz);
    // Checked before the library is called, because the callback reads this much signal ahead of
    // every ECG request.
    if (filter.ReadAheadMs() > CPassFilter::kLongestReadAheadMs) {
        error = "the ECG filter needs more pre-roll than the pass allows";
        return 0;
    }
    CPassReader reader(source);
    Supply supply;
    supply.source = &source;
    supply.range = reader.DefaultRange();
    supply.ecg = ecg;
    supply.ecgRate = rate;
    supply.pulseRate = source.RateOf(kPulse);
    supply.filter = &filter;
    const AnalysedRange range = supply.range;
    // Whole seconds only: a last part of a second is left out of what the library is told.
    const int seconds = (range.endMs - range.startMs) / 1000;

    // R-wave pass, then the ECG event pass with the view's arrays.
    EcgDetect::CEcgDetectorHandle detector;
    // The handle is declared after the supply and the filter, so it is destroyed before them and
    // the callback's context lives as long as the detector.
    EcgDetector* d = detector.get();
    EcgDetect_SetDataCallback(d, &Supply::Call, &supply);
    // The signal has to be described before detection, since rate and length are given only here;
    // a refusal is reported with the rates the library accepts.
    if (EcgDetect_SetSignal(d, 1, rate, seconds) != 1) {
        error = "EcgDetect refuses the ECG channel " + std::to_string(ecg) + " at " + std::to_string(rate) +
                " Hz (it takes " + std::to_string(ECGDETECT_LOWEST_RATE) + " to " +
                std::to_string(ECGDETECT_HIGHEST_RATE) + " Hz)";
        return 0;
    }
    if (EcgDetect_DetectRWaves(d) != 1) {
        error = "EcgDetect could not detect the R waves of channel " + std::to_string(ecg);
        return 0;
    }
    int beatCount = 0;
    int waveCount = 0;
    EcgBeatInfo* beatInfo = EcgDetect_GetBeatInfo(d, &beatCount);
    EcgRWave* waves = EcgDetect_GetRWaves(d, &waveCount);
    // The && chain stops at the first call that fails and leaves a null result, so one check below
    // covers all three steps. The rule values are spelled out again in the report's preface and
    // must be changed there too.
    const ArrhythmiaResult* arrhythmias =
        EcgDetect_SetRWaves(d, waves, waveCount) == 1 &&
                EcgDetect_AnalyzeArrhythmia(d, ArrhythmiaRuleInput{90, 40, 3000, 3, 120, 100, 10000}) == 1
            ? EcgDetect_GetArrhythmiaResult(d)
            : nullptr;
    if (arrhythmias == nullptr) {
        error = "EcgDetect gave no arrhythmia result";
        return 0;
    }
    // Copied out of the handle, because later passes set the waves again and run further analyses
    // on the same detector.
    std::vector<EcgArrhythmia> found(arrhythmias->items, arrhythmias->items + arrhythmias->count);
    // Fetched anew, since the waves were set and analysed after the first fetch; pointers and
    // counts from before those calls should not be relied on.
    waves = EcgDetect_GetRWaves(d, &waveCount);
    beatInfo = EcgDetect_GetBeatInfo(d, &beatCount);
    const std::vector<EcgRWave> detected(waves, waves + waveCount);

    // Beats: matched within 50 ms; labels of the matched ones.
    std::vector<std::int64_t> truthTimes;
    std::vector<char> truthLabels;
    for (const TruthBeat& b : beats) {
        // Beats in the first and last second of the range are left out on both sides, so that a
        // beat cut off at an edge is neither missed nor false. With a start of 0 and 3600 seconds,
        // times from 1000 to 3598999 ms count.
        if (b.timeMs >= range.startMs + 1000 && b.timeMs < range.startMs + seconds * 1000 - 1000) {
            truthTimes.push_back(b.timeMs);
            truthLabels.push_back(b.label);
        }
    }
    std::vector<std::int64_t> foundTimes;
    for (const EcgRWave& w : detected) {
        // Library positions are milliseconds from the analysed start; adding the start gives the
        // recording time used by the truth.
        const std::int64_t t = range.startMs + static_cast<std::int64_t>(w.position);
        if (t >= range.startMs + 1000 && t < range.startMs + seconds * 1000 - 1000) {
            foundTimes.push_back(t);
        }
    }
    std::vector<std::string>* listing = context.options.list ? &report.listing : nullptr;
    const std::vector<Interval> truthBeats = Points(truthTimes);
    const std::vector<Interval> foundBeats = Points(foundTimes);
    // No listing is passed, because the intervals here are widened beats; the loops below list the
    // true R peak times instead.
    report.rows.push_back(CEventMatcher::Compare("rpeak", truthBeats, foundBeats, nullptr));
    // Each pair holds an index into truthTimes and one into foundTimes. The label rows and the
    // beat table below reuse these pairs, so the order of those arrays must not change.
    const auto pairs = CEventMatcher::Match(truthBeats, foundBeats);
    if (listing != nullptr) {
        // Beats are points: listed at their R peak, duration 0.
        std::vector<bool> caught(truthTimes.size(), false);
        std::vector<bool> right(foundTimes.size(), false);
        for (const auto& [t, f] : pairs) {
            caught[static_cast<std::size_t>(t)] = true;
            right[static_cast<std::size_t>(f)] = true;
        }
        for (std::size_t t = 0; t < truthTimes.size(); ++t) {
            if (!caught[t]) {
                listing->push_back("missed rpeak " + std::to_string(truthTimes[t]) + " 0");
            }
        }
        for (std::size_t f = 0; f < foundTimes.size(); ++f) {
            if (!right[f]) {
                listing->push_back("false rpeak " + std::to_string(foundTimes[f]) + " 0");
            }
        }
    }
    // Index of the found beats within the detected array (the same filter as above).
    std::vector<int> foundIndex;
    // The bounds must stay identical to those used for foundTimes: entry f of both arrays has to
    // be the same beat, or labels would be read from the wrong wave.
    for (std::size_t i = 0; i < detected.size(); ++i) {
        const std::int64_t t = range.startMs + static_cast<std::int64_t>(detected[i].position);
        if (t >= range.startMs + 1000 && t < range.startMs + seconds * 1000 - 1000) {
            foundIndex.push_back(static_cast<int>(i));
        }
    }
    // Ties the truth's letter to the library's type number and the row's name.
    for (const auto& [label, type, kind] : {std::tuple<char, int, const char*>{'S', 1, "sbeat"},
                                            std::tuple<char, int, const char*>{'V', 2, "vbeat"}}) {
        int truthCount = 0;
        int foundCount = 0;
        std::vector<double> errors;
        for (char l : truthLabels) {
            truthCount += l == label ? 1 : 0;
        }
        for (int i : foundIndex) {
            foundCount += detected[static_cast<std::size_t>(i)].type == type ? 1 : 0;
        }
        for (const auto& [t, f] : pairs) {
            // A pair counts only when both labels agree. A planted V beat found at the right time
            // but typed as normal therefore raises the truth count without a match, and shows as a
            // missed vbeat though its rpeak was caught.
            if (truthLabels[static_cast<std::size_t>(t)] == label &&
                detected[static_cast<std::size_t>(foundIndex[static_cast<std::size_t>(f)])].type == type) {
                errors.push_back(static_cast<double>(foundTimes[static_cast<std::size_t>(f)] -
                                                     truthTimes[static_cast<std::size_t>(t)]));
            }
        }
        report.rows.push_back(CEventMatcher::Row(kind, truthCount, foundCount, errors));
        if (listing != nullptr) {
            std::vector<bool> right(foundIndex.size(), false);
            std::vector<bool> caught(truthLabels.size(), false);
            for (const auto& [t, f] : pairs) {
                const bool both =
                    truthLabels[static_cast<std::size_t>(t)] == label &&
                    detected[static_cast<std::size_t>(foundIndex[static_cast<std::size_t>(f)])].type == type;
                // Plain assignment is enough because the matching is one to one, so an index
                // occurs in at most one pair.
                right[static_cast<std::size_t>(f)] = both;
                caught[static_cast<std::size_t>(t)] = both;
            }
            for (std::size_t t = 0; t < truthLabels.size(); ++t) {
                if (truthLabels[t] == label && !caught[t]) {
                    listing->push_back(std::string("missed ") + kind + " " + std::to_string(truthTimes[t]) +
                                       " 0");
                }
            }
            for (std::size_t f = 0; f < foundIndex.size(); ++f) {
                if (detected[static_cast<std::size_t>(foundIndex[f])].type == type && !right[f]) {
                    listing->push_back(std::string("false ") + kind + " " + std::to_string(foundTimes[f]) +
                                       " 0");
                }
            }
        }
    }

    if (!options.beatsOut.empty()) {
        // Each beat found with the truth's label of the beat it matched
        // ('-' for none) and what the library's label rests on.
        std::vector<char> truthOf(foundIndex.size(), '-');
        for (const auto& [t, f] : pairs) {
            truthOf[static_cast<std::size_t>(f)] = truthLabels[static_cast<std::size_t>(t)];
        }
        std::ofstream out(options.beatsOut, std::ios::trunc);
        out << "time_ms,truth,label,qrs_ms,similarity,premature,rr_ms,rr_after_ms\n";
        for (std::size_t f = 0; f < foundIndex.size(); ++f) {
            const auto i = static_cast<std::size_t>(foundIndex[f]);
            const EcgRWave& w = detected[i];
            // Waves beyond the end of the beat info get zeros, so the row is still written.
            const EcgBeatInfo info = i < static_cast<std::size_t>(beatCount) ? beatInfo[i] : EcgBeatInfo{};
            // The type indexes the letters, so 0 gives N and 2 gives V; a type outside 0 to 3 is
            // written as a question mark instead of reading past the string.
            const char label = w.type >= 0 && w.type <= 3 ? "NSVO"[w.type] : '?';
            out << foundTimes[f] << ',' << truthOf[f] << ',' << label << ',' << w.qrsWidth << ','
                << Fixed(w.similarity / 1000.0) << ',' << static_cast<int>(info.premature) << ',' << w.rr
                << ',' << info.rrAfter << '\n';
        }
    }

    // Arrhythmias by kind: library code and the truth's subtype.
    for (const auto& [code, subtype, kind] :
         {std::tuple<int, int, const char*>{4, 2, "tachycardia"},
          std::tuple<int, int, const char*>{5, 1, "bradycardia"},
          std::tuple<int, int, const char*>{6, 7, "pause"}, std::tuple<int, int, const char*>{7, 5, "wide"},
          std::tuple<int, int, const char*>{8, 6, "narrow"}}) {
        std::vector<Interval> truth;
        std::vector<Interval> events;
        for (const TruthEvent& e : context.truth.OfType(kEcgType)) {
            // Only events lying wholly inside the analysed range are expected, as one cut by an
            // edge could not be found at its full length.
            if (e.subtype == subtype && e.startMs >= range.startMs && e.EndMs() <= range.endMs) {
                // An event of no length is stretched to 1 ms so that its interval is not empty;
                // found events get the same treatment.
                truth.push_back({e.startMs, std::max(e.EndMs(), e.startMs + 1), 0});
            }
        }
        for (const EcgArrhythmia& a : found) {
            if (a.code == code) {
                // The pass stores the start unchanged; recording time adds the analysed start.
                const std::int64_t start = range.startMs + static_cast<std::int64_t>(a.start);
                events.push_back({start, start + std::max(1, a.duration), 0});
            }
        }
        report.rows.push_back(CEventMatcher::Compare(kind, truth, events, listing));
    }

    // HRV pass, and the same computation on the true beats.
    const std::vector<EcgRWave> viewWaves = detected;
    const std::vector<EcgBeatInfo> viewBeats(beatInfo, beatInfo + beatCount);
    // Lower and upper edge in hertz of the VLF, LF and HF bands. Both handles must get the same
    // bands for their spectra to be comparable.
    const HrvBandLimits bands{0, 0.04, 0.04, 0.15, 0.15, 0.4};
    EcgDetect_SetRWaves(d, viewWaves.data(), static_cast<int>(viewWaves.size()));
    EcgDetect_SetBeatInfo(d, viewBeats.data(), static_cast<int>(viewBeats.size()));
    EcgDetect_SetHrvBands(d, bands);
    EcgDetect_AnalyzeHrv(d);
    int blocks = 0;
    const HrvSpectrum* spectra = EcgDetect_GetHrvContext(d, &blocks);
    const HrvStatistics* stats = EcgDetect_GetHrvResult(d, &blocks);
    std::vector<EcgRWave> trueWaves;
    for (const TruthBeat& b : beats) {
        if (b.timeMs < range.startMs || b.timeMs >= range.endMs) {
            continue;
        }
        EcgRWave w{};
        w.position = b.timeMs - range.startMs;
        w.type = static_cast<int8_t>(b.label == 'S' ? 1 : b.label == 'V' ? 2 : 0);
        // The first beat in the range has no predecessor among these waves, so its interval is set
        // to 0 rather than taken from a beat before the range.
        w.rr = trueWaves.empty() ? 0 : b.rrMs;
        trueWaves.push_back(w);
    }
    // A handle of its own keeps the reference apart from the detected beats. It gets positions,
    // types and intervals from the truth, so differences in its results come from the beats and
    // not from the formulas.
    EcgDetect::CEcgDetectorHandle reference;
    EcgDetect_SetSignal(reference.get(), 1, rate, seconds);
    EcgDetect_SetRWaves(reference.get(), trueWaves.data(), static_cast<int>(trueWaves.size()));
    EcgDetect_SetHrvBands(reference.get(), bands);
    EcgDetect_AnalyzeHrv(reference.get());
    int refBlocks = 0;
    const HrvSpectrum* refSpectra = EcgDetect_GetHrvContext(reference.get(), &refBlocks);
    const HrvStatistics* refStats = EcgDetect_GetHrvResult(reference.get(), &refBlocks);
    int hrvTotal = 0;
    int hrvGood = 0;
    auto within = [](double a, double b, double share) {
        // The tolerance is a share of the reference b: with a reference SDNN of 50 ms and a share
        // of 0.05, up to 2.5 ms is accepted. The tiny constant absorbs rounding and lets two zeros
        // agree.
        return std::fabs(a - b) <= share * std::fabs(b) + 1e-9;
    };
    for (int i = 0; i < std::min(blocks, refBlocks); ++i) {
        // Blocks for which the true beats give no result are not scored. When only the detected
        // beats give none, the block counts and fails.
        if (refStats[i].maxRR == 0) {
            continue;
        }
        ++hrvTotal;
        // A block without HF power gets the ratio 0 instead of a division by zero.
        const double lfHf = spectra[i].hf > 0 ? spectra[i].lf / spectra[i].hf : 0.0;
        const double refLfHf = refSpectra[i].hf > 0 ? refSpectra[i].lf / refSpectra[i].hf : 0.0;
        const bool good = stats[i].maxRR != 0 && within(stats[i].sdnnMs, refStats[i].sdnnMs, 0.05) &&
                          within(stats[i].rmssdMs, refStats[i].rmssdMs, 0.05) && within(lfHf, refLfHf, 0.10);
        hrvGood += good ? 1 : 0;
        if (!good && listing != nullptr) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "hrv differs in block %d: sdnn %.2f/%.2f rmssd %.2f/%.2f lf/hf %.3f/%.3f nn %d/%d",
                          i, stats[i].sdnnMs, refStats[i].sdnnMs, stats[i].rmssdMs, refStats[i].rmssdMs, lfHf,
                          refLfHf, stats[i].nnCount, refStats[i].nnCount);
            listing->push_back(text);
        }
    }
    for (int i = 0; listing != nullptr && i < blocks; ++i) {
        char text[160];
        std::snprintf(text, sizeof text, "hrv block %d sdnn %.4f rmssd %.4f vlf %.4f lf %.4f hf %.4f", i,
                      stats[i].sdnnMs, stats[i].rmssdMs, spectra[i].vlf, spectra[i].lf, spectra[i].hf);
        listing->push_back(text);
    }
    if (!options.nnOut.empty()) {
        // The NN series as the library takes it: normal beats on both sides,
        // 300-2000 ms, within 20 % of the normal interval before.
        std::ofstream nn(options.nnOut, std::ios::trunc);
        nn << "block,time_ms,nn_ms\n";
        double previous = 0.0;
        for (std::size_t i = 1; i < viewWaves.size(); ++i) {
            const EcgRWave& w = viewWaves[i];
            // A beat that is not normal breaks the series, and the interval after it is then
            // accepted on the 300-2000 ms range alone.
            if (!(w.type == 0 && viewWaves[i - 1].type == 0 && w.rr > 0)) {
                previous = 0.0;
                continue;
            }
            const double rr = w.rr;
            const bool ok =
                rr >= 300 && rr <= 2000 && (previous == 0.0 || std::fabs(rr - previous) <= 0.2 * previous);
            // Rejected intervals are remembered too. After 800, an interval of 1000 fails because
            // 200 exceeds 160, but a second 1000 is compared with the first and passes, so a
            // lasting change of rate costs one interval.
            previous = rr;
            const int block = w.position / kHrvBlockMs;
            // Intervals in a last stretch for which the library returned no block are left out.
            if (ok && block < blocks) {
                nn << block << ',' << w.position << ',' << w.rr << '\n';
            }
        }
    }

    // PTT pass: the pulse told at its real rate.
    EcgDetect_SetRWaves(d, viewWaves.data(), static_cast<int>(viewWaves.size()));
    EcgDetect_SetBeatInfo(d, viewBeats.data(), static_cast<int>(viewBeats.size()));
    EcgDetect_SetSignal(d, 2, supply.pulseRate, seconds);
    EcgDetect_SetPttParams(d, 120, 80);
    const PttResult* ptt = EcgDetect_AnalyzePtt(d);
    int released = 0;
    EcgDetect_FreePttResult(d, &released);
    int pttTotal = 0;
    int pttGood = 0;
    double pttErrorSum = 0.0;
    int pttMeasured = 0;
    if (ptt != nullptr && supply.pulseRate > 0) {
        std::vector<double> sum(static_cast<std::size_t>(ptt->count), 0.0);
        std::vector<int> count(sum.size(), 0);
        for (const TruthBeat& b : beats) {
            // A beat 12300 ms after the analysed start falls in block 2. One shortly before the
            // start would be truncated to block 0, which is why the condition below also tests the
            // time itself.
            const int block = (b.timeMs - range.startMs) / kPttBlockMs;
            if (b.label == 'N' && b.timeMs >= range.startMs && block < ptt->count) {
                sum[static_cast<std::size_t>(block)] += b.pttMs;
                ++count[static_cast<std::size_t>(block)];
            }
        }
        for (int i = 0; i < ptt->count; ++i) {
            // Without a normal beat there is no planted mean to compare with, so the block is not
            // scored.
            if (count[static_cast<std::size_t>(i)] == 0) {
                continue;
            }
            ++pttTotal;
            const double truth = sum[static_cast<std::size_t>(i)] / count[static_cast<std::size_t>(i)];
            // An average of 0 means nothing was measured: the block fails here but stays out of
            // the mean error, which it would otherwise pull down by the full planted value.
            const bool good = ptt->items[i].avgPtt != 0 && std::fabs(ptt->items[i].avgPtt - truth) <= 10.0;
            if (ptt->items[i].avgPtt != 0) {
                pttErrorSum += ptt->items[i].avgPtt - truth;
                ++pttMeasured;
            }
            pttGood += good ? 1 : 0;
            if (!good && listing != nullptr) {
                listing->push_back("ptt block at " + std::to_string(range.startMs + i * kPttBlockMs) +
                                   " found " + std::to_string(ptt->items[i].avgPtt) + " planted " +
                                   Fixed(truth));
            }
        }
    }

    // ST pass on the ECG at its real rate.
    EcgDetect_SetSignal(d, 1, rate, seconds);
    EcgDetect_SetRWaves(d, viewWaves.data(), static_cast<int>(viewWaves.size()));
    EcgDetect_SetBeatInfo(d, viewBeats.data(), static_cast<int>(viewBeats.size()));
    EcgDetect_AnalyzeSt(d, StAnalysisInput{rate, seconds, -75, 69, 132, 171, 8, 0, {0, 0}});
    const StResult* st = EcgDetect_GetStResult(d);
    const std::vector<StEpisode> episodes = LoadSt(options.folder / "st.csv");
    // Microvolts per raw step of this channel, needed because the library's ST values are in steps
    // while the planted shifts are in microvolts.
    const double uvPerStep = DataPrep_Convert_GetZoomVal(static_cast<int>(ecg));
    int stTotal = 0;
    int stGood = 0;
    for (int i = 0; st != nullptr && i < st->count; ++i) {
        // Each result names its own block, so the time comes from that number and not from i;
        // block 3 covers 15000 to 20000 ms after the analysed start.
        const int from = range.startMs + st->items[i].block * kStBlockMs;
        const int to = from + kStBlockMs;
        double planted = 0.0;
        bool nearEdge = false;
        for (const StEpisode& e : episodes) {
            const int end = e.startMs + e.durationMs;
            // Blocks with an edge less than 10 s from the start or end of an episode are not
            // scored, since the level is changing there. For an episode starting at 60000 ms, the
            // block 50000-55000 is dropped, while 45000-50000 is exactly 10 s away and is kept
            // with a planted shift of 0.
            nearEdge = nearEdge || (std::abs(from - e.startMs) < 10000 || std::abs(to - e.startMs) < 10000 ||
                                    std::abs(from - end) < 10000 || std::abs(to - end) < 10000);
            // The shift applies only to a block wholly inside the episode; any other scored block
            // is expected at 0.
            if (from >= e.startMs && to <= end) {
                planted = e.shiftUv;
            }
        }
        if (nearEdge) {
            continue;
        }
        ++stTotal;
        const double level = st->items[i].value * uvPerStep;
        // The found level may be up to 25 microvolts from the planted one, in either direction.
        const bool good = std::fabs(level - planted) <= 25.0;
        stGood += good ? 1 : 0;
        if (!good && listing != nullptr) {
            listing->push_back("st block at " + std::to_string(from) + " found " + Fixed(level) +
                               " planted " + Fixed(planted));
        }
    }

    // An empty total gives 0, the same as a total failure; the block counts among the figures tell
    // the two apart.
    auto share = [](int good, int total) { return total > 0 ? static_cast<double>(good) / total : 0.0; };
    report.preface.push_back(
        "ECG channel " + std::to_string(ecg) + " at " + std::to_string(rate) + " Hz, pulse at " +
        std::to_string(supply.pulseRate) +
        " Hz; rules Tachycardia 90, Bradycardia 40, HeartPause 3 s, InsistBeat 3, WaveWidth "
        "120, HeartRate 100");
    report.notes.push_back("hrv " + Fixed(share(hrvGood, hrvTotal)));
    // The share within the tolerance, and the mean signed error (found minus
    // planted) of every measured block: a tolerance hides a one-sided bias.
    const double pttMean = pttMeasured > 0 ? pttErrorSum / pttMeasured : 0.0;
    char pttMeanText[32];
    std::snprintf(pttMeanText, sizeof pttMeanText, "%.1f", pttMean);
    report.notes.push_back("ptt " + Fixed(share(pttGood, pttTotal)) + " mean_ms " + pttMeanText);
    report.notes.push_back("st " + Fixed(share(stGood, stTotal)));
    report.figures["hrv"] = share(hrvGood, hrvTotal);
    report.figures["ptt"] = share(pttGood, pttTotal);
    report.figures["ptt_mean_ms"] = pttMean;
    report.figures["st"] = share(stGood, stTotal);
    report.figures["hrv_blocks"] = hrvTotal;
    report.figures["ptt_blocks"] = pttTotal;
    report.figures["st_blocks"] = stTotal;
    // Reports whether an ECG request ran beyond the analysed range in any of the passes.
    report.figures["callback_past_end"] = supply.pastEnd ? 1.0 : 0.0;
    // The median signed error of the matched R peaks is the rpeak row's onset.
    return 1;
}

} // namespace QEL::Tools::DetectEval
