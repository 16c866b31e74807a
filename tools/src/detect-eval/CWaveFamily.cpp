/*
 * Runs the spindle, K-complex or arousal detector over one EEG channel and compares its events
 * with the planted ones. Detect picks the channel, sets the detector's coefficients, feeds it
 * filtered 30-s pieces through an adapter and returns the events in device time. Run then drops
 * events by sleep stage, picks the truth by range and sleep, and adds one row to the report.
 * Detect calls an adapter's SetThresh first, then Feed in time order, and Events and ChinRises
 * last. Found events and chin rises are matched by index, so neither list may be filtered or
 * sorted alone.
 */
#include "tools/src/detect-eval/CWaveFamily.h"

#include "detection/analysiscore/AnalysisCore.h"
#include "detection/arousal/ArousalStages.h"
#include "detection/arousal/CArousalDetectorHandle.h"
#include "detection/kcomplexdetect/CKComplexDetectorHandle.h"
#include "detection/spindledetect/CSpindleDetectorHandle.h"
#include "signalprep/CDcRestorer.h"
#include "tools/src/detect-eval/CEegNight.h"
#include "tools/src/detect-eval/CPassReader.h"
#include "tools/src/synth-night/CBrainSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace QEL::Tools::DetectEval {

namespace {

// Serves both as the key for the selected channel in the analysis tables and as the event type in
// the truth.
constexpr int kArousalType = 3;
// Spindles and K-complexes share this type in the truth; Run tells them apart by subtype, 2 and 1.
constexpr int kWaveType = 10;
// The chin EMG channels, in the order the arousal pass looks for them.
constexpr std::uint32_t kChinCodes[] = {3083, 5912};

// The pass's calls of one library, behind one face.
class CWaveLibrary {
public:
    // Library hands the adapters out as pointers to this base, so the destructor must be virtual
    // for the derived class's detector handle to be destroyed.
    virtual ~CWaveLibrary() = default;
    // False when the detector refuses the rate or the piece.
    virtual bool SetThresh(int rate, const double* coeffs) = 0;
    virtual bool Feed(const std::uint16_t* samples, int count) = 0;
    // Device ms of every event, from the analysed start.
    virtual std::vector<Interval> Events(int rangeStartMs) = 0;
    // Only the arousal detector reads the chin EMG.
    virtual void FeedChin(const std::uint16_t*, int) {}
    // An empty list is a valid answer: Run puts -1 in place of a missing rise.
    virtual std::vector<int> ChinRises() { return {}; }
};

class CSpindleLibrary : public CWaveLibrary {
public:
    bool SetThresh(int rate, const double* coeffs) override {
        return SpindleDetect_SetThresh(m_detector.get(), rate, coeffs, 255) == 1;
    }
    bool Feed(const std::uint16_t* samples, int count) override {
        return SpindleDetect_GoAnalyze(m_detector.get(), samples, count) == 1;
    }
    std::vector<Interval> Events(int rangeStartMs) override {
        int count = 0;
        const SpindleEvent* events = SpindleDetect_GetResult(m_detector.get(), &count);
        std::vector<Interval> out;
        // A null result list counts as no events, whatever the count says.
        for (int i = 0; events != nullptr && i < count; ++i) {
            // The shift to the review axis is taken off here and put back by the next step. With a
            // range start of 60000 and an offset of 5000, StartTime is 63000 and the device time
            // 65000.
            const std::int64_t startTime = rangeStartMs + events[i].offset - kReviewAxisShiftMs;
            const std::int64_t start = DeviceMsOfStartTime(startTime);
            out.push_back({start, start + events[i].duration, 0});
        }
        return out;
    }

private:
    SpindleDetect::CSpindleDetectorHandle m_detector;
};

class CKComplexLibrary : public CWaveLibrary {
public:
    bool SetThresh(int rate, const double* coeffs) override {
        return KComplexDetect_SetThresh(m_detector.get(), rate, coeffs, 255) == 1;
    }
    bool Feed(const std::uint16_t* samples, int count) override {
        return KComplexDetect_GoAnalyze(m_detector.get(), samples, count) == 1;
    }
    std::vector<Interval> Events(int rangeStartMs) override {
        int count = 0;
        const KComplexEvent* events = KComplexDetect_GetResult(m_detector.get(), &count);
        std::vector<Interval> out;
        for (int i = 0; events != nullptr && i < count; ++i) {
            // Same arithmetic as for spindles: offset and duration are already in ms, and the two
            // shifts cancel out in the device time.
            const std::int64_t startTime = rangeStartMs + events[i].offset - kReviewAxisShiftMs;
            const std::int64_t start = DeviceMsOfStartTime(startTime);
            out.push_back({start, start + events[i].duration, 0});
        }
        return out;
    }

private:
    KComplexDetect::CKComplexDetectorHandle m_detector;
};

class CArousalLibrary : public CWaveLibrary {
public:
    bool SetThresh(int rate, const double* coeffs) override {
        return Arousal_SetThresh(m_detector.get(), rate, coeffs, 255) == 1;
    }
    bool Feed(const std::uint16_t* samples, int count) override {
        return Arousal_GoAnalyze(m_detector.get(), samples, count) == 1;
    }
    void FeedChin(const std::uint16_t* samples, int count) override {
        Arousal_GoAnalyzeChin(m_detector.get(), samples, count);
    }
    std::vector<Interval> Events(int rangeStartMs) override {
        int count = 0;
        const ArousalEvent* events = Arousal_GetResult(m_detector.get(), &count);
        std::vector<Interval> out;
        for (int i = 0; events != nullptr && i < count; ++i) {
            // Arousal starts come in whole seconds, so the 2000 ms shift is the 2 taken off before
            // scaling. Start 100 in a range from 0 gives StartTime 98000 and device time 100000.
            // The LL makes the product 64-bit.
            const std::int64_t startTime = rangeStartMs + (events[i].start - 2) * 1000LL;
            const std::int64_t start = DeviceMsOfStartTime(startTime);
            out.push_back({start, start + events[i].duration * 1000LL, 0});
        }
        return out;
    }
    // Walks the same result list in the same order as Events, so entry i belongs to interval i
    // there. Call both with no feeding in between.
    std::vector<int> ChinRises() override {
        int count = 0;
        const ArousalEvent* events = Arousal_GetResult(m_detector.get(), &count);
        std::vector<int> out;
        for (int i = 0; events != nullptr && i < count; ++i) {
            out.push_back(events[i].chinRise);
        }
        return out;
    }

private:
    Arousal::CArousalDetectorHandle m_detector;
};

std::unique_ptr<CWaveLibrary> Library(WaveKind kind) {
    switch (kind) {
        case WaveKind::Spindle:
            return std::make_unique<CSpindleLibrary>();
        case WaveKind::KComplex:
            return std::make_unique<CKComplexLibrary>();
        case WaveKind::Arousal:
            return std::make_unique<CArousalLibrary>();
    }
    // Reached just for a value outside the enum; Detect turns the null into an error message.
    return nullptr;
}

const char* RowName(WaveKind kind) {
    return kind == WaveKind::Spindle ? "spindle" : kind == WaveKind::KComplex ? "kcomplex" : "arousal";
}

} // namespace

