#pragma once
// The trend pane's plain rules: which kind of trend a trend-table row
// becomes, the value ranges of the kinds, the one position function of
// stages and bars, and which trends a window message reloads. No window,
// no database.

#include "analysis/shell/StudyDatabaseRows.h"
#include "analysis/panes/analysispanes_export.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QEL::VY7::Analysis::Panes {

enum class TrendKind {
    None, // not built (reserved id 20, missing ventilator data)
    SleepStage,
    Position,
    Spo2,
    Ptt,
    BloodPressure,
    StRatio,
    StValue,
    VtltPressure,
    VtltLeak,
    EventCount
};

// What the recordings offer; a null function means the recording is not open.
struct TrendSources {
    std::function<bool(int code)> hasChannel;
    std::function<bool(int code)> hasVtltChannel;
};

// Channel codes the trends read.
inline constexpr int kPulseWaveChannel = 12;
inline constexpr int kPositionChannel = 19;
inline constexpr int kSpo2Channel = 21;
inline constexpr int kVtltLeakChannel = 66;
inline constexpr int kVtltPressureChannel = 67;
inline constexpr int kReservedTrendId = 20;

// The first matching rule of the pane's table; a named kind without its
// source falls through to the event-count rule.
ANALYSISPANES_EXPORT TrendKind ChooseTrendKind(const TrendInfoRow& row, const TrendSources& sources);

// A whole decimal number and nothing else ("-", "", "3x" give nothing).
ANALYSISPANES_EXPORT std::optional<int> ParseWholeNumber(std::string_view text);

struct ValueRange {
    int min = 0;
    int max = 0;
    bool operator==(const ValueRange&) const = default;
};

// SpO2: low byte minimum, second byte maximum (25670 gives 70..100).
ANALYSISPANES_EXPORT ValueRange Spo2Range(int zoom);
// Ventilator pressure in stored tenths (7684 gives 40..300).
ANALYSISPANES_EXPORT ValueRange PressureRange(int zoom);
// Ventilator leak from Sensitivity, K, BaseValue and AutoAdjust; `collapsed`
// tells that lower reached upper and the range was widened by one.
ANALYSISPANES_EXPORT ValueRange LeakRange(const TrendInfoRow& row, bool* collapsed = nullptr);
// Counts per epoch: 0 to top, top starting at 5 and raised to count + 5 by a
// count above it.
ANALYSISPANES_EXPORT ValueRange CountRange(const std::vector<EpochEventCount>& counts);

// One time base for creation and reload: the first stored second of the
// recording − 2000 ms. Epoch n (1-based) covers [EpochStart(n), EpochStart(n + 1)),
// its count bar stands at its end.
class ANALYSISPANES_EXPORT TrendTimeBase {
public:
    TrendTimeBase() = default;
    explicit TrendTimeBase(int firstStoredMs) : m_base(firstStoredMs - 2000) {}
    int Base() const { return m_base; }
    int DeviceToX(int deviceMs) const { return deviceMs - 2000; }
    int EpochStart(int epoch) const { return m_base + 30000 * (epoch - 1); }
    int EpochBar(int epoch) const { return m_base + 30000 * epoch; }

private:
    int m_base = -2000;
};

// One event-count trend a message reloads.
struct ReloadTarget {
    int type = 0;
    int subtype = 0;
    int trendId = 0;
    bool operator==(const ReloadTarget&) const = default;
};

// The trends a reload message names, in order; empty for any other message.
ANALYSISPANES_EXPORT std::vector<ReloadTarget> ReloadTargets(unsigned message, long long wParam,
                                                             long long lParam);

// The label made one safe file-name component: separators, "..", control and
// reserved characters replaced by '_', cut to a length that fits a file name.
ANALYSISPANES_EXPORT std::string SafePictureName(std::string_view label);

} // namespace QEL::VY7::Analysis::Panes
