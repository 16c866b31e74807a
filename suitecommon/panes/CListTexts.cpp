/*
 * Turns event times, durations and stored detail strings into the numbers and texts of the event
 * lists. The functions keep no state between calls; only DetailText depends on the current
 * language, through its titles. Input that cannot be shown, such as a date that does not convert
 * or a detail of another form, gives an empty text.
 */
#include "suitecommon/panes/CListTexts.h"

#include "foundation/utility/COleDate.h"
#include "platform/langpack/CQelLangPack.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace QEL::VY7::Common {

namespace {

// For a text of blanks only, `first` reaches the end and `last` the beginning, so the comparison
// fails and the result is empty. The unsigned char matters because isspace is undefined for
// negative values.
std::string Trimmed(const std::string& text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

// Three whole numbers joined by '|', as sscanf("%d|%d|%d") reads them.
bool ThreeNumbers(const std::string& text, int& first, int& second, int& third) {
    return std::sscanf(text.c_str(), "%d|%d|%d", &first, &second, &third) == 3;
}

} // namespace

int CListTexts::EpochOf(int timeMs, int reviewOffset) {
    // Widened first, so that the subtraction cannot overflow an int.
    const long long elapsed = static_cast<long long>(timeMs) - reviewOffset;
    // Epochs last 30 seconds and count from 1: 29999 ms after the offset is still epoch 1, 30000
    // ms is epoch 2.
    return static_cast<int>(elapsed / 1000 / 30 + 1);
}

std::string CListTexts::ClockText(double recordingStart, int timeMs) {
    // Part seconds of the event time are dropped before adding: 1999 ms moves the clock by 1000
    // ms.
    const double at = Util::COleDate::AddMs(recordingStart, static_cast<std::int64_t>(timeMs / 1000) * 1000);
    Util::COleDate::Fields fields;
    if (!Util::COleDate::ToFields(at, fields))
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", fields.hour, fields.minute, fields.second);
    return text;
}

std::string CListTexts::DurationText(int durationMs) {
    const int hours = durationMs / 3600000;
    // `seconds` is what remains after the full hours: 3725460 ms gives 1 hour, 125 seconds and 4
    // tenths, shown as "1:02:05.4". Tenths are cut, not rounded, and below one hour the hour part
    // is left out: 65250 ms gives "1:05.2".
    const int seconds = durationMs / 1000 - hours * 3600;
    const int tenths = (durationMs % 1000) / 100;
    char text[48];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%d:%02d:%02d.%d", hours, seconds / 60, seconds % 60, tenths);
    else
        std::snprintf(text, sizeof text, "%d:%02d.%d", seconds / 60, seconds % 60, tenths);
    return text;
}

std::string CListTexts::DetailText(const std::string& detail) {
    const std::string text = Trimmed(detail);
    if (text.empty())
        return {};
    const std::string initialTitle = LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_InitialSpo2");
    const std::string lowestTitle = LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_LowestSpo2");
    const std::string desatTitle = LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_DesatSpo2");
    int initial = 0;
    int lowest = 0;
    int third = 0;
    // All three numbers must be present, but the drop shown is worked out from the first two:
    // "95|88|0" shows 95, 88 and 7.
    if (ThreeNumbers(text, initial, lowest, third))
        return initialTitle + ": " + std::to_string(initial) + ", " + lowestTitle + ": " +
               std::to_string(lowest) + ", " + desatTitle + ": " + std::to_string(initial - lowest);
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // Three dashes keep the titles, with a dash for each value; any other text falls through to an
    // empty detail.
    if (lower == "-|-|-")
        return initialTitle + ": -, " + lowestTitle + ": -, " + desatTitle + ": -";
    return {};
}

} // namespace QEL::VY7::Common
