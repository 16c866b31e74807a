#pragma once
// The rules behind the signal view's window that need no window: the wheel
// zoom of a curve's scale, the callipers and straightedge figures, the
// texts of the tooltips, the respiratory letter keys and the element types
// of technician markers. The curve handler and the view call these and only
// pass the results on.

#include "analysis/view/analysisview_export.h"

#include "analysis/shell/StudyDatabaseRows.h"

#include <string>
#include <vector>

namespace QEL::VY7::Analysis::View::ViewRules {

// A Zoom text: "a/b" is a / b, anything else a number (0 when none).
ANALYSISVIEW_EXPORT double ParseZoom(const std::string& text);

// One wheel step over a curve's title. Refused steps keep the range and
// store nothing.
struct ZoomStep {
    bool accepted = false;
    int newMin = 0;
    int newMax = 0;
    // The texts stored in ChannelInfoTable and the curve's new subtitle.
    std::string zoomText;
    std::string sensitivityText;
    std::string subTitle;
};
ANALYSISVIEW_EXPORT ZoomStep WheelZoom(const ChannelInfoRow& row, int notches, int vMin, int vMax);

// "%.3f" of the sensitivity as shown (mV for the ECG curves 9-11, tenths
// for the ventilator channels 65-67) followed by the unit without its "-".
ANALYSISVIEW_EXPORT std::string SensitivitySubTitle(const ChannelInfoRow& row, double sensitivity);

// The callipers text of a curve (type 0 waveform, 1 discrete levels, 2
// beats); `channelCode` -1 for a curve without a channel. Empty for other
// types (the text stays unchanged).
struct CallipersInput {
    int curveType = 0;
    int channelCode = -1;
    std::string title;
    std::string subTitle;
    double valueRatio = 1.0;
    int vAxisMin = 0;
    int vAxisMax = 0;
    int firstTime = 0;
    int firstValue = 0;
    int secondTime = 0;
    int secondValue = 0;
};
ANALYSISVIEW_EXPORT std::string CallipersText(const CallipersInput& in);

// Height of the straightedge in value units: 75 units of the subtitle's
// scale; `fallback` when the subtitle holds no positive number.
ANALYSISVIEW_EXPORT int StraightedgeHeight(const std::string& subTitle, int vAxisMin, int vAxisMax,
                                           int curveType, int fallback);

// "m:s.t" of an event's length: minutes within the hour, seconds, tenths.
ANALYSISVIEW_EXPORT std::string EventDurationText(int durationMs);
// "%H:%M:%S" of the recording's start plus `ms`.
ANALYSISVIEW_EXPORT std::string ClockText(int startHour, int startMinute, int startSecond, long long ms);

// The value part of a curve point's tooltip. For the body position the
// text is a LangPack key (`isKey` set); an unsure position (3 or 6) gives
// its key too, shown inside the tooltip.
struct PointValue {
    std::string text;
    bool isKey = false;
};
ANALYSISVIEW_EXPORT PointValue PointValueText(const ChannelInfoRow& row, int value,
                                              const std::string& deviceModel);

// Sub-type of a respiratory letter key (C 2, H 4, L 5, M 3, O 1, either
// case); -1 for any other key.
ANALYSISVIEW_EXPORT int RespiratorySubtypeOfKey(char key);

// Element types of a technician-marker catalogue row: one for a sub-type
// above 100, three (started, passed, failed) for a biocalibration step.
ANALYSISVIEW_EXPORT std::vector<unsigned> MarkerElementTypes(int type, int subtype);
// Element type of a placed marker.
ANALYSISVIEW_EXPORT unsigned MarkerLabelType(int subtype, int bioCalibrationStatus);

} // namespace QEL::VY7::Analysis::View::ViewRules
