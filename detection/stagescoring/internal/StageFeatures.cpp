// The features of an epoch and the scaled, smoothed model inputs of a night.
#include "detection/stagescoring/StageTraining.h"
#include "detection/stagescoring/internal/CSpectrum.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace QEL::StageScoring {

namespace {

constexpr double kBands[6][2] = {{0.5, 2}, {2, 4}, {4, 8}, {8, 12}, {12, 16}, {16, 30}};
constexpr double kTiny = 1e-3;
// Epochs of the centred triangular window (7.5 min) and of the past window (2 min).
constexpr int kCentred = 15;
constexpr int kPast = 4;
// A recording of this many usable epochs is scored half against itself.
constexpr double kShrinkEpochs = 60.0;

void Centre(const unsigned short* samples, int n, std::vector<double>& x) {
    x.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<double>(samples[i]) - 32768.0;
}

// Permutation entropy of order 3 at a delay of about 10 ms (so that it reads
// the same at 100 and at 250 Hz), normalised to 0..1.
double PermutationEntropy(const std::vector<double>& x, int rate) {
    const std::size_t d = static_cast<std::size_t>(std::max(1L, std::lround(rate / 100.0)));
    int counts[6] = {};
    int total = 0;
    for (std::size_t i = 2 * d; i < x.size(); ++i) {
        const double a = x[i - 2 * d], b = x[i - d], c = x[i];
        const int pattern = a <= b ? (b <= c ? 0 : (a <= c ? 1 : 2)) : (a <= c ? 3 : (b <= c ? 4 : 5));
        ++counts[pattern];
        ++total;
    }
    if (total == 0)
        return 0.0;
    double h = 0.0;
    for (int c : counts) {
        if (c > 0) {
            const double p = static_cast<double>(c) / total;
            h -= p * std::log2(p);
        }
    }
    return h / std::log2(6.0);
}

// Moving mean over `width` samples (the first ones over what there is).
void MovingMean(const std::vector<double>& x, int width, std::vector<double>& out) {
    out.resize(x.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sum += x[i];
        if (i >= static_cast<std::size_t>(width))
            sum -= x[i - static_cast<std::size_t>(width)];
        out[i] = sum / static_cast<double>(std::min<std::size_t>(i + 1, static_cast<std::size_t>(width)));
    }
}

// Rapid eye movements per 30 s: steep deflections (over 40 ms) in opposite
// directions on the two channels, at most one per 0.3 s.
double RapidMovements(const std::vector<double>& l, const std::vector<double>& r, int rate) {
    const int lag = std::max(1, rate / 25);
    const int refractory = std::max(1, rate * 3 / 10);
    int count = 0;
    int last = -refractory;
    for (int i = lag; i < static_cast<int>(l.size()); ++i) {
        const double dl = l[i] - l[i - lag];
        const double dr = r[i] - r[i - lag];
        const double swing = std::abs(dl - dr);
        if (swing > 30.0 && dl * dr < 0.0 && std::min(std::abs(dl), std::abs(dr)) > 0.25 * swing &&
            i - last >= refractory) {
            ++count;
            last = i;
        }
    }
    return count * 30.0 * rate / std::max<std::size_t>(l.size(), 1);
}

} // namespace

struct CEpochFeatureExtractor::Work {
    // Spectra by rate: EEG and EOG may differ.
    std::unique_ptr<CSpectrum> eegSpectrum;
    std::unique_ptr<CSpectrum> eogSpectrum;
    std::vector<double> eeg, left, right, difference, sum, smoothLeft, smoothRight;

    CSpectrum& Spectrum(std::unique_ptr<CSpectrum>& s, int rate) {
        if (!s || s->Rate() != rate)
            s = std::make_unique<CSpectrum>(rate, 4.0);
        return *s;
    }
};

CEpochFeatureExtractor::CEpochFeatureExtractor() : m_work(new Work) {}

CEpochFeatureExtractor::~CEpochFeatureExtractor() {
    delete m_work;
}

