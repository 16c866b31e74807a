/*
 * Turns the ECG into labelled beats, then runs the arrhythmia, HRV, PTT and ST analyses on them.
 * Beats come from DetectRWaves or are handed in through SetRWaves, and each analysis works on a
 * copy sorted by time, so the stored array keeps its order. Detection and PTT need their signal
 * told through SetSignal first and otherwise return without touching earlier results; HRV and ST
 * have fallbacks. Result structs point into member vectors, so running an analysis again
 * invalidates the items it gave before.
 */
#include "detection/ecgdetect/internal/CEcgDetector.h"

#include "detection/ecgdetect/internal/CQrsDetector.h"

#include <algorithm>
#include <cmath>

namespace QEL::EcgDetect {

namespace {

constexpr int kLowestRate = ECGDETECT_LOWEST_RATE;
constexpr int kHighestRate = ECGDETECT_HIGHEST_RATE;
constexpr int kBeatsPerSecond = 5;
constexpr int kHrvBlockSeconds = 300;

// Rounds, then clamps before the cast, so 40000.2 becomes 32767 instead of wrapping to a negative
// value.
std::int16_t Short(double v) {
    return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

} // namespace

bool CEcgDetector::SetSignal(int kind, int rate, int lengthSeconds) {
    // Kind 1 is the ECG and 2 the pulse. A refused call leaves the signal told earlier in place.
    if ((kind != 1 && kind != 2) || rate < kLowestRate || rate > kHighestRate || lengthSeconds < 0) {
        return false;
    }
    (kind == 1 ? m_ecg : m_pulse) = SignalSpec{rate, lengthSeconds};
    return true;
}

namespace {

// Copies first (`data` may be the current array) and keeps the array it
// replaces alive; its own array handed back whole changes nothing.
template <typename T>
void Replace(std::vector<T>& current, std::vector<std::vector<T>>& retired, const T* data, int count) {
    if (data != nullptr && data == current.data() && static_cast<std::size_t>(count) == current.size()) {
        return;
    }
    std::vector<T> copy;
    if (data != nullptr && count > 0) {
        copy.assign(data, data + count);
    }
    // Moving a vector hands over its heap buffer, so pointers into the old array still hold. Null
    // data or a count of 0 or less also retires the array and leaves the current one empty.
    if (!current.empty()) {
        retired.push_back(std::move(current));
    }
    current = std::move(copy);
}

} // namespace

void CEcgDetector::SetRWaves(const EcgRWave* waves, int count) {
    Replace(m_waves, m_retiredWaves, waves, count);
}

void CEcgDetector::SetBeatInfo(const EcgBeatInfo* beats, int count) {
    Replace(m_beats, m_retiredBeats, beats, count);
}

bool CEcgDetector::DetectRWaves() {
    if (!m_ecg.IsTold()) {
        return false;
    }
    CSignalReader reader(m_source, 1, m_ecg, CSignalReader::kWideMarginMs);
    CQrsDetector detector(m_ecg.rate);
    Window window;
    for (int step = 0; step < reader.Steps(); ++step) {
        int from = 0;
        int to = 0;
        if (reader.Read(step, window, from, to)) {
            detector.Process(window, from, to);
        } else {
            // An unreadable step is reported, not skipped silently, so that the detector learns
            // the signal is broken there.
            detector.Gap();
        }
    }
    std::vector<Beat>& beats = detector.Beats();
    // At 5 beats per second a ten-hour night of 36000 s may keep 180000 beats; those beyond are
    // cut from the tail.
    const std::size_t cap = static_cast<std::size_t>(m_ecg.lengthSeconds) * kBeatsPerSecond;
    if (beats.size() > cap) {
        beats.resize(cap);
        if (!beats.empty()) {
            // The beat that followed was cut, so the interval to it goes too, before labelling
            // sees it.
            beats.back().rrAfter = 0.0;
        }
    }
    LabelBeats(beats);
    m_waves.clear();
    m_beats.clear();
    // Frees the retired arrays: pointers handed out before a successful detection must not be used
    // after it.
    m_retiredWaves.clear();
    m_retiredBeats.clear();
    m_waves.reserve(beats.size());
    m_beats.reserve(beats.size());
    // Both arrays are filled in step, so one index means the same beat in each.
    for (const Beat& b : beats) {
        EcgRWave w{};
        w.position = static_cast<std::int32_t>(std::lround(b.ms));
        // 0 when no edge was found: a width of the search's limits is none.
        w.qrsWidth = b.unread ? 0 : Short(b.Width());
        w.type = static_cast<std::int8_t>(b.label);
        w.direction = static_cast<std::int8_t>(b.direction);
        w.rr = static_cast<std::int32_t>(std::lround(b.rr));
        w.amplitude = Short(b.amplitude);
        // Stored in thousandths: 0.953 becomes 953.
        w.similarity = Short(b.similarity * 1000.0);
        m_waves.push_back(w);
        EcgBeatInfo info{};
        info.position = w.position;
        info.qrsOnset = Short(b.onsetMs);
        info.qrsOffset = Short(b.offsetMs);
        info.similarity = w.similarity;
        info.label = w.type;
        info.premature = b.premature ? 1 : 0;
        info.rrAfter = static_cast<std::int32_t>(std::lround(b.rrAfter));
        m_beats.push_back(info);
    }
    return true;
}

std::vector<EcgRWave> CEcgDetector::SortedWaves() const {
    std::vector<EcgRWave> w = m_waves;
    std::stable_sort(w.begin(), w.end(),
                     [](const EcgRWave& a, const EcgRWave& b) { return a.position < b.position; });
    return w;
}

void CEcgDetector::AnalyzeArrhythmia(const ArrhythmiaRuleInput& rule) {
    m_arrhythmias = FindArrhythmias(SortedWaves(), ArrhythmiaRules::From(rule));
    m_arrhythmiaResult.count = static_cast<std::int32_t>(m_arrhythmias.size());
    m_arrhythmiaResult.items = m_arrhythmias.empty() ? nullptr : m_arrhythmias.data();
}

void CEcgDetector::AnalyzeHrv() {
    const std::vector<EcgRWave> waves = SortedWaves();
    int seconds = m_ecg.lengthSeconds;
    if (!m_ecg.IsTold()) {
        // With no ECG told, the last beat's position in ms stands for the length: 1234567 gives
        // 1234 s.
        seconds = waves.empty() ? 0 : waves.back().position / 1000;
    }
    // Whole blocks only: 1234 s makes 4, and the last 34 s are left out.
    AnalyzeHrvBlocks(waves, seconds / kHrvBlockSeconds, m_bands, m_spectra, m_statistics);
}

void CEcgDetector::SetPttParams(int systolic, int diastolic) {
    const bool valid =
        systolic >= 40 && systolic <= 300 && diastolic >= 40 && diastolic <= 300 && diastolic < systolic;
    // An invalid pair, such as 80 over 80, drops any earlier calibration for the default one.
    m_calibration = valid ? PttCalibration{systolic, diastolic} : PttCalibration{};
}

const PttResult* CEcgDetector::AnalyzePtt() {
    if (!m_pulse.IsTold()) {
        return nullptr;
    }
    CSignalReader reader(m_source, 2, m_pulse);
    int median = 0;
    m_ptt = AnalyzePttBlocks(SortedWaves(), reader, m_pulse.lengthSeconds, m_calibration, median);
    m_pttReleased = false;
    m_pttResult.count = static_cast<std::int32_t>(m_ptt.size());
    m_pttResult.medianPtt = median;
    m_pttResult.items = m_ptt.empty() ? nullptr : m_ptt.data();
    return &m_pttResult;
}

void CEcgDetector::AnalyzeSt(const StAnalysisInput& input) {
    // A told ECG takes precedence; the input's own rate and length count only without one.
    SignalSpec spec = m_ecg;
    if (!spec.IsTold()) {
        spec = SignalSpec{
            input.sampleRate >= kLowestRate && input.sampleRate <= kHighestRate ? input.sampleRate : 0,
            std::max(0, input.lengthSeconds)};
    }
    // Cleared first, so that without a usable signal the result is empty, not the previous run's.
    m_st.clear();
    if (spec.IsTold()) {
        CSignalReader reader(m_source, 1, spec);
        m_st = AnalyzeStBlocks(SortedWaves(), reader, spec.rate, StPoints::From(input));
    }
    m_stResult.count = static_cast<std::int32_t>(m_st.size());
    m_stResult.items = m_st.empty() ? nullptr : m_st.data();
}

} // namespace QEL::EcgDetect
