#include "tools/src/stage-train/CStageTrainer.h"

#include "detection/stagescoring/StageTraining.h"
#include "tools/src/detect-eval/CAnalysisTables.h"
#include "tools/src/detect-eval/CEegNight.h"
#include "tools/src/detect-eval/CStageFamily.h"

#include "tools/src/synth-night/CSynthRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace QEL::Tools::StageTrain {

namespace {

using DetectEval::CEegNight;
using DetectEval::CStageFamily;
using DetectEval::EegCodes::kC4M1;
using DetectEval::EegCodes::kEog1;
using DetectEval::EegCodes::kEog2;
using DetectEval::EegCodes::kF4M1;
// O2-M1: an occipital derivation besides the central and the frontal one.
constexpr std::uint32_t kO2M1 = 2049;
using StageScoring::kClasses;

struct Samples {
    std::vector<std::vector<double>> rows;
    std::vector<int> labels;
};

// A first-order low-pass at `cornerHz` over stored samples (32768 zero).
void Tilt(std::vector<std::uint16_t>& samples, int rate, double cornerHz) {
    const double a = std::exp(-2.0 * M_PI * cornerHz / rate);
    double y = 0.0;
    for (std::uint16_t& v : samples) {
        y = a * y + (1.0 - a) * (static_cast<double>(v) - 32768.0);
        v = static_cast<std::uint16_t>(std::clamp(std::lround(32768.0 + y), 0L, 65535L));
    }
}

// One recording fed: its epochs' features and truth, and whether the full model takes it.
struct Recording {
    std::vector<StageScoring::EpochFeatures> features;
    std::vector<int> truth;
    bool withEog;
};

void AddRecording(const std::vector<StageScoring::EpochFeatures>& features, const std::vector<int>& truth,
                  bool withEog, const StageScoring::Population& population, Samples& samples) {
    const std::vector<std::vector<double>> rows = StageScoring::ModelInputs(features, withEog, &population);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (truth[i] >= 0 && features[i].usable && (!withEog || features[i].hasEog)) {
            samples.rows.push_back(rows[i]);
            samples.labels.push_back(truth[i]);
        }
    }
}

// The whole night, and its stretches of each of `excerpts` epochs as recordings of their own.
void AddNight(const Recording& night, bool withEog, const std::vector<int>& excerpts,
              const StageScoring::Population& population, Samples& samples) {
    AddRecording(night.features, night.truth, withEog, population, samples);
    const auto& features = night.features;
    const auto& truth = night.truth;
    for (const int excerpt : excerpts) {
        const auto length = static_cast<std::size_t>(excerpt);
        for (std::size_t from = 0; length > 0 && from + length < features.size(); from += length) {
            const auto a = static_cast<std::ptrdiff_t>(from);
            const auto b = static_cast<std::ptrdiff_t>(from + length);
            AddRecording({features.begin() + a, features.begin() + b}, {truth.begin() + a, truth.begin() + b},
                         withEog, population, samples);
        }
    }
}

// Class-balanced multinomial logistic regression by full-batch gradient descent.
std::vector<double> Fit(const Samples& samples, int inputs, const TrainOptions& options) {
    const std::size_t width = static_cast<std::size_t>(inputs) + 1;
    std::vector<double> w(width * kClasses, 0.0);
    std::vector<double> gradient(w.size());
    double counts[kClasses] = {};
    for (int label : samples.labels) {
        counts[label] += 1.0;
    }
    double classWeight[kClasses];
    for (int c = 0; c < kClasses; ++c) {
        classWeight[c] = counts[c] > 0 ? samples.labels.size() / (kClasses * counts[c]) : 0.0;
    }
    const double n = static_cast<double>(samples.labels.size());
    const double rate = 0.5;
    double p[kClasses];
    for (int step = 0; step < options.steps; ++step) {
        std::fill(gradient.begin(), gradient.end(), 0.0);
        for (std::size_t r = 0; r < samples.rows.size(); ++r) {
            const std::vector<double>& x = samples.rows[r];
            double top = -1e300;
            for (int c = 0; c < kClasses; ++c) {
                const double* wc = &w[c * width];
                double s = wc[inputs];
                for (int i = 0; i < inputs; ++i) {
                    s += wc[i] * x[i];
                }
                p[c] = s;
                top = std::max(top, s);
            }
            double sum = 0.0;
            for (double& v : p) {
                v = std::exp(v - top);
                sum += v;
            }
            const int label = samples.labels[r];
            for (int c = 0; c < kClasses; ++c) {
                const double e = classWeight[label] * (p[c] / sum - (c == label ? 1.0 : 0.0));
                double* g = &gradient[c * width];
                for (int i = 0; i < inputs; ++i) {
                    g[i] += e * x[i];
                }
                g[inputs] += e;
            }
        }
        for (std::size_t k = 0; k < w.size(); ++k) {
            const bool bias = k % width == static_cast<std::size_t>(inputs);
            w[k] -= rate * (gradient[k] / n + (bias ? 0.0 : options.penalty * w[k]));
        }
    }
    return w;
}

