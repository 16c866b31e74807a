// The features of an epoch and the scaled, smoothed model inputs of a night.
#include "detection/stagescoring/StageTraining.h"
#include "detection/stagescoring/internal/CSpectrum.h"

#include <algorithm>
#include <cmath>

namespace QEL::StageScoring {

namespace {

constexpr double kBands[6][2] = {{0.5, 2}, {2, 4}, {4, 8}, {8, 12}, {12, 16}, {16, 30}};
constexpr double kTiny = 1e-3;
// Epochs of the centred triangular window (7.5 min) and of the past window (2 min).
constexpr int kCentred = 15;
constexpr int kPast = 4;
// Raw relative band powers go to the model as they are (no scaling), so that
// a short stretch of one stage is staged too.
constexpr int kRawFirst = 6;
constexpr int kRawCount = 6;

std::vector<double> Centred(const unsigned short* samples, int n) {
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<double>(samples[i]) - 32768.0;
    return x;
}

double Variance(const std::vector<double>& x) {
    if (x.size() < 2)
        return 0.0;
    double mean = 0.0;
    for (double v : x)
        mean += v;
    mean /= static_cast<double>(x.size());
    double sum = 0.0;
    for (double v : x)
        sum += (v - mean) * (v - mean);
    return sum / static_cast<double>(x.size());
}

std::vector<double> Diff(const std::vector<double>& x) {
    std::vector<double> d;
    for (std::size_t i = 1; i < x.size(); ++i)
        d.push_back(x[i] - x[i - 1]);
    return d;
}

// Permutation entropy of order 3, delay 1, normalised to 0..1.
double PermutationEntropy(const std::vector<double>& x) {
    int counts[6] = {};
    int total = 0;
    for (std::size_t i = 2; i < x.size(); ++i) {
        const double a = x[i - 2], b = x[i - 1], c = x[i];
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
std::vector<double> MovingMean(const std::vector<double>& x, int width) {
    std::vector<double> out(x.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sum += x[i];
        if (i >= static_cast<std::size_t>(width))
            sum -= x[i - static_cast<std::size_t>(width)];
        out[i] = sum / static_cast<double>(std::min<std::size_t>(i + 1, static_cast<std::size_t>(width)));
    }
    return out;
}

// Rapid eye movements per 30 s: steep deflections (over 40 ms) in opposite
// directions on the two channels, at most one per 0.3 s.
double RapidMovements(const std::vector<double>& left, const std::vector<double>& right, int rate) {
    const int smooth = std::max(1, rate / 25);
    const std::vector<double> l = MovingMean(left, smooth);
    const std::vector<double> r = MovingMean(right, smooth);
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

EpochFeatures ComputeEpochFeatures(const StageEpochInput& epoch, int eegRate, int eogRate) {
    EpochFeatures f;
    if (epoch.eeg == nullptr || epoch.eegCount < 10 * eegRate)
        return f;
    f.usable = true;
    auto& v = f.values;
    const std::vector<double> eeg = Centred(epoch.eeg, epoch.eegCount);
    CSpectrum spectrum(eegRate, 4.0);
    spectrum.Compute(eeg.data(), static_cast<int>(eeg.size()));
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
    const std::vector<double> d1 = Diff(eeg);
    const std::vector<double> d2 = Diff(d1);
    const double var0 = Variance(eeg), var1 = Variance(d1), var2 = Variance(d2);
    const double mobility = var0 > 0.0 ? std::sqrt(var1 / var0) : 0.0;
    const double mobility1 = var1 > 0.0 ? std::sqrt(var2 / var1) : 0.0;
    v[15] = static_cast<float>(mobility * eegRate / 250.0);
    v[16] = static_cast<float>(mobility > 0.0 ? mobility1 / mobility : 0.0);
    v[17] = static_cast<float>(PermutationEntropy(eeg));
    v[18] = static_cast<float>(spectrum.Edge(0.5, 30.0, 0.95));

    const int eogCount = std::min(epoch.eogCount, epoch.eegCount * eogRate / std::max(eegRate, 1));
    if (epoch.eog1 != nullptr && epoch.eog2 != nullptr && eogCount >= 10 * eogRate) {
        f.hasEog = true;
        const std::vector<double> left = Centred(epoch.eog1, eogCount);
        const std::vector<double> right = Centred(epoch.eog2, eogCount);
        std::vector<double> difference(left.size()), sum(left.size());
        for (std::size_t i = 0; i < left.size(); ++i) {
            difference[i] = left[i] - right[i];
            sum[i] = 0.5 * (left[i] + right[i]);
        }
        CSpectrum eog(eogRate, 4.0);
        eog.Compute(difference.data(), static_cast<int>(difference.size()));
        v[kEegFeatures] = static_cast<float>(std::log10(eog.BandPower(0.3, 2.0) + kTiny));
        v[kEegFeatures + 1] = static_cast<float>(std::log1p(RapidMovements(left, right, eogRate)));
        eog.Compute(sum.data(), static_cast<int>(sum.size()));
        v[kEegFeatures + 2] = static_cast<float>(std::log10(eog.BandPower(20.0, 35.0) + kTiny));
    }
    return f;
}

int ModelInputCount(bool withEog) {
    const int features = withEog ? kFeatures : kEegFeatures;
    return 3 * features + kRawCount;
}

std::vector<std::vector<double>> ModelInputs(const std::vector<EpochFeatures>& night, bool withEog) {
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
        if (!values.empty()) {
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
        // Unusable epochs sit at the median, so that smoothing passes over them.
        for (int i = 0; i < n; ++i) {
            const EpochFeatures& e = night[i];
            const bool present = e.usable && (c < kEegFeatures || e.hasEog);
            z[i] = present ? std::clamp((e.values[c] - median) / scale, -5.0, 5.0) : 0.0;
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
    for (int i = 0; i < n; ++i)
        for (int r = 0; r < kRawCount; ++r)
            rows[i][3 * features + r] = night[i].usable ? night[i].values[kRawFirst + r] : 0.0;
    return rows;
}

} // namespace QEL::StageScoring
