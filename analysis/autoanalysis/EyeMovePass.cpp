#include "analysis/autoanalysis/EyeMovePass.h"

#include "analysis/autoanalysis/AutoPasses.h"
#include "analysis/autoanalysis/EegPassSupport.h"
#include "analysis/autoanalysis/StagingPass.h"

#include "buffer/CKXBuffer.h"
#include "detection/analysiscore/CLevelRemover.h"
#include "signalprep/CDcRestorer.h"

#include <algorithm>
#include <climits>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace QEL::VY7::Analysis::Auto {

namespace {

constexpr int kEyeMoveType = 11;
constexpr int kPiece = 7500;
constexpr int kPieceMs = 30000;
constexpr int kTaps = 101;
// The detector counts its times at 250 samples per second, whatever rate it
// is told; its filter chain is prepared for the same rate.
constexpr int kDetectorRate = 250;

// The detector's amplitude thresholds count steps of the recorder family's
// EEG and EOG converter, 0.0447 uV each (a 1000-step peak is 45 uV).
constexpr double kDetectorMicrovoltsPerStep = 0.0447;

// What one stored step of a channel is in detector steps.
double DetectorStepsPerStored(const PassContext& context, int channel) {
    return MicrovoltsPerStep(context, channel) / kDetectorMicrovoltsPerStep;
}

// The library measures its peaks from zero: the EOG goes to it with its slow
// level (the electrodes' offset and drift) taken off, the centred mean of two
// boxcars of this long, which keeps slow eye movements (within 2 % from
// 0.1 Hz up).
constexpr int kLevelBoxSamples = 20 * kDetectorRate;

// Level-free stored steps brought to the detector's steps around the stored zero.
void ToDetectorSteps(const double* values, double gain, std::vector<std::uint16_t>& out) {
    out.resize(kPiece);
    for (int i = 0; i < kPiece; ++i)
        out[static_cast<std::size_t>(i)] =
            static_cast<std::uint16_t>(std::clamp(std::nearbyint(32768.0 + values[i] * gain), 0.0, 65535.0));
}

// Both EOG channels of one part, their level taken off across its blocks,
// fed in step in whole pieces as they come.
class LevelledEog {
public:
    explicit LevelledEog(const std::array<double, 2>& gains) : m_gains(gains) {}
    void Add(const std::vector<std::uint16_t>& eog1, const std::vector<std::uint16_t>& eog2) {
        const int n = static_cast<int>(std::min(eog1.size(), eog2.size()));
        m_levels[0].Process(eog1.data(), n, m_values[0]);
        m_levels[1].Process(eog2.data(), n, m_values[1]);
    }
    // The part's end: its last samples come out too (a rest shorter than a piece is not fed).
    void Finish() {
        for (std::size_t c = 0; c < 2; ++c)
            m_levels[c].Flush(m_values[c]);
    }
    // False when the detector refused a piece.
    bool Feed(const EogDetectApi& api, EogDetector* detector) {
        const std::size_t pieces = m_values[0].size() / kPiece;
        std::size_t fed = 0;
        bool taken = true;
        for (; fed < pieces && taken; ++fed) {
            for (std::size_t c = 0; c < 2; ++c)
                ToDetectorSteps(m_values[c].data() + fed * kPiece, m_gains[c], m_pieces[c]);
            taken = api.GoAnalyze(detector, m_pieces[0].data(), m_pieces[1].data(), kPiece) == 1;
        }
        for (std::vector<double>& values : m_values)
            values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(fed * kPiece));
        return taken;
    }

private:
    std::array<double, 2> m_gains;
    std::array<AnalysisCore::CLevelRemover, 2> m_levels{AnalysisCore::CLevelRemover(kLevelBoxSamples),
                                                        AnalysisCore::CLevelRemover(kLevelBoxSamples)};
    std::array<std::vector<double>, 2> m_values;
    std::array<std::vector<std::uint16_t>, 2> m_pieces;
};

