/*
 * Collects one numeric series and works out its figures only when one is asked for. Adding values
 * just appends them and drops the caches; the next getter sorts the data in place and fills
 * average, extremes and median together, while the percentile is found and cached apart. The plain
 * and the weighted list are never both filled, so sorting and the emptiness test can treat both
 * alike. Getters write these caches, so threads sharing one object need a lock even for reading.
 */
#pragma once
// Average, extremes, median and percentile of one series, held either as
// plain samples or as weighted runs (a value and how often it occurred); the
// first values added decide the form. Results are cached until values are
// added; an empty series gives 0 everywhere.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace QEL::VY7::Common {

template <typename T>
class CQELStatistic {
public:
    // Plain samples; ignored once the series is weighted.
    void Add(const T* values, std::size_t count) {
        // A call without values returns before the form is set, so it does not shut out later
        // weighted runs.
        if (m_form == Form::Weighted || count == 0)
            return;
        m_form = Form::Plain;
        m_samples.insert(m_samples.end(), values, values + count);
        Invalidate();
    }
    void Add(T value) { Add(&value, 1); }
    // A weighted run; ignored once the series is plain.
    void AddWeighted(T value, std::uint32_t count) {
        if (m_form == Form::Plain)
            return;
        m_form = Form::Weighted;
        // A count of 0 is stored as well: it fixes the form, and its value still takes part in the
        // minimum and maximum.
        m_runs.emplace_back(value, count);
        Invalidate();
    }

    bool IsEmpty() const { return m_samples.empty() && m_runs.empty(); }

    double GetAvg() {
        Compute();
        return m_avg;
    }
    T GetMax() {
        Compute();
        return m_max;
    }
    T GetMin() {
        Compute();
        return m_min;
    }
    T GetMedian() {
        Compute();
        return m_median;
    }
    // The value below which `fraction` of the series lies (above 1 counts as 1).
    T GetPercent(double fraction) {
        // Fractions less than 0.001 apart share the cached result: after 0.95, a call with 0.9505
        // returns the same value without a new search.
        if (m_percentValid && fraction > m_percentFraction - 0.001 && fraction < m_percentFraction + 0.001)
            return m_percent;
        if (fraction > 1.0)
            fraction = 1.0;
        Sort();
        if (m_form == Form::Plain) {
            // Picks an existing sample, without interpolation: 10 samples at 0.95 give 9.5 - 1 =
            // 8.5, so index 8, the ninth smallest. A fraction of 0 gives -1, which is then raised
            // to 0.
            long index = static_cast<long>(fraction * static_cast<double>(m_samples.size()) - 1.0);
            if (index < 0)
                index = 0;
            m_percent = m_samples[static_cast<std::size_t>(index)];
        } else if (m_form == Form::Weighted) {
            const long wanted = static_cast<long>(fraction * static_cast<double>(TotalCount()) - 1.0);
            std::uint64_t running = 0;
            for (const auto& run : m_runs) {
                running += run.second;
                // Compared as signed numbers because `wanted` can be -1; converted to unsigned it
                // would exceed the running count and no run would be taken.
                if (static_cast<long long>(running) >= wanted) {
                    m_percent = run.first;
                    break;
                }
            }
        } else {
            return T{};
        }
        m_percentValid = true;
        m_percentFraction = fraction;
        return m_percent;
    }

private:
    enum class Form { Empty, Plain, Weighted };

    void Invalidate() {
        m_sorted = false;
        m_computed = false;
        m_percentValid = false;
    }
    void Sort() {
        if (m_sorted)
            return;
        std::sort(m_samples.begin(), m_samples.end());
        std::stable_sort(m_runs.begin(), m_runs.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        m_sorted = true;
    }
    std::uint64_t TotalCount() const {
        std::uint64_t total = 0;
        for (const auto& run : m_runs)
            total += run.second;
        return total;
    }
    void Compute() {
        if (m_computed)
            return;
        m_computed = true;
        m_avg = 0.0;
        m_max = m_min = m_median = T{};
        if (IsEmpty())
            return;
        Sort();
        if (m_form == Form::Plain) {
            const std::size_t n = m_samples.size();
            m_min = m_samples.front();
            m_max = m_samples.back();
            // The two middle values are added as long long, so int samples cannot overflow; the
            // half is truncated, so 3 and 4 give 3.
            m_median =
                n % 2 == 1
                    ? m_samples[n / 2]
                    : static_cast<T>((static_cast<long long>(m_samples[n / 2 - 1]) + m_samples[n / 2]) / 2);
            double sum = 0.0;
            for (T value : m_samples)
                sum += static_cast<double>(value);
            m_avg = sum / static_cast<double>(n);
            return;
        }
        m_min = m_runs.front().first;
        m_max = m_runs.back().first;
        const std::uint64_t total = TotalCount();
        double weighted = 0.0;
        for (const auto& run : m_runs)
            weighted += static_cast<double>(run.first) * run.second;
        // Runs whose counts are all 0 make the total 0, hence the guard. The value 10 twice and 40
        // once give 60 / 3 = 20.
        m_avg = total > 0 ? weighted / static_cast<double>(total) : 0.0;
        std::uint64_t running = 0;
        for (const auto& run : m_runs) {
            running += run.second;
            if (running >= total / 2) {
                m_median = run.first;
                break;
            }
        }
    }

    Form m_form = Form::Empty;
    std::vector<T> m_samples;
    std::vector<std::pair<T, std::uint32_t>> m_runs;
    bool m_sorted = false;
    bool m_computed = false;
    double m_avg = 0.0;
    T m_max{};
    T m_min{};
    T m_median{};
    bool m_percentValid = false;
    double m_percentFraction = 0.0;
    T m_percent{};
};

} // namespace QEL::VY7::Common
