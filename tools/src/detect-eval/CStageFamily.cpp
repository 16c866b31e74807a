/*
 * Stages a night with the scoring library and measures its agreement with a hypnogram. Feed cuts
 * the filtered channels into epochs, hands them to the scorer and fills a StageFeed whose vectors
 * share one index per epoch. Report turns that feed into rows, a confusion matrix, accuracy and
 * kappa, while the two writers dump it as CSV. Run chains these, feeding first, since everything
 * else reads the filled feed. Library codes and truth stage numbers are both mapped to the class
 * indexes 0 to 4 before they are compared.
 */
#include "tools/src/detect-eval/CStageFamily.h"

#include "detection/stagescoring/CStageScorerHandle.h"
#include "tools/src/detect-eval/CPassReader.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace QEL::Tools::DetectEval {

namespace {

// Indexed by the classes that ClassOfCode and ClassOfStage return, so the order must stay the same
// in all three.
constexpr const char* kNames[StageScoring::kClasses] = {"W", "N1", "N2", "N3", "R"};

std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

} // namespace

// The -1 for an unknown code must be tested before the class is used as an index, as Report does.
int CStageFamily::ClassOfCode(int code) {
    switch (code) {
        case StageWake:
            return 0;
        case StageN1:
            return 1;
        case StageN2:
            return 2;
        case StageN3:
            return 3;
        case StageRem:
            return 4;
        default:
            return -1;
    }
}

int CStageFamily::ClassOfStage(int stage) {
    switch (stage) {
        case TruthStage::kWake:
            return 0;
        case TruthStage::kN1:
            return 1;
        case TruthStage::kN2:
            return 2;
        case TruthStage::kN3:
            return 3;
        case TruthStage::kRem:
            return 4;
        default:
            return -1;
    }
}

