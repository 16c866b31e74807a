#pragma once
// detect-eval stage: StageScoring fed as the staging pass feeds it (the EEG
// channel and EOG 2306 and 2562 through their filter chains, epochs of 30 s
// at each channel's own rate from the analysed start, one-hour chunks with
// a short last epoch),
// each fed epoch compared with the truth epoch that holds its midpoint. Rows
// W, N1, N2, N3, R (truth, predicted, correct, recall, precision, F1), the
// 5 x 5 confusion matrix and "accuracy A kappa K" (Cohen's kappa).

#include "detection/stagescoring/StageTraining.h"
#include "tools/src/detect-eval/CEegNight.h"
#include "tools/src/detect-eval/CReportTable.h"
#include "tools/src/detect-eval/EvalContext.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::Tools::DetectEval {

struct StageFeedOptions {
    std::uint32_t eeg = EegCodes::kC4M1;
    // Feed no EOG (the EEG-only model stages the night).
    bool noEog = false;
    int notchHz = 50;
    // Also keep every epoch's features (the trainer).
    bool keepFeatures = false;
    // The hypnogram's time of device time 0, ms (EvalContext::truthShiftMs).
    std::int64_t truthShiftMs = 0;
};

struct StageFeed {
    // Per fed epoch: the library's code, the truth's class (0 W, 1 N1, 2 N2, 3 N3, 4 R).
    std::vector<int> codes;
    std::vector<int> truth;
    std::vector<StageScoring::EpochFeatures> features;
    // Each fed epoch's start (recording time) and length, ms.
    std::vector<std::int64_t> startMs;
    std::vector<std::int64_t> lengthMs;
    // The EEG's rate, and whether the EOG took part.
    int eegRate = 0;
    bool withEog = false;
};

class CStageFamily {
public:
    static int Feed(CNightSource& source, const CAnalysisTables& tables, const std::vector<int>& hypnogram,
                    const StageFeedOptions& options, StageFeed& feed, std::string& error);
    // Rows, confusion matrix, accuracy and kappa; figures "accuracy", "kappa",
    // "f1_W" ... "f1_R". Without truth the rows count the epochs called each
    // stage. With `list`, every wrong epoch as "missed TRUTH START LENGTH"
    // and "false CALLED START LENGTH".
    static void Report(const StageFeed& feed, FamilyReport& report, bool list = false);
    // epoch,truth,predicted,f0,... (the features of StageTraining.h), one
    // line per fed epoch; the feed must have kept its features.
    static int WriteFeatures(const StageFeed& feed, const std::filesystem::path& file, std::string& error);
    // epoch,truth,predicted (class indexes), one line per fed epoch.
    static int WriteEpochs(const StageFeed& feed, const std::filesystem::path& file, std::string& error);

    // `hypnogram`: the truth stage numbers per epoch from the recording start; may be empty.
    static int Run(EvalContext& context, const std::vector<int>& hypnogram, const StageFeedOptions& options,
                   const std::string& epochsCsv, const std::string& featuresCsv, FamilyReport& report,
                   std::string& error);

    // The class of a library code or of a truth stage number; -1 for none.
    static int ClassOfCode(int code);
    static int ClassOfStage(int stage);
};

} // namespace QEL::Tools::DetectEval