void Array(std::string& text, const char* name, const std::vector<double>& values) {
    text += std::string("const double ") + name + "[] = {\n";
    char line[64];
    for (double v : values) {
        std::snprintf(line, sizeof line, "    %.17g,\n", v);
        text += line;
    }
    text += "};\n";
}

} // namespace

int CStageTrainer::Train(const TrainOptions& options, std::string& text, std::string& error) {
    DetectEval::CAnalysisTables tables;
    Samples full, eegOnly;
    double priors[kClasses] = {};
    double transitions[kClasses * kClasses] = {};
    std::vector<Recording> recordings;
    for (std::size_t k = 0; k < options.seeds.size(); ++k) {
        const std::uint64_t seed = options.seeds[k];
        SynthNight::SynthOptions night;
        night.seed = seed;
        night.hours = options.hours;
        night.varySubject = options.varySubject;
        night.richBackground = options.mixBackground && k % 2 == 1;
        if (!tables.Load(night.deviceType, error)) {
            return 0;
        }
        SynthNight::SynthPlan plan;
        const auto source = CEegNight::Render(night, {kC4M1, kF4M1, kO2M1, kEog1, kEog2}, plan);
        if (!source) {
            error = "night " + std::to_string(seed) + " could not be generated";
            return 0;
        }
        if (options.tilt) {
            SynthNight::CSynthRandom corner(seed, 0x7117);
            for (std::uint32_t eeg : {kC4M1, kF4M1, kO2M1}) {
                if (std::vector<std::uint16_t>* samples = source->Samples(eeg)) {
                    Tilt(*samples, source->RateOf(eeg),
                         std::exp(corner.Range(std::log(20.0), std::log(100.0))));
                }
            }
        }
        for (std::uint32_t eeg : {kC4M1, kF4M1, kO2M1}) {
            DetectEval::StageFeedOptions feedOptions;
            feedOptions.eeg = eeg;
            feedOptions.keepFeatures = true;
            DetectEval::StageFeed feed;
            if (!CStageFamily::Feed(*source, tables, plan.stages, feedOptions, feed, error)) {
                return 0;
            }
            if (eeg == kC4M1) {
                for (std::size_t i = 0; i < feed.truth.size(); ++i) {
                    if (feed.truth[i] < 0) {
                        continue;
                    }
                    priors[feed.truth[i]] += 1.0;
                    if (i > 0 && feed.truth[i - 1] >= 0) {
                        transitions[feed.truth[i - 1] * kClasses + feed.truth[i]] += 1.0;
                    }
                }
            }
            recordings.push_back({std::move(feed.features), std::move(feed.truth), eeg == kC4M1});
        }
    }
    std::vector<const std::vector<StageScoring::EpochFeatures>*> nights;
    for (const Recording& r : recordings) {
        nights.push_back(&r.features);
    }
    const StageScoring::Population population = StageScoring::PopulationOf(nights);
    for (const Recording& r : recordings) {
        if (r.withEog) {
            AddNight(r, true, options.excerpts, population, full);
        }
        AddNight(r, false, options.excerpts, population, eegOnly);
    }
    if (full.labels.empty()) {
        error = "the training nights gave no epoch";
        return 0;
    }
    std::vector<double> priorValues(kClasses), transitionValues(kClasses * kClasses);
    double total = 0.0;
    for (double v : priors) {
        total += v + 1.0;
    }
    for (int c = 0; c < kClasses; ++c) {
        priorValues[c] = (priors[c] + 1.0) / total;
        double row = 0.0;
        for (int o = 0; o < kClasses; ++o) {
            row += transitions[c * kClasses + o] + 1.0;
        }
        for (int o = 0; o < kClasses; ++o) {
            transitionValues[c * kClasses + o] = (transitions[c * kClasses + o] + 1.0) / row;
        }
    }
    const int fullInputs = StageScoring::ModelInputCount(true);
    const int eegInputs = StageScoring::ModelInputCount(false);
    text = "// Generated by tools/stage-train; do not edit. Remake it with\n"
           "//   tools/stage-train --out detection/stagescoring/internal/StageModelData.cpp\n"
           "#include \"detection/stagescoring/internal/StageModelData.h\"\n\n"
           "namespace QEL::StageScoring::ModelData {\n\n"
           "// clang-format off\n";
    text += "const int kFullInputs = " + std::to_string(fullInputs) + ";\n";
    Array(text, "kFullWeights", Fit(full, fullInputs, options));
    text += "const int kEegInputs = " + std::to_string(eegInputs) + ";\n";
    Array(text, "kEegWeights", Fit(eegOnly, eegInputs, options));
    Array(text, "kPriors", priorValues);
    Array(text, "kPopulationMedian", {population.median.begin(), population.median.end()});
    Array(text, "kPopulationScale", {population.scale.begin(), population.scale.end()});
    Array(text, "kTransitions", transitionValues);
    text += "// clang-format on\n\n} // namespace QEL::StageScoring::ModelData\n";
    return 1;
}

} // namespace QEL::Tools::StageTrain
