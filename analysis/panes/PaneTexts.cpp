/*
 * Builds the texts shown in the list panes. Clock times and details are formatted by CListTexts,
 * the former after StartDate has turned the recording start into a COleDate value; labels and
 * subtype names go through the language pack.
 */
#include "analysis/panes/PaneTexts.h"

#include "foundation/utility/COleDate.h"
#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/panes/CListTexts.h"

#include <cstdio>

namespace QEL::VY7::Analysis::Panes {

namespace {

constexpr const char* kUserDefined = "Userdefined";

// The start's date and time; the Unix epoch's midnight when it does not parse.
double StartDate(const std::string& text) {
    Util::COleDate::Fields fields;
    // Takes the first character after the seconds, so sscanf returns 6 without a fraction and 7
    // with one; fewer than 6 means that a field is missing.
    char tail = 0;
    double date = 0;
    // Anything after the seconds (a fraction) is ignored.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &fields.year, &fields.month, &fields.day,
                    &fields.hour, &fields.minute, &fields.second, &tail) >= 6 &&
        Util::COleDate::FromFields(fields, date) == 1)
        return date;
    return 0; // 1899-12-30 00:00:00
}

} // namespace

std::string PaneTexts::DurationText(int durationMs) {
    // 3723400 ms is 1 hour with 123 seconds left, so 2 minutes, 3 seconds and 4 tenths: "1:2:3.4".
    const int hours = durationMs / 3600000;
    const int seconds = durationMs / 1000 - hours * 3600;
    char text[64];
    std::snprintf(text, sizeof text, "%d:%d:%d.%d", hours, seconds / 60, seconds % 60,
                  (durationMs % 1000) / 100);
    return text;
}

std::string PaneTexts::ClockText(const std::string& recordingStart, int offsetMs) {
    return Common::CListTexts::ClockText(StartDate(recordingStart), offsetMs);
}

std::string PaneTexts::DetailText(const std::string& detail) {
    return Common::CListTexts::DetailText(detail);
}

std::string PaneTexts::LabelOf(const std::string& userLabel, const std::string& labelKey) {
    return userLabel.empty() ? LANGPACK::Tr(labelKey) : userLabel;
}

bool PaneTexts::IsUserDefined(const std::string& name) {
    return name.find(kUserDefined) != std::string::npos;
}

std::string PaneTexts::SubtypeNameText(const std::string& prefix, const std::string& name) {
    const std::size_t at = name.find(kUserDefined);
    if (at == std::string::npos)
        return LANGPACK::Tr(prefix + name);
    // The prefix plays no part here, and only the first occurrence is cut out: "Userdefined3"
    // gives the translated text followed by "3".
    std::string rest = name;
    rest.erase(at, std::char_traits<char>::length(kUserDefined));
    return LANGPACK::Tr("ANALYSIS_Dlg_USERDEFINED") + rest;
}

} // namespace QEL::VY7::Analysis::Panes
