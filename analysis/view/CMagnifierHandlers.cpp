/*
 * Drives the magnifier and navigator windows of the signal view. CMagnifierFill::Magnifier
 * attaches one shared handler to the magnifier's container, gives it the analysis context, and
 * fills the curve from the raw recording with the channel's stored filter settings. That context
 * is what the handler later uses to look up the channel when the user zooms. The navigator handler
 * passes the span of its event to the trend pane through a callback.
 */
#include "analysis/view/CMagnifierHandlers.h"

#include "analysis/view/CViewSources.h"
#include "analysis/view/CWaveFill.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXEvent.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace QEL::VY7::Analysis::View {

using Buffer::CKXBuffer;
using Curve::CKXCurve;

namespace {

// Strips the character from both ends only: "-uV-" becomes "uV", while one inside the text stays.
// Text made up of nothing else gives an empty string.
std::string Trimmed(const std::string& text, char c) {
    const std::size_t first = text.find_first_not_of(c);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(c) - first + 1);
}

} // namespace

CMagnifierKXHandler::~CMagnifierKXHandler() = default;

// Accepts a plain number or a fraction: "2" gives 2.0 and "1/2" gives 0.5. A zero denominator or
// unreadable text gives 0, which PreZoomCurve takes as no zoom possible.
double CMagnifierKXHandler::ZoomValue(const std::string& zoom) {
    const std::size_t slash = zoom.find('/');
    if (slash == std::string::npos)
        return std::strtod(zoom.c_str(), nullptr);
    const double denominator = std::strtod(zoom.c_str() + slash + 1, nullptr);
    return denominator == 0.0 ? 0.0 : std::strtod(zoom.substr(0, slash).c_str(), nullptr) / denominator;
}

void CMagnifierKXHandler::PreZoomCurve(void* curve, int notches, QPoint /*point*/, int vMin, int vMax,
                                       int& newMin, int& newMax) {
    // The current range is set as the result first, so each early return below leaves the axis
    // unchanged.
    newMin = vMin;
    newMax = vMax;
    auto* magnifierCurve = static_cast<CKXCurve*>(curve);
    if (magnifierCurve == nullptr || m_context == nullptr)
        return;
    std::vector<ChannelInfoRow> rows;
    CStudyDatabase& db = m_context->m_db;
    db.OpenAnalysisDb(AnalysisFolderOf(*m_context));
    db.ReadChannelInfoRows(StudyDb::Analysis, "SELECT * FROM ChannelInfoTable WHERE WaveIndex = ?",
                           {static_cast<int>(magnifierCurve->GetID())}, rows);
    db.CloseAnalysisDb();
    if (rows.size() != 1)
        return;
    const ChannelInfoRow& row = rows.front();
    const double zoom = ZoomValue(row.Zoom);
    // The step starts from the stored zoom, not from the range on screen, and only the sign of
    // notches matters: positive doubles the zoom, anything else halves it.
    const double zoomed = notches > 0 ? zoom * 2.0 : zoom / 2.0;
    if (zoomed == 0.0 || row.K == 0.0f)
        return;
    // With Sensitivity 100, Zoom "1/2", K 0.5 and a positive notch, zoomed is 1.0, sensitivity 100
    // and halfValue 100. Around a BaseValue of 0 the axis then runs from -100 to 100.
    const double sensitivity = row.Sensitivity / zoomed;
    const double halfValue = sensitivity / row.K * 0.5;
    // Written as a negated range test so that NaN is rejected too; converting such a value to an
    // integer would be undefined.
    if (!(halfValue > -2147483648.0 && halfValue < 2147483647.0))
        return;
    const long long half = static_cast<long long>(halfValue);
    const long long lo = row.BaseValue - half;
    const long long hi = row.BaseValue + half;
    // A range beyond the limits is refused as a whole, not clamped. The test lo < hi also rejects
    // a half value that was cut down to 0, which would leave an axis without height. The subtitle
    // changes only together with the range.
    if (lo >= -8388608 && lo <= 8388606 && hi >= -8388607 && hi <= 8388606 && lo < hi) {
        newMin = static_cast<int>(lo);
        newMax = static_cast<int>(hi);
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", sensitivity);
        magnifierCurve->SetSubTitleText(text + Trimmed(row.DataUnit, '-'));
    }
}

void CMagnifierKXHandler::Callipers(void* curve, int startTime, int startValue, int currentTime,
                                    int currentValue, std::string& text) {
    // Without a callback the base handler supplies the text.
    if (m_callipers)
        m_callipers(curve, startTime, startValue, currentTime, currentValue, text);
    else
        CKXHandler::Callipers(curve, startTime, startValue, currentTime, currentValue, text);
}