int CStageFamily::Feed(CNightSource& source, const CAnalysisTables& tables, const std::vector<int>& hypnogram,
                       const StageFeedOptions& options, StageFeed& feed, std::string& error) {
    // Clears what an earlier call left. After a failure the feed can hold some epochs without
    // codes, so it is usable only when 1 is returned.
    feed = {};
    if (!source.Has(options.eeg)) {
        error = "the recording has no channel " + std::to_string(options.eeg);
        return 0;
    }
    // Each channel at its own rate: 30 s of EEG is 7500 samples at 250 Hz,
    // 3000 at the 100 Hz of many EDF recordings. The EOG takes part only when
    // both channels are there at one rate.
    const std::uint32_t codes[3] = {options.eeg, EegCodes::kEog1, EegCodes::kEog2};
    const int eegRate = source.RateOf(options.eeg);
    const int eogRate = source.RateOf(EegCodes::kEog1);
    const bool eog = !options.noEog && eogRate > 0 && source.RateOf(EegCodes::kEog2) == eogRate;
    std::vector<CPassFilter> filters;
    for (std::uint32_t code : codes) {
        // One filter per entry of codes, built even when the EOG stays out, so that filters,
        // codes, out and has share the index c.
        filters.emplace_back(tables.FilterOf(code), code == options.eeg ? eegRate : eogRate, options.notchHz);
    }
    CPassReader reader(source);
    const AnalysedRange range = reader.DefaultRange();
    // Whole epochs only: a range of 95 s gives 3.
    const int epochs = ((range.endMs - range.startMs) / 1000) / 30;
    StageScoring::CStageScorerHandle scorer;
    // Without EOG the EEG rate is passed in its place, here and to ComputeEpochFeatures.
    if (StageScoring_SetSampleRate(scorer.get(), eegRate, eog ? eogRate : eegRate, epochs) != 1) {
        error = "StageScoring refused the rate of " + std::to_string(eegRate) + " Hz";
        return 0;
    }
    const std::size_t eegEpoch = 30 * static_cast<std::size_t>(eegRate);
    const std::size_t eogEpoch = 30 * static_cast<std::size_t>(eog ? eogRate : eegRate);
    std::vector<std::uint16_t> out[3];
    std::int64_t fedMs = 0;
    for (int cs : CPassReader::BlockStarts(range)) {
        const int to = std::min(cs + CPassReader::kBlockMs, range.endMs);
        bool has[3] = {};
        for (int c = 0; c < 3; ++c) {
            // An EOG channel that can't be read is dropped for this chunk alone; a failed EEG read
            // ends the feed.
            has[c] = (c == 0 || eog) &&
                     reader.ReadFiltered(codes[c], filters[static_cast<std::size_t>(c)], cs, to, out[c]);
        }
        if (!has[0]) {
            error = "a chunk of the EEG channel could not be read";
            return 0;
        }
        // The chunk's length in EEG samples, cut to what every EOG channel delivered.
        std::size_t n = out[0].size();
        for (int c = 1; c < 3; ++c) {
            if (has[c]) {
                // Converts EOG samples to EEG samples by the ratio of epoch lengths. With EEG at
                // 250 Hz and EOG at 100 Hz, 6200 EOG samples are worth 6200 * 7500 / 3000 = 15500,
                // so an EEG chunk of 16250 is cut to that and no epoch reads past the EOG buffer.
                n = std::min(n, out[c].size() * eegEpoch / eogEpoch);
            }
        }
        // Rounds up so that a remainder becomes a short epoch: 15500 samples at 7500 each give 3
        // epochs, the last with 500. An empty chunk gives none.
        const int chunkEpochs = static_cast<int>((n + eegEpoch - 1) / eegEpoch);
        for (int k = 0; k < chunkEpochs; ++k) {
            StageEpochInput epoch{};
            epoch.eegCount = static_cast<int>(k + 1 < chunkEpochs ? eegEpoch : n - eegEpoch * k);
            // Scaled from the EEG count, so a short epoch covers the same time in both: 500 EEG
            // samples go with 200 of EOG. A single missing EOG channel is passed as null beside
            // the other's count.
            epoch.eogCount = has[1] || has[2] ? static_cast<int>(epoch.eegCount * eogEpoch / eegEpoch) : 0;
            epoch.eeg = out[0].data() + eegEpoch * k;
            epoch.eog1 = has[1] ? out[1].data() + eogEpoch * k : nullptr;
            epoch.eog2 = has[2] ? out[2].data() + eogEpoch * k : nullptr;
            if (StageScoring_GoAnalyze(scorer.get(), epoch) != 1) {
                error = "StageScoring refused an epoch";
                return 0;
            }
            if (options.keepFeatures) {
                feed.features.push_back(
                    StageScoring::ComputeEpochFeatures(epoch, eegRate, eog ? eogRate : eegRate));
            }
            const std::int64_t epochMs = epoch.eegCount * 1000LL / eegRate;
            feed.startMs.push_back(range.startMs + fedMs);
            feed.lengthMs.push_back(epochMs);
            // The midpoint decides because fed epochs need not line up with the hypnogram's. An
            // epoch from 10000 to 40000 ms is looked up at 25000, plus the truth shift.
            feed.truth.push_back(ClassOfStage(
                CEegNight::StageAt(hypnogram, options.truthShiftMs + range.startMs + fedMs + epochMs / 2)));
            // Advanced by the length really fed, and only after the start and truth of this epoch
            // were taken from the old value.
            fedMs += epochMs;
        }
    }
    feed.eegRate = eegRate;
    feed.withEog = eog;
    int count = 0;
    const int* codesOut = StageScoring_GetResult(scorer.get(), &count);
    // Codes are paired with truth, starts and features by index alone, so a differing count would
    // compare the wrong epochs.
    if (codesOut == nullptr || count != static_cast<int>(feed.truth.size())) {
        error = "StageScoring gave " + std::to_string(count) + " codes for " +
                std::to_string(feed.truth.size()) + " epochs";
        return 0;
    }
    // Copied, as the feed outlives the local scorer.
    feed.codes.assign(codesOut, codesOut + count);
    return 1;
}

