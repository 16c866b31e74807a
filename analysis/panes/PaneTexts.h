#pragma once
// The texts of the review program's list panes that are not shared with
// SuiteCommon's panes: the duration without leading zeros ("1:2:3.4"), the
// clock time of an offset from the recording start text, the epoch of a
// position, and the catalogue labels. The SpO2 detail and the HRV values
// come from SuiteCommon's CListTexts and CHrvRows, so both programs say the
// same there.

#include "analysis/panes/analysispanes_export.h"

#include <string>

namespace QEL::VY7::Analysis::Panes {

struct ANALYSISPANES_EXPORT PaneTexts {
    static constexpr int kEpochMs = 30000;

    // "%d:%d:%d.%d": hours, minutes, seconds, tenths (truncated).
    static std::string DurationText(int durationMs);
    // The recording start ("%Y-%m-%d %H:%M:%S") plus the whole seconds of
    // offsetMs, as "%H:%M:%S"; a start that does not parse counts as 00:00:00.
    static std::string ClockText(const std::string& recordingStart, int offsetMs);
    // Epoch of a position, from 1: offsetMs / 30000 + 1.
    static int EpochOf(int offsetMs) { return offsetMs / kEpochMs + 1; }
    // The SpO2 summary of a detail "a|b|c", three dashes for "-|-|-", else empty.
    static std::string DetailText(const std::string& detail);
    // The user's label when not empty, else the language text of the key.
    static std::string LabelOf(const std::string& userLabel, const std::string& labelKey);
    // A catalogue name with "Userdefined" in it: the text of
    // "ANALYSIS_Dlg_USERDEFINED" followed by the rest of the name; other names
    // give the language text of prefix + name.
    static std::string SubtypeNameText(const std::string& prefix, const std::string& name);
    static bool IsUserDefined(const std::string& name);
};

} // namespace QEL::VY7::Analysis::Panes