// The rate a channel's samples are stored at: the recording's own, else its row's.
int StoredSampleRate(Buffer::CKXBuffer& recording, const PassContext& context, int channel) {
    const int stored = recording.GetChannelDataBytesPerSecond(static_cast<std::uint32_t>(channel)) / 2;
    return stored > 0 ? stored : EegPass::StoredRate(context, channel);
}

// [start + k * step, start + k * step + part), the last part to the range's end.
std::vector<AnalysedRange> NightParts(const AnalysedRange& range, const EyeMoveParts& parts, int& overlap) {
    const long long part = std::max(1, parts.partMs / kPieceMs) * static_cast<long long>(kPieceMs);
    overlap =
        static_cast<int>(std::clamp<long long>(parts.overlapMs / kPieceMs * kPieceMs, 0, part - kPieceMs));
    std::vector<AnalysedRange> out;
    for (long long s = range.start;; s += part - overlap) {
        const long long e = std::min<long long>(s + part, range.end);
        out.push_back({static_cast<int>(s), static_cast<int>(e)});
        if (e >= range.end)
            return out;
    }
}

} // namespace

PassOutcome EyeMoveAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording, CStudyDatabase& db,
                                const PassContext& context, const EyeMoveParts& parts) {
    const EogDetectApi& api = context.detectors.eeg.eog;
    if (!EegPass::Bound(api, "Eye movements") || api.SetThresh == nullptr ||
        context.detectors.eeg.DesignFir == nullptr)
        return CannotAnalyse(context, AutoPass::EyeMove);
    AnalysisDbScope scope(db, context);
    if (!scope.IsOpen())
        return CannotAnalyse(context, AutoPass::EyeMove);
    if (recording.HasChannel(kEog1Channel) != 1 || recording.HasChannel(kEog2Channel) != 1) {
        EegPass::ShowError(context, "ANALYSIS_NO_EOG_DATA_CAN_NOT_ANALYSE_SLEEPSTAGE");
        return PassOutcome::NotRun;
    }
    // Each channel from its own stored rate to the detector's, then filtered there.
    const std::array<int, 2> codes{kEog1Channel, kEog2Channel};
    std::array<int, 2> rates{};
    std::array<double, 2> gains{};
    std::array<PassFilter, 2> filters;
    // A recording's DC removal takes most of a slow eye movement away: the
    // EOG is read as the recorder sent it.
    std::array<std::unique_ptr<SignalPrep::CDcRestorer>, 2> restorers;
    for (std::size_t c = 0; c < 2; ++c) {
        rates[c] = StoredSampleRate(recording, context, codes[c]);
        gains[c] = DetectorStepsPerStored(context, codes[c]);
        PreparePassFilter(context, codes[c], kDetectorRate, filters[c]);
        restorers[c] = DcRestorer(recording, codes[c]);
    }
    if (!filters[0].plan.usable || !filters[1].plan.usable)
        return CannotAnalyse(context, AutoPass::EyeMove); // the read-ahead text is logged

    // Read by the detector until the last piece: it lives as long as the detectors.
    std::array<double, 255> coefficients{};
    if (context.detectors.eeg.DesignFir(0.004, 0.28, kTaps, coefficients.data(), 0) != 1) {
        QEL_LOG_ERROR("Eye movements: no band-pass; the earlier eye movements stay");
        return CannotAnalyse(context, AutoPass::EyeMove);
    }
    int overlap = 0;
    const std::vector<AnalysedRange> nightParts = NightParts(range, parts, overlap);
    std::array<std::vector<DetectedEvent>, 2> onChannel;
    // Device ms of the end of the last event kept on each channel: a later
    // part's copy of an event merged across the seam is left out.
    std::array<long long, 2> keptUntil{LLONG_MIN, LLONG_MIN};
    // Device ms where a part's events end and the next part's begin: the
    // middle of their overlap.
    long long seam = LLONG_MIN;
    std::vector<std::uint16_t> eog1;
    std::vector<std::uint16_t> eog2;
    bool refused = false;
    for (std::size_t p = 0; p < nightParts.size() && !refused; ++p) {
        const AnalysedRange& part = nightParts[p];
        EegPass::Owner<EogDetector> detector(api.CreateObject(), api.DestroyObject);
        if (!detector || api.SetThresh(detector.get(), kDetectorRate, coefficients.data(), kTaps) != 1) {
            if (p == 0) {
                QEL_LOG_ERROR("Eye movements: no detector; the earlier eye movements stay");
                return CannotAnalyse(context, AutoPass::EyeMove);
            }
            QEL_LOG_ERROR("Eye movements: no detector for the EOG after %d ms; nothing after it is analysed",
                          part.start);
            refused = true;
            break;
        }
        const std::array<long long, 2> earlierUntil = keptUntil;
        const long long earlierSeam = seam;
        LevelledEog levelled(gains);
        for (const AnalysedRange& b : RecordedBlocks(part, context.lost)) {
            bool unread1 = false;
            bool unread2 = false;
            const bool read1 = ReadRecordedBlock(recording, kEog1Channel, kDetectorRate, filters[0], b,
                                                 context.lost, eog1, &unread1, rates[0], restorers[0].get());
            const bool read2 = ReadRecordedBlock(recording, kEog2Channel, kDetectorRate, filters[1], b,
                                                 context.lost, eog2, &unread2, rates[1], restorers[1].get());
            if (unread1 || unread2) {
                const int unread = unread1 ? kEog1Channel : kEog2Channel;
                QEL_LOG_ERROR(
                    "Eye movements: channel %d cannot be read at %d ms; the earlier eye movements stay",
                    unread, b.start);
                return CannotRead(context, AutoPass::EyeMove, unread);
            }
            if (!read1 || !read2)
                continue; // too short to filter: nothing to feed
            levelled.Add(eog1, eog2);
            refused = !levelled.Feed(api, detector.get());
            if (refused) {
                // What was fed before stays analysed and is stored.
                QEL_LOG_ERROR("Eye movements: the detector refused the EOG after %d ms; nothing after it is "
                              "analysed",
                              b.start);
                break;
            }
        }
        if (!refused) {
            levelled.Finish();
            refused = !levelled.Feed(api, detector.get());
            if (refused)
                QEL_LOG_ERROR("Eye movements: the detector refused the EOG at the end of the part from %d ms",
                              part.start);
        }
        // The library writes from the index it is given on: 0 for the whole list.
        int count = 0;
        const EogEvent* found = api.GetResult(detector.get(), &count);
        const RecordedClock clock{context.lost, FirstSampleAt(recording, part.start)};
        seam = p + 1 < nightParts.size() && !refused
                   ? static_cast<long long>(nightParts[p + 1].start) + overlap / 2
                   : LLONG_MAX;
        for (int i = 0; found != nullptr && i < count; ++i) {
            const std::size_t c = found[i].channel == 1 ? 0 : 1;
            const DetectedEvent e = clock.Event(found[i].start, found[i].duration, found[i].subtype);
            const long long at = DeviceTimeOf(e.startTime);
            if (at < earlierSeam || at >= seam || at < earlierUntil[c])
                continue;
            keptUntil[c] = std::max(keptUntil[c], at + e.duration);
            onChannel[c].push_back(e);
        }
    }
    // Both channels in one transaction, each event checked against the
    // confirmed ones of its own channel: the pass's events are stored whole or not at all.
    std::vector<DetectedEvent> events;
    for (std::size_t c = 0; c < 2; ++c)
        for (DetectedEvent e : onChannel[c]) {
            e.channel = codes[c];
            events.push_back(std::move(e));
        }
    if (ReplaceAutoEvents(
            db, context.Recorded(0), kEyeMoveType, kEog1Channel, true, events, [](CStudyDatabase& d) {
                return d.ExecuteSql("DELETE FROM EventsLogTable WHERE EventsLog_EventTypeNum = 11 "
                                    "AND EventsLog_ConfirmedFlag = 0");
            }) != 1) {
        QEL_LOG_ERROR("Eye movements: the events could not be stored");
        return NotStored(context, AutoPass::EyeMove);
    }
    // What was fed before a refusal is stored, and the pass is still no success.
    return refused ? CannotAnalyse(context, AutoPass::EyeMove) : PassOutcome::Done;
}

} // namespace QEL::VY7::Analysis::Auto
