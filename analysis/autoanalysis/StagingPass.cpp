/*
 * Turns the selected EEG channel and up to two EOG channels into rows of SleepStageLogTable. The
 * pass checks the library and the channels, then walks the range block by block, cuts the filtered
 * samples into 30-second epochs and feeds them to one scorer object. fedEpochs remembers which
 * epochs were fed, so that the scorer's codes, fetched once at the end, can be laid back on their
 * frames. Stages are written only after all codes are there, so an earlier return leaves the
 * stored ones as they were.
 */
#include "analysis/autoanalysis/StagingPass.h"

#include "analysis/autoanalysis/AutoPasses.h"
#include "analysis/autoanalysis/EegPassSupport.h"

#include "buffer/CKXBuffer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace QEL::VY7::Analysis::Auto {

namespace {

constexpr int kDefaultRate = 250;
constexpr int kEpochSeconds = 30;

// One input of the scorer. The filter lives as long as the pass, while samples and present are set
// anew for each block.
struct StageChannel {
    int code = 0;
    int rate = kDefaultRate;
    PassFilter filter;
    std::vector<std::uint16_t> samples;
    bool present = false;
};

int RateOr250(const PassContext& context, int channel) {
    const int rate = EegPass::StoredRate(context, channel);
    return rate > 0 ? rate : kDefaultRate;
}

// The stage given to an epoch that is mostly lost time: unscored ("?").
constexpr int kUnscoredStage = 1;

// Stages of this run over the unconfirmed epochs, in one transaction:
// {frame, stage} in frame order.
int WriteStages(CStudyDatabase& db, const std::vector<std::pair<int, int>>& stages) {
    // Each step runs only while ok is 1, so the delete and the inserts are committed together or
    // rolled back together.
    int ok = db.BeginTransaction();
    if (ok == 1)
        ok = db.ExecuteSql("DELETE FROM SleepStageLogTable WHERE SleepLog_ConfirmedFlag = 0");
    // The confirmed epochs, read once: a query per epoch would cost with the square of the night.
    std::vector<std::string> confirmedFrames;
    if (ok == 1)
        ok = db.SelectIntColumnAsStrings(
            "SELECT SleepLog_FrameIndex FROM SleepStageLogTable WHERE SleepLog_ConfirmedFlag = 1", {},
            confirmedFrames);
    std::unordered_set<int> confirmed;
    for (const std::string& frame : confirmedFrames)
        confirmed.insert(std::atoi(frame.c_str()));
    for (const auto& [frame, stage] : stages) {
        if (ok != 1)
            break;
        // The confirmed row was not deleted above, so an insert here would give the frame a second
        // row.
        if (confirmed.count(frame) != 0)
            continue;
        ok = db.ExecuteSql("INSERT INTO SleepStageLogTable (SleepLog_ConfirmedFlag, SleepLog_FrameIndex, "
                           "SleepLog_SleepStage, SleepLog_MarkerType) VALUES (0, ?, ?, 0)",
                           {frame, stage});
    }
    if (ok == 1)
        return db.CommitTransaction();
    db.RollbackTransaction();
    return 0;
}

} // namespace

// The stored numbers differ from the library's. Starting from stage 1, the codes 0, 9, 6 give 2,
// 2, 4, because the unknown 9 repeats the stage before it.
int StageOfCode(int code, int previous) {
    switch (code) {
        case StageWake:
            return 2;
        case StageN1:
            return 6;
        case StageN2:
            return 7;
        case StageN3:
            return 8;
        case StageRem:
            return 4;
        default:
            return previous;
    }
}

