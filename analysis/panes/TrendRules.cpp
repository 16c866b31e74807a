/*
 * Holds the trend pane's rules as free functions without shared state: which kind of trend a row
 * gives, which value range it gets, which targets a message reloads and how a title becomes a file
 * name. ParseWholeNumber serves both the choice of kind and the leak range; text that is not
 * wholly a number gives no value, so a bad index matches none of the index rules.
 */
#include "analysis/panes/TrendRules.h"

#include "analysis/shell/AnalysisMessages.h"

#include <charconv>
#include <cstdlib>

namespace QEL::VY7::Analysis::Panes {

namespace {

// An unset test counts as a missing channel, so it is never called while empty.
bool Has(const std::function<bool(int)>& test, int code) {
    return test && test(code);
}

bool HasEcgLead(const TrendSources& s) {
    return Has(s.hasChannel, 4370) || Has(s.hasChannel, 4882) || Has(s.hasChannel, 5650);
}

// Gives 0 for text that does not start with a number, which LeakRange relies on for K.
double ParseDouble(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

std::optional<int> ParseWholeNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a minus sign but not a plus.
    if (*first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    // Characters left over are refused as well: "12a" stops at the "a", and a number too large for
    // int sets the error.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

// The first match decides: the reserved id comes before the names, the names before the other
// indexes. A named row whose channel is missing goes on to the index tests and ends as EventCount
// when none fits, as do 16 and 17 without an ECG lead; 19 and 21 give None without their channel.
TrendKind ChooseTrendKind(const TrendInfoRow& row, const TrendSources& sources) {
    const std::string& name = row.WaveName;
    const std::optional<int> index = ParseWholeNumber(row.WaveIndex);
    if (index == kReservedTrendId)
        return TrendKind::None;
    if (name == "SleepStage")
        return TrendKind::SleepStage;
    if (name == "Position" && Has(sources.hasChannel, kPositionChannel))
        return TrendKind::Position;
    if (name == "SpO2" && Has(sources.hasChannel, kSpo2Channel))
        return TrendKind::Spo2;
    const bool pttSource = Has(sources.hasChannel, kPulseWaveChannel) && HasEcgLead(sources);
    if (name == "PTT" && pttSource)
        return TrendKind::Ptt;
    if (name == "BloodPressure" && pttSource)
        return TrendKind::BloodPressure;
    if (index == 16 && HasEcgLead(sources))
        return TrendKind::StRatio;
    if (index == 17 && HasEcgLead(sources))
        return TrendKind::StValue;
    if (index == 19)
        return Has(sources.hasVtltChannel, kVtltPressureChannel) ? TrendKind::VtltPressure : TrendKind::None;
    if (index == 21)
        return Has(sources.hasVtltChannel, kVtltLeakChannel) ? TrendKind::VtltLeak : TrendKind::None;
    return TrendKind::EventCount;
}

// The low byte is the minimum and the next byte the maximum: 0x6432 gives 50 to 100.
ValueRange Spo2Range(int zoom) {
    return {zoom & 0xFF, (zoom >> 8) & 0xFF};
}

// Same packing in steps of 10: 0x1E04 gives 40 to 300.
ValueRange PressureRange(int zoom) {
    return {(zoom & 0xFF) * 10, ((zoom >> 8) & 0xFF) * 10};
}

ValueRange LeakRange(const TrendInfoRow& row, bool* collapsed) {
    double k = ParseDouble(row.K);
    // Avoids dividing by zero when K is empty, zero or no number; 1 leaves the sensitivity
    // unscaled.
    if (k == 0.0)
        k = 1.0;
    const double half = ParseDouble(row.Sensitivity) / k * 0.5;
    ValueRange range;
    // Sensitivity 100 and K 2 make half 25, so automatic adjustment gives -25 to 25. Otherwise the
    // base value moves only the top: with base 10 the range is -10 to 35.
    if (ParseWholeNumber(row.AutoAdjust) == 1) {
        range.max = static_cast<int>(half);
        range.min = -range.max;
    } else {
        range.max = ParseWholeNumber(row.BaseValue).value_or(0) + static_cast<int>(half);
        range.min = -10;
    }
    // Equal or reversed bounds are opened to one on each side of the top: a half of 0.4 truncates
    // to 0 and becomes -1 to 1.
    const bool flat = range.min >= range.max;
    if (flat)
        range = {range.max - 1, range.max + 1};
    if (collapsed)
        *collapsed = flat;
    return range;
}

ValueRange CountRange(const std::vector<EpochEventCount>& counts) {
    // Small counts share the top of 5; a count above the top lifts it to that count plus 5, so a
    // single count of 8 gives 0 to 13.
    int top = 5;
    for (const EpochEventCount& c : counts)
        if (c.EventCount > top)
            top = c.EventCount + 5;
    return {0, top};
}

std::vector<ReloadTarget> ReloadTargets(unsigned message, long long wParam, long long lParam) {
    // The dedicated messages each stand for one fixed type, while UWM_TREND_EVENTS_CHANGED brings
    // the type in wParam. Type 8 is absent because its targets also depend on the parameters.
    auto ofType = [](int type) -> std::vector<ReloadTarget> {
        switch (type) {
            case 4:
                return {{4, 1, 3}};
            case 6:
                return {{6, 1, 4}};
            case 3:
                return {{3, 1, 9}};
            case 5:
                return {{5, 1, 5}, {5, 2, 6}, {5, 3, 7}, {5, 4, 8}, {5, 8, 18}};
            case 7:
                return {{7, 1, 13}, {7, 2, 12}};
            default:
                return {};
        }
    };
    switch (message) {
        case UWM_TREND_UPDATE_SPO2:
            return ofType(4);
        case UWM_TREND_UPDATE_SNORE:
            return ofType(6);
        case UWM_TREND_UPDATE_AROUSAL:
            return ofType(3);
        case UWM_TREND_UPDATE_RESPIRATION:
            return ofType(5);
        case UWM_TREND_UPDATE_ECG:
            return ofType(7);
        case UWM_TREND_UPDATE_LEG: {
            std::vector<ReloadTarget> targets;
            // Here -1 leaves a target out, so two of them give an empty list.
            if (wParam != -1)
                targets.push_back({8, 1, 10});
            if (lParam != -1)
                targets.push_back({8, 2, 11});
            return targets;
        }
        case UWM_TREND_EVENTS_CHANGED:
            // Unlike in the leg message, -1 in lParam selects both targets here.
            if (wParam == 8) {
                if (lParam == 1)
                    return {{8, 1, 10}};
                if (lParam == 2)
                    return {{8, 2, 11}};
                if (lParam == -1)
                    return {{8, 1, 10}, {8, 2, 11}};
                return {};
            }
            return ofType(static_cast<int>(wParam));
        default:
            return {};
    }
}

std::string SafePictureName(std::string_view label) {
    // Room for ".bmp" inside the usual 255-byte limit of one name.
    constexpr std::size_t kMaxName = 200;
    std::string name;
    for (unsigned char c : label) {
        // The bytes are unsigned so that those of UTF-8 letters do not compare as negative, pass
        // for control characters and turn into underscores.
        const bool reserved = c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' ||
                              c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
        name.push_back(reserved ? '_' : static_cast<char>(c));
    }
    // Pairs are replaced from the left and single dots stay: "a...b" becomes "a__.b".
    for (std::size_t at = name.find(".."); at != std::string::npos; at = name.find("..", at))
        name.replace(at, 2, "__");
    if (name.size() > kMaxName) {
        name.resize(kMaxName);
        // Never end inside a UTF-8 sequence.
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.pop_back();
        // The lead byte goes too, so a non-ASCII character at the cut is dropped whole.
        if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80))
            name.pop_back();
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.back() = '_';
    // An empty title would otherwise leave SaveOne with nothing but the extension as file name.
    if (name.empty() || name == ".")
        name = "_";
    return name;
}

} // namespace QEL::VY7::Analysis::Panes