EpochFeatures CEpochFeatureExtractor::Compute(const StageEpochInput& epoch, int eegRate, int eogRate) {
    EpochFeatures f;
    if (epoch.eeg == nullptr || epoch.eegCount < 10 * eegRate)
        return f;
    Work& w = *m_work;
    f.usable = true;
    auto& v = f.values;
    Centre(epoch.eeg, epoch.eegCount, w.eeg);
    CSpectrum& spectrum = w.Spectrum(w.eegSpectrum, eegRate);
    spectrum.Compute(w.eeg.data(), static_cast<int>(w.eeg.size()));
    double band[6];
    const double total = spectrum.BandPower(0.5, 30.0) + kTiny;
    for (int b = 0; b < 6; ++b) {
        band[b] = spectrum.BandPower(kBands[b][0], kBands[b][1]) + kTiny;
        v[b] = static_cast<float>(std::log10(band[b]));
        v[6 + b] = static_cast<float>(band[b] / total);
    }
    const double delta = band[0] + band[1];
    v[12] = static_cast<float>(std::log10(delta / band[5]));
    v[13] = static_cast<float>(std::log10(band[2] / band[3]));
    v[14] = static_cast<float>(std::log10(delta / band[2]));
    // Hjorth's mobility and complexity from the spectrum's moments over
    // 0.5-30 Hz (Hjorth 1970 defines them by the same moments): in Hz, and
    // neither the sample rate nor the noise above 30 Hz moves them.
    const double m0 = spectrum.Moment(0.5, 30.0, 0) + kTiny;
    const double m2 = spectrum.Moment(0.5, 30.0, 2);
    const double m4 = spectrum.Moment(0.5, 30.0, 4);
    const double mobility = std::sqrt(m2 / m0);
    v[15] = static_cast<float>(mobility);
    v[16] = static_cast<float>(m2 > 0.0 && mobility > 0.0 ? std::sqrt(m4 / m2) / mobility : 0.0);
    v[17] = static_cast<float>(PermutationEntropy(w.eeg, eegRate));
    v[18] = static_cast<float>(spectrum.Edge(0.5, 30.0, 0.95));
    // Beta over alpha and sigma: the fast activity of wake and arousals
    // (muscle included), read apart from however much slow activity (eye
    // movements, delta) the epoch holds.
    v[19] = static_cast<float>(std::log10(band[5] / (band[3] + band[4])));

    const int eogCount = std::min(epoch.eogCount, epoch.eegCount * eogRate / std::max(eegRate, 1));
    if (epoch.eog1 != nullptr && epoch.eog2 != nullptr && eogCount >= 10 * eogRate) {
        f.hasEog = true;
        Centre(epoch.eog1, eogCount, w.left);
        Centre(epoch.eog2, eogCount, w.right);
        w.difference.resize(w.left.size());
        w.sum.resize(w.left.size());
        for (std::size_t i = 0; i < w.left.size(); ++i) {
            w.difference[i] = w.left[i] - w.right[i];
            w.sum[i] = 0.5 * (w.left[i] + w.right[i]);
        }
        CSpectrum& eog = w.Spectrum(w.eogSpectrum, eogRate);
        eog.Compute(w.difference.data(), static_cast<int>(w.difference.size()));
        v[kEegFeatures] = static_cast<float>(std::log10(eog.BandPower(0.3, 2.0) + kTiny));
        const int smooth = std::max(1, eogRate / 25);
        MovingMean(w.left, smooth, w.smoothLeft);
        MovingMean(w.right, smooth, w.smoothRight);
        v[kEegFeatures + 1] =
            static_cast<float>(std::log1p(RapidMovements(w.smoothLeft, w.smoothRight, eogRate)));
        eog.Compute(w.sum.data(), static_cast<int>(w.sum.size()));
        v[kEegFeatures + 2] = static_cast<float>(std::log10(eog.BandPower(20.0, 35.0) + kTiny));
    }
    return f;
}