PassOutcome SleepStageAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                   CStudyDatabase& db, const PassContext& context) {
    const StageScoringApi& api = context.detectors.eeg.stage;
    if (!EegPass::Bound(api, "Sleep staging") || api.SetSampleRate == nullptr)
        return CannotAnalyse(context, AutoPass::SleepStage);
    AnalysisDbScope scope(db, context);
    // Stays empty when the database did not open, which the next test then treats like a missing
    // selection.
    std::vector<std::string> selected;
    if (scope.IsOpen())
        db.SelectIntColumnAsStrings(
            "SELECT WaveNameNumber FROM SleepStageToWaveNumber WHERE EventTypeNumber = 2 "
            "AND CurrentMainWaveFlag = 1",
            {}, selected);
    // Exactly one main EEG channel must be selected. The size test comes first because front() on
    // an empty vector is undefined.
    if (selected.size() != 1 ||
        recording.HasChannel(static_cast<std::uint32_t>(std::atoi(selected.front().c_str()))) != 1) {
        EegPass::ShowError(context, "ANALYSIS_NO_EEG_DATA_CAN_NOT_ANALYSE_SLEEPSTAGE");
        return PassOutcome::NotRun;
    }
    std::array<StageChannel, 3> channels;
    channels[0].code = std::atoi(selected.front().c_str());
    channels[1].code = kEog1Channel;
    channels[2].code = kEog2Channel;
    int lead = 0;
    for (StageChannel& c : channels) {
        c.rate = RateOr250(context, c.code);
        PreparePassFilter(context, c.code, c.rate, c.filter);
        if (!c.filter.plan.usable)
            return CannotAnalyse(context, AutoPass::SleepStage); // the read-ahead text is logged
        lead = std::max(lead, c.filter.plan.leadMs);
    }
    // One pre-roll for all three; each channel skips by its own delay, so
    // the first sample out of every chain belongs to the block's start.
    for (StageChannel& c : channels)
        c.filter.plan.leadMs = lead;
    const int eegRate = channels[0].rate;
    const int eogRate = channels[1].rate;
    // SetSampleRate takes a single EOG rate, that of channel 2306. The channel is actually dropped
    // by the comparable test in the block loop.
    if (channels[2].rate != eogRate)
        QEL_LOG_WARN("Sleep staging: channel 2562 runs at %d Hz, channel 2306 at %d Hz; 2562 is left out",
                     channels[2].rate, eogRate);

    // A range of 3,600,000 ms gives 3600 s and so 120 epochs; a reversed range is passed on as 0.
    const int epochs = ((range.end - range.start) / 1000) / kEpochSeconds;
    // The owner holds DestroyObject beside the object, so the many early returns below need no
    // cleanup of their own.
    EegPass::Owner<StageScorer> scorer(api.CreateObject(), api.DestroyObject);
    if (!scorer || api.SetSampleRate(scorer.get(), eegRate, eogRate, std::max(0, epochs)) != 1) {
        QEL_LOG_ERROR("Sleep staging: no staging object (EEG %d Hz, EOG %d Hz); the earlier stages stay",
                      eegRate, eogRate);
        return CannotAnalyse(context, AutoPass::SleepStage);
    }
    // Samples per epoch at each rate: 7500 at 250 Hz, 3000 at 100 Hz.
    const int epochLength = kEpochSeconds * eegRate;
    const int eogEpochLength = kEpochSeconds * eogRate;
    // A position in milliseconds, to which the epoch starts below are added; firstFrame is the
    // frame number of the same moment.
    const int firstSample = FirstSampleAt(recording, range.start);
    const int firstFrame = FrameIndexOf(StoredStartTime(firstSample, 0));
    // Every epoch of the range in order: true when it was fed, false when it
    // is mostly lost time, which holds no sleep to stage and is not fed (its
    // filler would weigh in the night's normalisation too).
    std::vector<bool> fedEpochs;
    int fed = 0;
    for (const AnalysedRange& block : RawBlocks(range)) {
        // A block in a hole of the time index holds no epoch to stage.
        if (StoredSeconds(recording, block.start, block.end) == 0) {
            // Rounded up, so a hole of 70,000 ms counts as 3 epochs. These entries keep the index
            // in fedEpochs, and with it the frame number, moving on across the hole.
            fedEpochs.insert(fedEpochs.end(),
                             (block.end - block.start + kEpochSeconds * 1000 - 1) / (kEpochSeconds * 1000),
                             false);
            continue;
        }
        for (StageChannel& c : channels) {
            // An EOG channel the recording lacks, or at another rate than the first, is left out.
            const bool comparable =
                &c == &channels[0] ||
                (c.rate == eogRate && recording.HasChannel(static_cast<std::uint32_t>(c.code)) == 1);
            // Tells a failed read from a block that merely yields no samples.
            bool unread = false;
            c.present = comparable && ReadFilteredBlock(recording, c.code, c.rate, c.filter, block.start,
                                                        range.end, c.samples, &unread);
            // A failed read of an EOG channel ends the pass too, whereas an EOG channel that is
            // only absent lets the staging go on without it.
            if (comparable && unread) {
                QEL_LOG_ERROR("Sleep staging: channel %d cannot be read at %d ms; the earlier stages stay",
                              c.code, block.start);
                return CannotRead(context, AutoPass::SleepStage, c.code);
            }
        }
        if (!channels[0].present)
            continue; // too short to filter: nothing to stage
        // The usable length in EEG samples: what every delivering channel covers.
        long long usable = static_cast<long long>(channels[0].samples.size());
        const bool eog = channels[1].present || channels[2].present;
        // EOG lengths are converted to EEG samples before comparing. With EEG at 250 Hz and
        // 225,000 samples, and EOG at 100 Hz and 89,000 samples, the EOG covers 222,500 EEG
        // samples and sets the limit.
        for (int i = 1; i < 3; ++i)
            if (channels[i].present)
                usable =
                    std::min(usable, static_cast<long long>(channels[i].samples.size()) * eegRate / eogRate);
        // Rounded up so that the tail becomes a short last epoch: 222,500 samples make 30 epochs
        // of 7500, the last holding 5000. No usable samples give no epoch.
        const long long inBlock = (usable + epochLength - 1) / epochLength;
        for (long long k = 0; k < inBlock; ++k) {
            StageEpochInput input{};
            input.eegCount = static_cast<int32_t>(k == inBlock - 1 ? usable - epochLength * k : epochLength);
            // The start follows from the entries pushed so far, so each turn of this loop must
            // push exactly one.
            const long long epochStart =
                firstSample + kEpochSeconds * 1000LL * static_cast<long long>(fedEpochs.size());
            const long long epochMs = 1000LL * input.eegCount / eegRate;
            // Measured against the epoch's own length: with 30,000 ms, a loss of 15,000 is still
            // fed and 15,001 is not.
            if (context.lost.Within(epochStart, epochStart + epochMs) * 2 > epochMs) {
                fedEpochs.push_back(false);
                continue;
            }
            input.eogCount =
                eog ? static_cast<int32_t>(static_cast<long long>(input.eegCount) * eogRate / eegRate) : 0;
            // Each pointer steps by its own channel's epoch length, so all three begin at the same
            // second. They point into buffers that the next block's read refills.
            input.eeg = channels[0].samples.data() + epochLength * k;
            input.eog1 = channels[1].present ? channels[1].samples.data() + eogEpochLength * k : nullptr;
            input.eog2 = channels[2].present ? channels[2].samples.data() + eogEpochLength * k : nullptr;
            // Epochs go in time order, and the codes are later matched to them by that order
            // alone.
            if (api.GoAnalyze(scorer.get(), input) != 1) {
                QEL_LOG_ERROR("Sleep staging: the staging object refused epoch %d; the earlier stages stay",
                              static_cast<int>(fedEpochs.size()) + 1);
                return CannotAnalyse(context, AutoPass::SleepStage);
            }
            fedEpochs.push_back(true);
            ++fed;
        }
    }
    int count = 0;
    // When every epoch was lost time the scorer is not asked; count stays 0 and the epochs are
    // still written as unscored.
    const int* codes = fed > 0 ? api.GetResult(scorer.get(), &count) : nullptr;
    if (fed > 0 && (codes == nullptr || count <= 0)) {
        QEL_LOG_ERROR("Sleep staging: no stages for %d epochs fed; the earlier stages stay", fed);
        return CannotAnalyse(context, AutoPass::SleepStage);
    }
    // Must come before WriteStages, whose delete would clear the unconfirmed stages with nothing
    // to replace them.
    if (fedEpochs.empty()) {
        QEL_LOG_ERROR("Sleep staging: no epoch in the range; the earlier stages stay");
        return CannotAnalyse(context, AutoPass::SleepStage);
    }
    std::vector<std::pair<int, int>> stages;
    int stage = kUnscoredStage;
    int next = 0;
    // Lays the codes over the fed epochs only. With firstFrame 10, epochs fed, lost, fed and codes
    // 0, 9, the pairs are (10, 2), (11, 1), (12, 2): a lost epoch uses up no code and does not
    // change the stage that an unknown code repeats.
    for (std::size_t i = 0; i < fedEpochs.size(); ++i) {
        const int frame = firstFrame + static_cast<int>(i);
        if (!fedEpochs[i]) {
            stages.emplace_back(frame, kUnscoredStage);
            continue;
        }
        // Fed epochs beyond the last code get no pair, while lost ones after them are still listed
        // as unscored.
        if (next >= count)
            continue;
        stage = StageOfCode(codes[next++], stage);
        stages.emplace_back(frame, stage);
    }
    if (WriteStages(db, stages) != 1) {
        QEL_LOG_ERROR("Sleep staging: the stages could not be stored; the earlier stages stay");
        return NotStored(context, AutoPass::SleepStage);
    }
    return PassOutcome::Done;
}

} // namespace QEL::VY7::Analysis::Auto
