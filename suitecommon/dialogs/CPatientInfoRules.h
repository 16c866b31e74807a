#pragma once
// The number rules and text formats the patient dialogs share: trimming,
// lengths in characters, the age rule, the decimal patterns and ranges of
// the body measures, BMI and age arithmetic, and how a stored measure is
// shown in a box.
//
// Texts are UTF-8. Every check returns 1 when the text passes and then sets
// its value (-1 for an empty text), else 0 and leaves the value alone.

#include "suitecommon/suitecommon_export.h"

#include <cstddef>
#include <string>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CPatientInfoRules {
public:
    // Which decimal pattern a measure follows.
    enum class Pattern {
        Positive,      // entry dialog height and weight: 1, 170, 170.5 (no 0, no "1.", no ".5")
        ZeroOrMore,    // entry dialog waist, neck, blood pressure: also 0 and 0.5
        RecorderBlock, // RQ dialog: 1, 170., 170.5, 0.5 (no 0, no 0.0)
    };

    // Blanks (space, tab, line breaks) removed at both ends.
    static std::string Trim(const std::string& text);
    // Characters as the edit boxes count them (UTF-16 units).
    static std::size_t CharCount(const std::string& text);

    // Empty gives -1; else one or more decimal digits with a value of 1 to 120.
    static int CheckAge(const std::string& text, int& age);
    // Empty gives -1; else the pattern and the closed range.
    static int CheckMeasure(const std::string& text, Pattern pattern, double low, double high, float& value);

    static int CheckHeight(const std::string& text, float& value) {
        return CheckMeasure(text, Pattern::Positive, 30.0, 300.0, value);
    }
    static int CheckWeight(const std::string& text, float& value) {
        return CheckMeasure(text, Pattern::Positive, 1.0, 500.0, value);
    }
    // Waist, neck and the four blood pressures of the entry dialog.
    static int CheckBodyMeasure(const std::string& text, float& value) {
        return CheckMeasure(text, Pattern::ZeroOrMore, 0.0, 999.9, value);
    }

    // Weight x 10000 / height squared; -1 without a height above 0.
    static float ComputeBMI(float height, float weight);
    // What the BMI box shows after the height or weight box was left: "%.3f"
    // of the typed values, empty unless both are given and the height is
    // above 0.
    static std::string FormatBMI(const std::string& heightText, const std::string& weightText);
    // Whole years from the year numbers alone.
    static int AgeFromBirthYear(int birthYear, int currentYear) { return currentYear - birthYear; }
    // A stored measure in its box: "%.1f" without a trailing ".0"; empty when
    // not above 0.
    static std::string FormatMeasure(float value);
    // A stored age in its box: "%d"; empty when not above 0 (0 and -1 both
    // mean "not given").
    static std::string FormatAge(int age);
};

} // namespace QEL::VY7::Common