// Returns 0 with a message in `error` on failure. Both output lists are cleared first and filled
// at the very end, so a failed call leaves them empty.
int CWaveFamily::Detect(WaveKind kind, CNightSource& source, const CAnalysisTables& tables, std::uint32_t eeg,
                        int notchHz, std::vector<Interval>& found, std::vector<int>& chinRise,
                        std::string& error) {
    found.clear();
    chinRise.clear();
    std::uint32_t code = eeg;
    if (code == 0 && kind == WaveKind::Arousal) {
        const std::vector<std::uint32_t> selected = tables.SelectedChannels(kArousalType);
        // The table's choice counts when exactly one arousal channel is selected; with none or
        // several, C4-M1 is used.
        code = selected.size() == 1 ? selected.front() : EegCodes::kC4M1;
    }
    if (code == 0) {
        code = EegCodes::kC4M1;
    }
    // This test must stay ahead of the rate lookup and of the dereferenced Find further down,
    // which both rely on the channel being there.
    if (!source.Has(code)) {
        error = "the recording has no channel " + std::to_string(code);
        return 0;
    }
    const int rate = source.RateOf(code);
    const CPassFilter filter(tables.FilterOf(code), rate, notchHz);
    // A filter chain that has to read too far ahead is refused before a detector is created or a
    // sample read.
    if (filter.ReadAheadMs() > CPassFilter::kLongestReadAheadMs) {
        error = "Prepared Data is not enough! Current prepare million Seconds:" +
                std::to_string(filter.ReadAheadMs()) + " ms";
        return 0;
    }
    std::unique_ptr<CWaveLibrary> library = Library(kind);
    if (!library) {
        error = std::string("no library for ") + RowName(kind);
        return 0;
    }
    std::vector<double> coeffs(255, 0.0);
    const std::string refusal = std::string("the ") + RowName(kind) + " detector refuses channel " +
                                std::to_string(code) + " at " + std::to_string(rate) + " Hz";
    bool taken = false;
    if (kind == WaveKind::Arousal) {
        // The band edges 16 and 35 are given as shares of half the sampling rate: at 250 Hz half
        // is 125, which makes them 0.128 and 0.28.
        const int half = rate / 2;
        AnalysisCore_DesignFir(16.0 / half, 35.0 / half, 255, coeffs.data(), 2);
        taken = library->SetThresh(rate, coeffs.data());
    } else {
        AnalysisCore_DesignFir(0.004, kind == WaveKind::Spindle ? 0.28 : 0.016, 255, coeffs.data(), 0);
        taken = library->SetThresh(250, coeffs.data());
    }
    if (!taken) {
        error = refusal;
        return 0;
    }
    // The arousal pass's chin EMG: the first chin channel the recording has.
    std::uint32_t chin = 0;
    // The test for chin == 0 lets the first match win, so 3083 is taken over 5912 when the
    // recording has both. For spindles and K-complexes chin stays 0.
    for (std::uint32_t c : kChinCodes) {
        if (chin == 0 && kind == WaveKind::Arousal && source.Has(c)) {
            chin = c;
        }
    }
    const int chinRate = chin != 0 ? source.RateOf(chin) : 0;
    // The filter object is built even without a chin channel; the EEG's rate then stands in so
    // that it is not given a rate of 0. It is used only when chinRate is above 0.
    const CPassFilter chinFilter(tables.FilterOf(chin), chinRate > 0 ? chinRate : rate, notchHz);
    CPassReader reader(source);
    const AnalysedRange range = reader.DefaultRange();
    std::vector<std::uint16_t> block;
    std::vector<std::uint16_t> chinBlock;
    // The EEG as the recorder sent it, in microvolts, as the passes read it.
    const SourceChannel& channel = *source.Find(code);
    std::unique_ptr<SignalPrep::CDcRestorer> restorer;
    // One restorer serves the EEG reads of the whole loop. For a channel without the flag the
    // pointer stays null and the read gets no restorer.
    if (channel.afterDcRemoval) {
        restorer = std::make_unique<SignalPrep::CDcRestorer>(static_cast<int>(code), rate, channel.zoom);
    }
    int fed = 0;
    for (int cs : CPassReader::BlockStarts(range)) {
        // The last block is cut at the end of the range, so it may be shorter than the others.
        const int ce = std::min(cs + CPassReader::kBlockMs, range.endMs);
        // An unreadable EEG block ends the run, whereas an unreadable chin block further down is
        // merely skipped.
        if (!reader.ReadFiltered(code, filter, cs, ce, block, restorer.get())) {
            error = "a block of channel " + std::to_string(code) + " could not be read";
            return 0;
        }
        SignalPrep::ScaleStoredSteps(channel.stepValue, block);
        const int piece = rate * 30;
        // Both divisions round down. A block of 100000 samples at 250 Hz is 400 s, which gives 13
        // pieces of 7500 samples and leaves the last 10 s unfed.
        const int pieces = static_cast<int>(block.size()) / rate / 30;
        for (int p = 0; p < pieces; ++p) {
            if (!library->Feed(block.data() + static_cast<std::size_t>(p) * piece, piece)) {
                error = refusal;
                return 0;
            }
            ++fed;
        }
        // The same pieces of the chin, as long as it delivers them all.
        if (chinRate > 0 && reader.ReadFiltered(chin, chinFilter, cs, ce, chinBlock) &&
            static_cast<int>(chinBlock.size()) / chinRate / 30 >= pieces) {
            // The piece count is the EEG's, even if the chin block holds more. Offsets use the
            // chin's own rate: at 500 Hz a piece has 15000 samples, against 7500 for an EEG at 250
            // Hz.
            for (int p = 0; p < pieces; ++p) {
                library->FeedChin(chinBlock.data() + static_cast<std::size_t>(p) * chinRate * 30,
                                  chinRate * 30);
            }
        }
    }
    // The library takes whole 30-s pieces: "0 found" would hide that nothing was analysed.
    if (fed == 0) {
        error = "the recording is too short to analyse: the analysed range holds " +
                std::to_string(std::max(0, range.endMs - range.startMs) / 1000) + " s of channel " +
                std::to_string(code) + ", the " + RowName(kind) + " detector needs one 30-s piece";
        return 0;
    }
    // Event offsets count from the start of the analysed range, which is handed over to turn them
    // into device time.
    found = library->Events(range.startMs);
    chinRise = library->ChinRises();
    return 1;
}

