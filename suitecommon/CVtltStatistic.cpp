/*
 * Reduces one time interval of a night to whole-number figures for pressure, leak and SpO2. Each
 * getter asks CalculatePress or CalculateBuf for its series and lets Value turn a null series into
 * 0. Leak and SpO2 go in sample by sample, while pressure goes in as settings weighted by the
 * seconds they held. The flags in each Source make the first getter do the reading and the later
 * ones reuse the result. They are plain bools without a lock, so calls must not overlap.
 */
#include "suitecommon/CVtltStatistic.h"

#include "buffer/CKXBuffer.h"
#include "foundation/utility/COleDate.h"
#include "studystore/CVtltSysSetupDao.h"

#include <algorithm>
#include <cmath>

namespace QEL::VY7::Common {

namespace {

// Length of one GetData request, 1,800,000 ms; an 8-hour interval of 28800 s takes 16 requests.
constexpr int kChunkSeconds = 1800;

// Rounds instead of truncating, because a day fraction seldom hits a whole second exactly: a
// difference of 59.9999 s must count as 60.
long long Seconds(double days) {
    return std::llround(days * 86400.0);
}

// A change time that names no date counts as day 0, as an unset one does.
double OleDateOf(const Entity::StudyDateTime& date) {
    const QEL::Util::COleDate::Fields fields{date.Year,   date.Month,  date.Day, date.Hour,
                                             date.Minute, date.Second, 0,        0};
    double oleDate = 0.0;
    QEL::Util::COleDate::FromFields(fields, oleDate);
    return oleDate;
}

// The getter runs only on a non-null series, so the lambdas below need no check of their own.
template <typename Getter>
int Value(CQELStatistic<std::uint16_t>* series, Getter get) {
    return series != nullptr ? static_cast<int>(get(*series)) : 0;
}

} // namespace

// Stores the arguments only; the recording must stay alive until the last leak or SpO2 getter has
// run.
CVtltStatistic::CVtltStatistic(QEL::VY7::Buffer::CKXBuffer* recording,
                               const std::filesystem::path& titrationDbPath, double startOle, double endOle)
    : m_recording(recording), m_dbPath(titrationDbPath), m_start(startOle), m_end(endOle) {}

// Null means the source is missing. A read that finds no samples still returns its series, which
// is then empty. `available` is tested before `computed` because a missing source has both
// settled, and must keep giving null.
CVtltStatistic::Series* CVtltStatistic::CalculateBuf(std::uint32_t channel, Source& source) {
    if (!source.available)
        return nullptr;
    if (source.computed)
        return &source.series;
    if (m_recording == nullptr || m_recording->GetChannelDataBytesPerSecond(channel) <= 0) {
        source.computed = true;
        source.available = false;
        return nullptr;
    }
    // Position of the interval in seconds after the recording's start; negative when the interval
    // begins earlier.
    long long offset = Seconds(m_start - m_recording->GetDeviceStartTime());
    long long remaining = Seconds(m_end - m_start);
    while (remaining > 0) {
        int count = 0;
        const long long fromMs = offset * 1000;
        const long long toMs = fromMs + kChunkSeconds * 1000LL;
        // GetData takes int milliseconds, which end at 2147483647, a little under 25 days.
        // Stopping here keeps the casts below from wrapping to a wrong position.
        if (fromMs < INT32_MIN || toMs > INT32_MAX)
            break;
        const std::uint16_t* samples =
            m_recording->GetData(channel, static_cast<int>(fromMs), static_cast<int>(toMs), count);
        // The first piece without samples ends the read; what was added before it stays in the
        // series.
        if (samples == nullptr || count <= 0)
            break;
        // One sample per second on these channels.
        source.series.Add(samples, static_cast<std::size_t>(std::min<long long>(count, remaining)));
        // An interval of 4000 s takes three requests: `remaining` goes 4000, 2200, 400, and the
        // last piece adds at most 400 of its samples.
        offset += kChunkSeconds;
        remaining -= kChunkSeconds;
    }
    source.computed = true;
    return &source.series;
}

// Treats each snapshot's pressure as held until the next change and weights it by those seconds.
CVtltStatistic::Series* CVtltStatistic::CalculatePress() {
    Source& source = m_press;
    if (!source.available)
        return nullptr;
    if (source.computed)
        return &source.series;
    // Set before the database is tried, so a failed attempt is not repeated by the next getter.
    source.computed = true;
    std::vector<Entity::VtltSysSetup> snapshots;
    std::error_code error;
    // Opening a missing file would create it: a report never writes here.
    if (std::filesystem::is_regular_file(m_dbPath, error)) {
        QEL::VY7::DAL::CVtltSysSetupDao dao(m_dbPath);
        dao.GetSysSetupByStatus(-1, -1, {}, {}, snapshots);
    }
    if (snapshots.empty()) {
        source.available = false;
        return nullptr;
    }
    std::vector<double> times;
    for (const auto& snapshot : snapshots)
        times.push_back(OleDateOf(snapshot.ChangeTime));
    // Finds the setting already in force at the start: the last one changed at or before it.
    // Without one, `first` stays 0 and the time before the first change gets no weight. The rows
    // must come in ascending change time.
    std::size_t first = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (times[i] <= m_start)
            first = i;
    }
    for (std::size_t i = first; i < snapshots.size(); ++i) {
        const bool last = i + 1 == snapshots.size();
        const double next = last ? m_end : times[i + 1];
        // A setting older than the interval counts from its start: changed 600 s before it and
        // replaced 1200 s into it, it weighs 1200, not 1800.
        const double from = times[i] < m_start ? m_start : times[i];
        const long long seconds = Seconds(next - from);
        // A snapshot after the interval would weigh negatively; it has no time in it.
        if (seconds > 0)
            source.series.AddWeighted(snapshots[i].Press_Treat, static_cast<std::uint32_t>(seconds));
    }
    return &source.series;
}

