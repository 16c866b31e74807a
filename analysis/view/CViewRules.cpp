/*
 * Turns channel rows, axis ranges and raw values into zoom steps, display texts and element type
 * numbers, working from the arguments alone and keeping no state. The wheel zoom parses the stored
 * zoom text, scales it and formats new texts, among them the subtitle. The callipers and the
 * straightedge go the other way and read a scale back out of a subtitle, so a change to its form,
 * a number followed by a unit, affects them too.
 */
#include "analysis/view/CViewRules.h"

#include "analysis/shell/CNumericText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace QEL::VY7::Analysis::View::ViewRules {

namespace {

bool IsEcgCurve(int curveId) {
    return curveId >= 9 && curveId <= 11;
}

bool IsVentilator(int code) {
    return code >= 65 && code <= 67;
}

std::string Printf(const char* format, auto... values) {
    // snprintf cuts longer output at 255 characters and still terminates it, so a very long title
    // shortens the text instead of overrunning the buffer. Strings must be passed as c_str().
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Only dashes at the two ends go: "-uV-" becomes "uV", while a dash inside stays. A text of
// nothing but dashes gives an empty one.
std::string TrimDashes(const std::string& unit) {
    const auto first = unit.find_first_not_of('-');
    if (first == std::string::npos)
        return {};
    return unit.substr(first, unit.find_last_not_of('-') - first + 1);
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The leading number of a text, "." as decimal point whatever the locale.
double LeadingNumber(const std::string& text) {
    size_t end = 0;
    // A sign or a letter ends the scan: "100uV" gives 100, "-5" gives 0. When nothing can be
    // converted, from_chars leaves value at its initial 0.
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
        ++end;
    double value = 0.0;
    std::from_chars(text.data(), text.data() + end, value);
    return value;
}

} // namespace

double ParseZoom(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos)
        return LeadingNumber(Trim(text));
    const double denominator = LeadingNumber(Trim(text.substr(slash + 1)));
    // A missing or zero denominator gives 0 instead of a division by zero: "1/2" is 0.5, "3/" is
    // 0.
    return denominator == 0.0 ? 0.0 : LeadingNumber(Trim(text.substr(0, slash))) / denominator;
}

std::string SensitivitySubTitle(const ChannelInfoRow& row, double sensitivity) {
    double shown = sensitivity;
    // The ECG test goes by WaveIndex, the ventilator test by WaveNumber; a row that met both would
    // be divided by 1000 only.
    if (IsEcgCurve(row.WaveIndex))
        shown = sensitivity / 1000;
    else if (IsVentilator(row.WaveNumber))
        shown = sensitivity / 10;
    return CNumericText::Fixed(shown, 3) + TrimDashes(row.DataUnit);
}

// Scrolling up doubles the zoom and halves the sensitivity, so the range shrinks around its
// centre. Only the sign of notches counts, and 0 acts as a step down. With K 1, sensitivity 100
// and the range -50 to 50, one step up gives sensitivity 50 and the range -25 to 25.
ZoomStep WheelZoom(const ChannelInfoRow& row, int notches, int vMin, int vMax) {
    ZoomStep step;
    // Filled in first so that each refusal below hands back the current range.
    step.newMin = vMin;
    step.newMax = vMax;
    double zoom = ParseZoom(row.Zoom);
    double sensitivity = row.Sensitivity;
    if (notches > 0) {
        zoom *= 2;
        sensitivity /= 2;
        if (sensitivity < 0.1 || (IsEcgCurve(row.WaveIndex) && sensitivity < 1.0))
            return step;
    } else {
        zoom /= 2;
        sensitivity *= 2;
        if (zoom < 0.1)
            return step;
    }
    // A channel without its factor has no scale to zoom.
    if (!(row.K > 0.0f))
        return step;
    // Widened before the subtraction, since the distance between two extreme int bounds does not
    // fit an int.
    const long long centre = vMin + (static_cast<long long>(vMax) - vMin) / 2;
    const double half = sensitivity / row.K * 0.5;
    const double lo = std::trunc(centre - half);
    const double hi = std::trunc(centre + half);
    // Tested while still doubles, because casting a double outside the int range is undefined. The
    // last condition refuses a range that truncation has collapsed: centre 0 and half 0.4 give 0
    // for both ends.
    if (lo < -8388608.0 || lo > 8388606.0 || hi < -8388607.0 || hi > 8388606.0 || !(lo < hi))
        return step;
    step.accepted = true;
    step.newMin = static_cast<int>(lo);
    step.newMax = static_cast<int>(hi);
    step.zoomText = CNumericText::Fixed(zoom, 4);
    step.sensitivityText = CNumericText::Fixed(sensitivity, 3);
    step.subTitle = SensitivitySubTitle(row, sensitivity);
    return step;
}

std::string CallipersText(const CallipersInput& in) {
    // The two callipers may come in either order. Times 1500 and 63750 differ by 62250 ms, shown
    // as "01:2.25".
    const int dt = std::abs(in.secondTime - in.firstTime);
    const int minutes = dt / 60000;
    const double seconds = (dt % 60000) / 1000.0;
    const long long dv = std::llabs(static_cast<long long>(in.secondValue) - in.firstValue);
    if (in.curveType == 1)
        return Printf("%s %.2d:%.2f ", in.title.c_str(), minutes, seconds);
    if (in.curveType != 0 && in.curveType != 2)
        return {};
    const int c = in.channelCode;
    // These channels scale the difference by valueRatio and cut it to a whole number; the subtitle
    // serves only as the unit text.
    if (c == 21 || c == 16 || c == 31 || c == 67)
        return Printf("%s %.2d:%.2f, %d%s", in.title.c_str(), minutes, seconds,
                      static_cast<int>(dv * in.valueRatio), Trim(in.subTitle).c_str());
    std::string digits;
    std::string unit;
    // Digits and dots are collected apart from all other characters, so "200.000uV" splits into
    // "200.000" and "uV".
    for (char ch : in.subTitle)
        (std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' ? digits : unit) += ch;
    const int scale = std::atoi(digits.c_str());
    const int range = in.vAxisMax - in.vAxisMin;
    // The difference is taken as a share of the axis range: 50 of 100 at scale 200 is 100. An
    // empty range gives 0 instead of dividing by zero.
    const double value = range == 0 ? 0.0 : static_cast<double>(dv) / range * scale;
    return Printf("%s %.2d:%.2f, %.4f%s", in.title.c_str(), minutes, seconds, value, unit.c_str());
}

int StraightedgeHeight(const std::string& subTitle, int vAxisMin, int vAxisMax, int curveType, int fallback) {
    std::string text = Trim(subTitle);
    for (const char* unit : {"uV", "mV", "hPa", "%"})
        if (const std::string u = unit;
            text.size() >= u.size() && text.compare(text.size() - u.size(), u.size(), u) == 0)
            text = Trim(text.substr(0, text.size() - u.size()));
    const double scale = LeadingNumber(text);
    // Besides choosing the fallback, this keeps the division below away from a zero divisor.
    if (!(scale > 0.0))
        return fallback;
    const double range = static_cast<double>(vAxisMax) - vAxisMin;
    // At scale 150 each value unit counts as 2, so an axis range of 300 gives a height of 150.
    // Curve type 2 multiplies the scale by 1000 first.
    const double per = curveType == 2 ? scale * 1000 / 75 : scale / 75;
    return static_cast<int>(range / per);
}

std::string EventDurationText(int durationMs) {
    const int ms = durationMs < 0 ? 0 : durationMs;
    // Tenths are cut, not rounded: 75650 ms is "1:15.6". Minutes wrap after 59, so a full hour
    // reads "0:0.0".
    return Printf("%d:%d.%d", (ms / 60000) % 60, (ms % 60000) / 1000, (ms % 1000) / 100);
}

std::string ClockText(int startHour, int startMinute, int startSecond, long long ms) {
    // The LL constants keep the sum in 64 bits. A start of 23:59:50 plus 15000 ms wraps to
    // 00:00:05.
    long long seconds = startHour * 3600LL + startMinute * 60LL + startSecond + ms / 1000;
    seconds %= 86400;
    // The remainder keeps the sign of a negative sum, so one day is added to bring it back into 0
    // to 86399.
    if (seconds < 0)
        seconds += 86400;
    return Printf("%.2d:%.2d:%.2d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
}

PointValue PointValueText(const ChannelInfoRow& row, int value, const std::string& deviceModel) {
    std::string unit;
    for (char c : row.DataUnit)
        if (c != '-')
            unit += c;
    // The channels picked out by code here take the value without BaseValue and K; the rest reach
    // the linear conversion at the end.
    const int code = row.WaveNumber;
    if (code == 21 || code == 31)
        return {Printf("%d %s", value, unit.c_str())};
    if (IsVentilator(code))
        return {Printf("%.3f %s", value / 10.0, unit.c_str())};
    if (code == 16) {
        // rfind with position 0 is a prefix test, so longer model names with the same start match
        // too. A value of 190 shows as 95.000 for these models and 19.000 for others.
        const bool rq = deviceModel.rfind("RQ-600", 0) == 0 || deviceModel.rfind("RQ-1000", 0) == 0;
        return {Printf("%.3f %s", rq ? value * 0.5 : value / 10.0, unit.c_str())};
    }
    if (code == 19) {
        switch (value) {
            case 0:
                return {"POSITION_UNSURE", true};
            case 1:
                return {"POSITION_PRONE", true};
            case 2:
                return {"POSITION_SUPINE", true};
            case 3:
                return {"POSITION_NO_SIT", true};
            case 4:
                return {"POSITION_LEFT", true};
            case 5:
                return {"POSITION_RIGHT", true};
            case 6:
                return {"POSITION_NO_HANDSTAND", true};
            default:
                return {};
        }
    }
    // Value 300 with base 100 and K 0.5 gives 100.000, or 0.100 on an ECG curve.
    double shown = (static_cast<double>(value) - row.BaseValue) * row.K;
    if (IsEcgCurve(row.WaveIndex))
        shown /= 1000;
    return {Printf("%.3f %s", shown, unit.c_str())};
}

int RespiratorySubtypeOfKey(char key) {
    // The results are positive for known letters, so RetypeByKey can take a negative one as "not a
    // respiratory key".
    switch (std::tolower(static_cast<unsigned char>(key))) {
        case 'c':
            return 2;
        case 'h':
            return 4;
        case 'l':
            return 5;
        case 'm':
            return 3;
        case 'o':
            return 1;
        default:
            return -1;
    }
}

std::vector<unsigned> MarkerElementTypes(int type, int subtype) {
    // Both parts are masked to one byte so that neither spills into the other. Type 9 with
    // sub-type 105 gives 0x969; with sub-type 2 it gives 0x906, 0x907 and 0x908.
    const unsigned main = static_cast<unsigned>(type & 0xFF) << 8;
    if (subtype > 100)
        return {main | static_cast<unsigned>(subtype & 0xFF)};
    std::vector<unsigned> types;
    for (int k = 0; k < 3; ++k)
        types.push_back(main | static_cast<unsigned>((subtype * 3 + k) & 0xFF));
    return types;
}

unsigned MarkerLabelType(int subtype, int bioCalibrationStatus) {
    // Must number the items as MarkerElementTypes does, with the status in the place of k:
    // sub-type 2 with status 1 gives 0x907. A negative status counts as 0.
    const int item =
        subtype > 100 ? subtype : subtype * 3 + (bioCalibrationStatus < 0 ? 0 : bioCalibrationStatus);
    return 0x900u | static_cast<unsigned>(item & 0xFF);
}

} // namespace QEL::VY7::Analysis::View::ViewRules
