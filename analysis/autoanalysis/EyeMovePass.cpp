#include "analysis/autoanalysis/EyeMovePass.h"

#include "analysis/autoanalysis/AutoPasses.h"
#include "analysis/autoanalysis/EegPassSupport.h"
#include "analysis/autoanalysis/StagingPass.h"

#include "buffer/CKXBuffer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace QEL::VY7::Analysis::Auto {

namespace {

constexpr int kEyeMoveType = 11;
constexpr int kPiece = 7500;
constexpr int kTaps = 101;

} // namespace

void EyeMoveAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording, CStudyDatabase& db,
                         const PassContext& context) {
    const EogDetectApi& api = context.detectors.eeg.eog;
    if (!EegPass::Bound(api, "Eye movements") || api.SetThresh == nullptr ||
        context.detectors.eeg.DesignFir == nullptr)
        return;
    AnalysisDbScope scope(db, context);
    if (!scope.IsOpen())
        return;
    // Both channels at the first one's rate.
    const int stored = EegPass::StoredRate(context, kEog1Channel);
    const int rate = stored > 0 ? stored : 250;
    std::array<PassFilter, 2> filters;
    PreparePassFilter(context, kEog1Channel, rate, filters[0]);
    PreparePassFilter(context, kEog2Channel, rate, filters[1]);
    if (!filters[0].plan.usable || !filters[1].plan.usable)
        return; // the read-ahead text is logged

    EegPass::Owner<EogDetector> detector(api.CreateObject(), api.DestroyObject);
    // Read by the detector until the last piece: it lives as long as the detector.
    std::array<double, 255> coefficients{};
    if (!detector || context.detectors.eeg.DesignFir(0.004, 0.28, kTaps, coefficients.data(), 0) != 1 ||
        api.SetThresh(detector.get(), rate, coefficients.data(), kTaps) != 1) {
        QEL_LOG_ERROR("Eye movements: no detector (rate %d); the earlier eye movements stay", rate);
        return;
    }
    std::vector<std::uint16_t> eog1;
    std::vector<std::uint16_t> eog2;
    for (const AnalysedRange& b : RawBlocks(range)) {
        bool unread1 = false;
        bool unread2 = false;
        const bool read1 =
            ReadFilteredBlock(recording, kEog1Channel, rate, filters[0], b.start, range.end, eog1, &unread1);
        const bool read2 =
            ReadFilteredBlock(recording, kEog2Channel, rate, filters[1], b.start, range.end, eog2, &unread2);
        // A channel that gives no samples is one message, samples that give
        // no filtered EOG another.
        if (unread1 || unread2) {
            EegPass::ShowError(context, "ANALYSIS_ANALYSE_EYE_MOVEMENT_TIP");
            return;
        }
        if (!read1 || !read2) {
            EegPass::ShowError(context, "ANALYSIS_NO_EOG_DATA_CAN_NOT_ANALYSE_SLEEPSTAGE");
            return;
        }
        const std::size_t pieces = std::min(eog1.size(), eog2.size()) / kPiece;
        for (std::size_t k = 0; k < pieces; ++k)
            if (api.GoAnalyze(detector.get(), eog1.data() + k * kPiece, eog2.data() + k * kPiece, kPiece) !=
                1) {
                QEL_LOG_ERROR("Eye movements: the detector refused a piece; the earlier eye movements stay");
                return;
            }
    }
    // The library writes from the index it is given on: 0 for the whole list.
    int count = 0;
    const EogEvent* found = api.GetResult(detector.get(), &count);
    const int first = FirstSampleAt(recording, range.start);
    std::vector<DetectedEvent> onEog1;
    std::vector<DetectedEvent> onEog2;
    for (int i = 0; found != nullptr && i < count; ++i) {
        const DetectedEvent e{
            StoredStartTime(first, found[i].start), found[i].duration, found[i].subtype, {}};
        (found[i].channel == 1 ? onEog1 : onEog2).push_back(e);
    }
    const auto deleteOld = [](CStudyDatabase& d) {
        return d.ExecuteSql("DELETE FROM EventsLogTable WHERE EventsLog_EventTypeNum = 11 AND "
                            "EventsLog_ConfirmedFlag = 0");
    };
    if (ReplaceAutoEvents(db, kEyeMoveType, kEog1Channel, true, onEog1, deleteOld) != 1 ||
        ReplaceAutoEvents(db, kEyeMoveType, kEog2Channel, true, onEog2, nullptr) != 1)
        QEL_LOG_ERROR("Eye movements: the events could not be stored");
}

} // namespace QEL::VY7::Analysis::Auto