int CVtltStatistic::GetPressAvg() {
    return Value(CalculatePress(), [](Series& s) { return s.GetAvg(); });
}
int CVtltStatistic::GetPressMax() {
    return Value(CalculatePress(), [](Series& s) { return s.GetMax(); });
}
int CVtltStatistic::GetPressMin() {
    return Value(CalculatePress(), [](Series& s) { return s.GetMin(); });
}
int CVtltStatistic::GetPressMedian() {
    return Value(CalculatePress(), [](Series& s) { return s.GetMedian(); });
}
int CVtltStatistic::GetPressPercent(double fraction) {
    return Value(CalculatePress(), [fraction](Series& s) { return s.GetPercent(fraction); });
}
int CVtltStatistic::GetLeakAvg() {
    return Value(CalculateBuf(kLeakChannel, m_leak), [](Series& s) { return s.GetAvg(); });
}
int CVtltStatistic::GetLeakMax() {
    return Value(CalculateBuf(kLeakChannel, m_leak), [](Series& s) { return s.GetMax(); });
}
int CVtltStatistic::GetLeakMin() {
    return Value(CalculateBuf(kLeakChannel, m_leak), [](Series& s) { return s.GetMin(); });
}
int CVtltStatistic::GetLeakMedian() {
    return Value(CalculateBuf(kLeakChannel, m_leak), [](Series& s) { return s.GetMedian(); });
}
int CVtltStatistic::GetLeakPercent(double fraction) {
    return Value(CalculateBuf(kLeakChannel, m_leak),
                 [fraction](Series& s) { return s.GetPercent(fraction); });
}
int CVtltStatistic::GetSpO2Avg() {
    return Value(CalculateBuf(kSpO2Channel, m_spo2), [](Series& s) { return s.GetAvg(); });
}
int CVtltStatistic::GetSpO2Max() {
    return Value(CalculateBuf(kSpO2Channel, m_spo2), [](Series& s) { return s.GetMax(); });
}
int CVtltStatistic::GetSpO2Min() {
    return Value(CalculateBuf(kSpO2Channel, m_spo2), [](Series& s) { return s.GetMin(); });
}
int CVtltStatistic::GetSpO2Median() {
    return Value(CalculateBuf(kSpO2Channel, m_spo2), [](Series& s) { return s.GetMedian(); });
}
int CVtltStatistic::GetSpO2Percent(double fraction) {
    return Value(CalculateBuf(kSpO2Channel, m_spo2),
                 [fraction](Series& s) { return s.GetPercent(fraction); });
}

} // namespace QEL::VY7::Common