// Scores only epochs where both truth and call map to a class; the others stay out of the matrix
// and the total. Calls are also counted apart from the truth, for a night without a hypnogram.
void CStageFamily::Report(const StageFeed& feed, FamilyReport& report, bool list) {
    constexpr int kC = StageScoring::kClasses;
    int confusion[kC][kC] = {};
    int predictedAll[kC] = {};
    int total = 0;
    for (std::size_t i = 0; i < feed.codes.size(); ++i) {
        const int t = feed.truth[i];
        const int p = ClassOfCode(feed.codes[i]);
        if (p >= 0) {
            ++predictedAll[p];
        }
        if (t >= 0 && p >= 0) {
            ++confusion[t][p];
            ++total;
            if (list && t != p && i < feed.startMs.size()) {
                // A wrong epoch misses its stage and is a false one of the stage called.
                const std::string span =
                    std::to_string(feed.startMs[i]) + " " + std::to_string(feed.lengthMs[i]);
                report.listing.push_back(std::string("missed ") + kNames[t] + " " + span);
                report.listing.push_back(std::string("false ") + kNames[p] + " " + span);
            }
        }
    }
    int agree = 0;
    double chance = 0.0;
    for (int c = 0; c < kC; ++c) {
        int truth = 0, predicted = 0;
        for (int o = 0; o < kC; ++o) {
            truth += confusion[c][o];
            predicted += confusion[o][c];
        }
        // Without a hypnogram the epochs called each stage are all there is to count.
        if (total == 0) {
            predicted = predictedAll[c];
        }
        const int correct = confusion[c][c];
        agree += correct;
        // Sums the agreement expected by chance: 20 true and 30 called epochs of 100 add 0.06. The
        // cast comes first so that neither the product nor the division is done in integers.
        chance += total > 0 ? static_cast<double>(truth) * predicted / total / total : 0.0;
        RowStats row;
        row.kind = kNames[c];
        row.truth = truth;
        row.found = predicted;
        row.matched = correct;
        // A ratio with a zero divisor is left unset in the row, which keeps "nothing to measure"
        // apart from a real 0. The f1 figure has no such state and gets 0.
        if (truth > 0) {
            row.sensitivity = static_cast<double>(correct) / truth;
        }
        if (predicted > 0) {
            row.ppv = static_cast<double>(correct) / predicted;
        }
        if (truth + predicted > 0) {
            // 20 true, 30 called and 15 correct give 30 / 50 = 0.6, the same as combining recall
            // 0.75 with precision 0.5.
            row.f1 = 2.0 * correct / (truth + predicted);
        }
        report.figures[std::string("f1_") + kNames[c]] = row.f1.value_or(0.0);
        report.rows.push_back(row);
    }
    const double accuracy = total > 0 ? static_cast<double>(agree) / total : 0.0;
    // Accuracy 0.8 with chance 0.3 gives 0.5 / 0.7, about 0.714. When truth and calls all fall in
    // one stage, chance is 1 and the guard avoids dividing by zero.
    const double kappa = chance < 1.0 ? (accuracy - chance) / (1.0 - chance) : 0.0;
    report.notes.push_back("confusion (rows truth, columns predicted): W N1 N2 N3 R");
    for (int c = 0; c < kC; ++c) {
        std::string line = kNames[c];
        for (int o = 0; o < kC; ++o) {
            line += " " + std::to_string(confusion[c][o]);
        }
        report.notes.push_back(line);
    }
    report.notes.push_back("accuracy " + Fixed(accuracy) + " kappa " + Fixed(kappa));
    report.figures["accuracy"] = accuracy;
    report.figures["kappa"] = kappa;
}

int CStageFamily::WriteFeatures(const StageFeed& feed, const std::filesystem::path& file,
                                std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "epoch,truth,predicted";
    for (int f = 0; f < StageScoring::kFeatures; ++f) {
        out << ",f" << f;
    }
    out << '\n';
    // A feed without kept features writes the header line alone.
    for (std::size_t i = 0; i < feed.codes.size() && i < feed.features.size(); ++i) {
        // Epochs are numbered from 1, and a truth or call without a class appears as -1.
        out << i + 1 << ',' << feed.truth[i] << ',' << ClassOfCode(feed.codes[i]);
        for (float v : feed.features[i].values) {
            out << ',' << v;
        }
        out << '\n';
    }
    // Flushed before the test so that errors in buffered output are seen too; a file that did not
    // open also fails here.
    out.flush();
    if (!out) {
        error = "could not write " + file.string();
        return 0;
    }
    return 1;
}

int CStageFamily::WriteEpochs(const StageFeed& feed, const std::filesystem::path& file, std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "epoch,truth,predicted\n";
    for (std::size_t i = 0; i < feed.codes.size(); ++i) {
        out << i + 1 << ',' << feed.truth[i] << ',' << ClassOfCode(feed.codes[i]) << '\n';
    }
    out.flush();
    if (!out) {
        error = "could not write " + file.string();
        return 0;
    }
    return 1;
}

int CStageFamily::Run(EvalContext& context, const std::vector<int>& hypnogram,
                      const StageFeedOptions& options, const std::string& epochsCsv,
                      const std::string& featuresCsv, FamilyReport& report, std::string& error) {
    StageFeed feed;
    if (!Feed(context.source, context.tables, hypnogram, options, feed, error)) {
        return 0;
    }
    report.preface.push_back("EEG " + std::to_string(options.eeg) + " at " + std::to_string(feed.eegRate) +
                             " Hz" + (feed.withEog ? ", EOG 2306 2562" : ", no EOG") +
                             (hypnogram.empty() ? "; no hypnogram: epochs called each stage" : ""));
    Report(feed, report, context.options.list);
    // An empty path means no file is wanted. A failed epochs file stops before the features file,
    // though the report is already filled. A features path needs options.keepFeatures set by the
    // caller, as Feed stores none otherwise.
    return (epochsCsv.empty() || WriteEpochs(feed, epochsCsv, error)) &&
           (featuresCsv.empty() || WriteFeatures(feed, featuresCsv, error));
}

} // namespace QEL::Tools::DetectEval
