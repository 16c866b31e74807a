#pragma once
// The text forms every report figure is printed in. One place, so the Word
// and the PDF report print the same figure the same way.

#include "reportkit/reportkit_export.h"

#include <cstdint>
#include <string>

namespace QEL::VY7::Report {

// Whole seconds as "HH:MM:SS"; the hours do not wrap at 24 ("26:00:00").
REPORTKIT_EXPORT std::string DurationText(std::uint64_t seconds);
// "%.2f%%" of a percentage.
REPORTKIT_EXPORT std::string PercentText(double percent);
// Milliseconds as seconds with tenths, truncated ("1.2" for 1299 ms).
REPORTKIT_EXPORT std::string TenthsText(std::int64_t ms);
// Hours of a time field in ms, in single precision.
REPORTKIT_EXPORT float HoursOf(std::int64_t ms);
// count / hours in `format` ("%.1f" or "%.2f"); `fallback` when the hours
// are not positive.
REPORTKIT_EXPORT std::string IndexText(std::int64_t count, float hours, const char* format,
                                       const char* fallback);
// The snore index of both reports: count per floating-point hour of the window,
// "%.1f"; "0.0" when the window is not positive.
REPORTKIT_EXPORT std::string SnoreIndexText(std::int64_t windowSeconds, std::int64_t count);

// What a report prints for a patient's measure that was never taken.
inline constexpr const char* kMissingMeasure = "\xE2\x80\x93"; // en dash
// A patient's measure as "%.0f"; the missing sign when it is 0 or below (the
// patient store reads a measure never taken as -1 or 0).
REPORTKIT_EXPORT std::string MeasureText(double value);
// A blood pressure as "systolic/diastolic"; the missing sign unless both are
// above 0.
REPORTKIT_EXPORT std::string BloodPressureText(double systolic, double diastolic);
// A measure text followed by its unit; the missing sign stays alone.
REPORTKIT_EXPORT std::string MeasureWithUnit(const std::string& text, const std::string& unit);

// The study's date-time form "%Y-%m-%d %H:%M:%S" as an OLE date; false (and
// `oleDate` untouched) for a text that is no such date-time.
REPORTKIT_EXPORT bool ParseStudyDateTime(const std::string& text, double& oleDate);
// An OLE date in that form; "Invalid DateTime" for a date outside the calendar.
REPORTKIT_EXPORT std::string StudyDateTimeText(double oleDate);
// Clock text of the start plus `seconds`: "%d-%.2d-%.2d %.2d:%.2d:%.2d"; every
// field -1 when the start is not valid.
REPORTKIT_EXPORT std::string ClockText(bool startValid, double startOle, std::int64_t seconds);

// A pressure stored in half units: "8" for 16, "7.5" for 15.
REPORTKIT_EXPORT std::string HalfUnitText(unsigned value);
// The ventilator mode names of the titration table; empty for other codes.
REPORTKIT_EXPORT std::string VentilatorModeName(unsigned mode);

// Whole seconds between two OLE dates, rounded to the nearest second.
REPORTKIT_EXPORT std::int64_t SecondsBetween(double fromOle, double toOle);

} // namespace QEL::VY7::Report