// Returns 0 only when Detect fails, and the report is then left as it was.
int CWaveFamily::Run(WaveKind kind, EvalContext& context, const std::vector<int>& hypnogram,
                     std::uint32_t eeg, FamilyReport& report, std::string& error) {
    std::vector<Interval> detected;
    std::vector<int> chinRise;
    if (!Detect(kind, context.source, context.tables, eeg, context.options.notchHz, detected, chinRise,
                error)) {
        return 0;
    }
    CPassReader reader(context.source);
    const AnalysedRange range = reader.DefaultRange();
    // The hypnogram runs on the truth's clock: with a shift of 2000, device time 10000 looks up
    // the stage at 12000.
    auto stageAt = [&](std::int64_t deviceMs) {
        return CEegNight::StageAt(hypnogram, deviceMs + context.truthShiftMs);
    };
    auto asleep = [&](std::int64_t deviceMs) { return stageAt(deviceMs) != TruthStage::kWake; };
    std::vector<Interval> found;
    // The index is needed because chinRise follows the unfiltered list; counting only the kept
    // events would pair rises with the wrong arousals.
    for (std::size_t i = 0; i < detected.size(); ++i) {
        const Interval& e = detected[i];
        if (!asleep(e.startMs)) {
            continue;
        }
        // The K-complex pass keeps none in an epoch scored R.
        if (kind == WaveKind::KComplex && stageAt(e.startMs) == TruthStage::kRem) {
            continue;
        }
        if (kind == WaveKind::Arousal) {
            const ArousalEvent event{0, 0, 0, i < chinRise.size() ? chinRise[i] : -1};
            const bool rem = stageAt(e.startMs) == TruthStage::kRem;
            // Besides the event's own start, which was tested above, the stage 10 s earlier
            // counts: an arousal at 95000 is also looked up at 85000. Of the event passed in, just
            // the chin rise is filled.
            if (!Arousal::KeptByStages(event, asleep(e.startMs - 10000), rem)) {
                continue;
            }
        }
        found.push_back(e);
    }
    const int type = kind == WaveKind::Arousal ? kArousalType : kWaveType;
    // Subtype 1 stands for K-complexes and for arousals alike; the type keeps the two apart.
    const int subtype = kind == WaveKind::Spindle ? 2 : 1;
    std::vector<Interval> truth;
    for (const TruthEvent& e : context.truth.OfType(type)) {
        // A planted event must lie wholly inside the analysed range and start in sleep. Otherwise
        // events the detector was not shown, or whose detections were dropped above, would count
        // as missed.
        if (e.subtype == subtype && e.startMs >= range.startMs && e.EndMs() <= range.endMs &&
            asleep(e.startMs)) {
            // A spindle's bounds are where its train crosses half its peak,
            // inside the span the generator plants its sin² train over.
            const std::int64_t inset = kind == WaveKind::Spindle
                                           ? std::llround(SynthNight::CBrainSource::kSpindleHalfPeakShare *
                                                          static_cast<double>(e.durationMs))
                                           : 0;
            // The inset comes off both ends: with 250 ms, a spindle planted from 5000 to 6000 is
            // compared as 5250 to 5750. For the other kinds it is 0.
            truth.push_back({e.startMs + inset, e.EndMs() - inset, 0});
        }
    }
    report.rows.push_back(CEventMatcher::Compare(RowName(kind), truth, found,
                                                 context.options.list ? &report.listing : nullptr));
    // Taken after the row is added, since growing the vector may move its elements.
    const RowStats& row = report.rows.back();
    // Both means are optional; if either is absent, the note and the two figures are left out
    // together.
    if (kind == WaveKind::Spindle && row.meanOnsetMs && row.meanEndMs) {
        // Spindle duration is a reported figure: overlap matching hides bounds that spread.
        char line[96];
        std::snprintf(line, sizeof line, "spindle bounds: mean onset error %.1f ms, mean end error %.1f ms",
                      *row.meanOnsetMs, *row.meanEndMs);
        report.notes.push_back(line);
        report.figures["spindle_onset_mean_ms"] = *row.meanOnsetMs;
        report.figures["spindle_end_mean_ms"] = *row.meanEndMs;
    }
    return 1;
}

} // namespace QEL::Tools::DetectEval