EpochFeatures ComputeEpochFeatures(const StageEpochInput& epoch, int eegRate, int eogRate) {
    CEpochFeatureExtractor extractor;
    return extractor.Compute(epoch, eegRate, eogRate);
}

int ModelInputCount(bool withEog) {
    return 3 * (withEog ? kFeatures : kEegFeatures);
}

bool IsScaleFree(int feature) {
    // Relative powers, their ratios, mobility, complexity, entropy, edge and
    // the beta ratio; the absolute powers and the EOG's amplitude measures
    // follow the recording's units.
    return feature >= 6 && feature < kEegFeatures;
}

namespace {

// Median and scale (interquartile range / 1.349) of `values`, which it sorts.
void RobustStats(std::vector<double>& values, double& median, double& scale) {
    median = 0.0;
    scale = 1.0;
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    auto at = [&](double q) {
        const double pos = q * (values.size() - 1);
        const std::size_t lo = static_cast<std::size_t>(pos);
        const std::size_t hi = std::min(lo + 1, values.size() - 1);
        return values[lo] + (values[hi] - values[lo]) * (pos - lo);
    };
    median = at(0.5);
    scale = std::max((at(0.75) - at(0.25)) / 1.349, 1e-3);
}

bool Present(const EpochFeatures& e, int feature) {
    return e.usable && (feature < kEegFeatures || e.hasEog);
}

} // namespace

Population PopulationOf(const std::vector<const std::vector<EpochFeatures>*>& nights) {
    Population p;
    std::vector<double> values;
    for (int c = 0; c < kFeatures; ++c) {
        values.clear();
        for (const std::vector<EpochFeatures>* night : nights)
            for (const EpochFeatures& e : *night)
                if (Present(e, c))
                    values.push_back(e.values[c]);
        RobustStats(values, p.median[c], p.scale[c]);
    }
    return p;
}

std::vector<std::vector<double>> ModelInputs(const std::vector<EpochFeatures>& night, bool withEog,
                                             const Population* population) {
    const int features = withEog ? kFeatures : kEegFeatures;
    const int n = static_cast<int>(night.size());
    std::vector<std::vector<double>> rows(
        static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(ModelInputCount(withEog))));
    std::vector<double> z(static_cast<std::size_t>(n));
    std::vector<double> values;
    for (int c = 0; c < features; ++c) {
        values.clear();
        for (const EpochFeatures& e : night)
            if (e.usable && (!withEog || e.hasEog || c < kEegFeatures))
                values.push_back(e.values[c]);
        double median = 0.0, scale = 1.0;
        RobustStats(values, median, scale);
        const double own = static_cast<double>(values.size()) / (values.size() + kShrinkEpochs);
        double shrink = own;
        if (population != nullptr && IsScaleFree(c)) {
            // The night's reference drawn towards the population's.
            median = own * median + (1.0 - own) * population->median[c];
            scale = own * scale + (1.0 - own) * population->scale[c];
            shrink = 1.0;
        }
        // Unusable epochs sit at the median, so that smoothing passes over them.
        for (int i = 0; i < n; ++i) {
            const EpochFeatures& e = night[i];
            const bool present = e.usable && (c < kEegFeatures || e.hasEog);
            z[i] = present ? shrink * std::clamp((e.values[c] - median) / scale, -5.0, 5.0) : 0.0;
        }
        for (int i = 0; i < n; ++i) {
            double sum = 0.0, weights = 0.0;
            for (int k = -(kCentred / 2); k <= kCentred / 2; ++k) {
                const int j = i + k;
                if (j < 0 || j >= n)
                    continue;
                const double w = kCentred / 2 + 1 - std::abs(k);
                sum += w * z[j];
                weights += w;
            }
            double past = 0.0;
            int pastCount = 0;
            for (int j = std::max(0, i - kPast + 1); j <= i; ++j) {
                past += z[j];
                ++pastCount;
            }
            rows[i][3 * c] = z[i];
            rows[i][3 * c + 1] = sum / weights;
            rows[i][3 * c + 2] = past / pastCount;
        }
    }
    return rows;
}

} // namespace QEL::StageScoring