CNavigatorHandler::~CNavigatorHandler() = default;

// Overridden with an empty body, so a change of the refresh line has no effect in the navigator.
void CNavigatorHandler::RefreshLineChange(void* /*window*/, int /*oldTime*/, int /*newTime*/) {}

// Start and end of the event travel as the two message parameters. Without an event or a callback
// nothing is sent.
void CNavigatorHandler::Send(void* event) {
    const auto* element = static_cast<Curve::Element::CKXEvent*>(event);
    if (element == nullptr || !m_toTrendPane)
        return;
    m_toTrendPane(UWM_TREND_NAVIGATOR_CHANGED, static_cast<Win32::WPARAM>(element->GetStart()),
                  static_cast<Win32::LPARAM>(element->GetEnd()));
}

int CNavigatorHandler::EventChange(void* /*curve*/, void* event, void* /*previous*/) {
    Send(event);
    return 1;
}

// Sends the same message as EventChange, so the trend pane follows the event while it is being
// changed, not just at the end.
void CNavigatorHandler::EventChanging(void* /*curve*/, void* event, void* /*previous*/) {
    Send(event);
}

CMagnifierKXHandler& CMagnifierFill::Handler() {
    // Created on first use and shared by every magnifier, so the context set last applies to all
    // of them.
    static CMagnifierKXHandler handler;
    return handler;
}

void CMagnifierFill::Magnifier(AnalysisContext& context, CKXCurve* curve, CKXCurve* magnifierCurve,
                               int fromMs, int toMs) {
    if (curve == nullptr || magnifierCurve == nullptr)
        return;
    CMagnifierKXHandler& handler = Handler();
    // The handler keeps this pointer after the call returns, so the context has to outlive its use
    // in zooming.
    handler.SetContext(&context);
    if (magnifierCurve->GetContainer() != nullptr)
        magnifierCurve->GetContainer()->SetHandler(&handler);
    CKXBuffer reader(3600, 1, 0);
    if (reader.Open(context.m_strRawDataPath, CKXBuffer::kModeRead, nullptr, 0) != 1) {
        reader.Close();
        return;
    }
    // The caller's times are on the review axis, while the reader works on the shifted one.
    const int start = fromMs + kReviewAxisShiftMs;
    const int end = toMs + kReviewAxisShiftMs;
    int entries = 0;
    // Called only for the number of entries; the returned time is not used. With no entries the
    // curve is left unfilled.
    reader.GetDeviceTime(start, entries);
    std::vector<ChannelInfoRow> rows;
    context.m_db.OpenAnalysisDb(AnalysisFolderOf(context));
    context.m_db.ReadChannelInfoRows(StudyDb::Analysis,
                                     "SELECT * FROM ChannelInfoTable WHERE ShowFlag = 1 AND WaveIndex = ?",
                                     {static_cast<int>(curve->GetID())}, rows);
    context.m_db.CloseAnalysisDb();
    const ChannelInfoRow row = rows.size() == 1 ? rows.front() : ChannelInfoRow{};
    if (entries > 0)
        UpdateSingleWaveDataExceptEvents(row, context.m_strNotchFrequency, magnifierCurve, start, end,
                                         reader);
    // Closed only after the fill, which still reads samples through it.
    reader.Close();
}

// Expects times already on the reader's axis. Channels 71 to 100 are not drawn, and 19 and 21 are
// filled from per-second values and return before the filter settings and axis reversal that apply
// to the other channels.
void CMagnifierFill::UpdateSingleWaveDataExceptEvents(const ChannelInfoRow& row, const std::string& notchText,
                                                      CKXCurve* curve, int startMs, int endMs,
                                                      CKXBuffer& reader) {
    const int code = row.WaveNumber;
    if (curve == nullptr || (code >= 71 && code <= 100))
        return;
    if (code == 19) {
        CWaveFill::FillSeconds(reader, 19, startMs, endMs, curve, SecondKind::Position);
        return;
    }
    if (code == 21) {
        CWaveFill::FillSeconds(reader, 21, startMs, endMs, curve, SecondKind::Spo2Magnifier);
        return;
    }
    WaveRequest request;
    request.channelCode = code;
    request.sampleRate = row.WaveSampleFrequency;
    request.highPass = row.HighPassFrequencyCurrent;
    request.lowPass = row.LowPassFrequencyCurrent;
    request.notch = row.NotchFilterFlagCurrent;
    request.notchFrequency = std::atoi(notchText.c_str());
    request.startMs = startMs;
    request.endMs = endMs;
    CWaveFill::FillFull(reader, request, curve);
    curve->VAxisReverse(row.Reversal);
}

} // namespace QEL::VY7::Analysis::View
