/*
 * Turns the channels of a protocol into curves inside a container and keeps their buffers, texts
 * and time span consistent afterwards. InitCurve stores the container and channel set that the
 * other methods work on, so it has to run first; before that they mostly return without effect.
 * Each curve carries the address of its channel record as user data, and lookups by wave number,
 * buffer sizing and filter changes go through that link. Ventilator curves are created on demand
 * by AddVtlt and afterwards just hidden and shown again.
 */
#include "suitecommon/review/CCurveController.h"

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveDiscrete.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "studystore/CTechnicianMarkerDao.h"
#include "studystore/entity/ChannelInfo.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/channels/CVY7Channel.h"
#include "suitecommon/review/internal/CPointBudget.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace QEL::VY7::Common {

using QEL::VY7::Curve::CKXCurveDiscrete;
using QEL::VY7::Curve::COLORREF;

// The entry count has to match kCurveSpanCount: with fewer rows the rest would be zero-filled,
// leaving null text keys for hosts that walk the table.
const CurveTimeSpan CCurveController::CurveSpan[kCurveSpanCount] = {
    {1000, "daq_timespan_1s"},     {2000, "daq_timespan_2s"},    {5000, "daq_timespan_5s"},
    {10000, "daq_timespan_10s"},   {15000, "daq_timespan_15s"},  {20000, "daq_timespan_20s"},
    {30000, "daq_timespan_30s"},   {60000, "daq_timespan_1m"},   {120000, "daq_timespan_2m"},
    {180000, "daq_timespan_3m"},   {240000, "daq_timespan_4m"},  {300000, "daq_timespan_5m"},
    {600000, "daq_timespan_10m"},  {900000, "daq_timespan_15m"}, {1200000, "daq_timespan_20m"},
    {1800000, "daq_timespan_30m"}, {3600000, "daq_timespan_1h"}};

const std::uint32_t CCurveController::VtltBID[3] = {kVtltPressure, kVtltFlow, kVtltLeak};

namespace {

// Looks in the common language pack first, then in the current one. With neither, the key itself
// is returned, so a caption is still distinguishable.
std::string Text(const char* key) {
    QEL::LANGPACK::CQelLangPack* pLang = GetCommonLangPack();
    if (pLang == nullptr)
        pLang = QEL::LANGPACK::CQelLangPack::Current();
    return pLang ? (*pLang)[key] : std::string(key);
}

// Copies the pointers into a vector, so callers can loop without handling a null container or a
// separate count.
std::vector<CCurveController::CKXCurve*> AllCurves(const CCurveController::CKXContainer* container) {
    if (container == nullptr)
        return {};
    int count = 0;
    CCurveController::CKXCurve* const* curves = container->GetAllCurves(count);
    return {curves, curves + count};
}

} // namespace

CCurveController::CCurveController() = default;
CCurveController::~CCurveController() = default;

// Matches exact values: 30000 gives "daq_timespan_30s", while 30001 gives null.
const char* CCurveController::SpanTextKey(int milliseconds) {
    for (const CurveTimeSpan& span : CurveSpan)
        if (span.Milliseconds == milliseconds)
            return span.TextKey;
    return nullptr;
}

// The user data is cast back without a type check, so a curve in this container must carry either
// zero or a ChannelInfo address there.
CCurveController::ChannelInfo* CCurveController::ChannelOf(const CKXCurve* curve) {
    return curve ? reinterpret_cast<ChannelInfo*>(curve->GetUserData()) : nullptr;
}

// Curves that are not discrete are left alone. The codes are not contiguous, 3 has no level, so
// they cannot be replaced by a running index. Calling this again after a language switch updates
// the texts of the same codes.
void CCurveController::SetPositionLevels(CKXCurve* curve) {
    auto* levels = dynamic_cast<CKXCurveDiscrete*>(curve);
    if (levels == nullptr)
        return;
    levels->AddOrUpdateScale(0, Text("daq_curve_position_unsure"), 0);
    levels->AddOrUpdateScale(1, Text("daq_curve_position_prostrate"), 0);
    levels->AddOrUpdateScale(2, Text("daq_curve_position_supine"), 0);
    levels->AddOrUpdateScale(4, Text("daq_curve_position_left"), 0);
    levels->AddOrUpdateScale(5, Text("daq_curve_position_right"), 0);
}

// Dereferences the curve, the channel record and m_channel without checks, so callers establish
// all three first. It also stores the link that ChannelOf reads.
void CCurveController::DecorateCurve(CKXCurve* curve, ChannelInfo* info, COLORREF titleColour) const {
    curve->SetMainTitleText(info->WaveLabel);
    std::string scale;
    m_channel->GetPhysicalValue(info, scale);
    curve->SetSubTitleText(scale);
    int low = 0;
    int high = 0;
    m_channel->GetDigitalRange(info, info->Zoom, low, high);
    curve->SetVAxisTitleRange(low, high);
    curve->SetTitleColor(titleColour);
    curve->SetCurveColorAndWidth(static_cast<COLORREF>(info->Color), 1);
    curve->SetMainTitleTextColor(static_cast<COLORREF>(info->Color));
    // The curve keeps this raw address, so the record must neither move nor be freed while the
    // curve exists.
    curve->SetUserData(reinterpret_cast<std::uintptr_t>(info));
    curve->VAxisReverse(info->Reversal);
}

// Reads the channel back through the user data and the curve back through its id, so the curve
// must already be in the container and decorated. Without a positive sampling rate the buffer
// settings stay as they were.
void CCurveController::SizeNewCurve(CKXCurve* curve) const {
    const ChannelInfo* info = ChannelOf(curve);
    if (info == nullptr || info->WaveSampleFrequency <= 0)
        return;
    int maxPoints = 0;
    int delPoints = 0;
    GetMaxAndDelPoint(curve->GetID(), curve->GetHAxisSpan(), maxPoints, delPoints);
    curve->ReservePoints(maxPoints);
    curve->SetMaxPoints(maxPoints, delPoints);
}

// Walks the protocol in order and uses the position as the curve id. Skipped channels leave a gap:
// if entry 2 has no definition, entry 3 still gets id 3. Callers may therefore get fewer curves
// than the protocol has codes, although the result is 1.
int CCurveController::InitCurve(CKXContainer* container, CVY7Channel* channel) {
    m_container = container;
    m_channel = channel;
    if (m_container == nullptr)
        return 1;
    // Lets code that holds just the container find its controller again.
    m_container->SetUserData(reinterpret_cast<std::uintptr_t>(this));
    int count = 0;
    // Without a channel set the count stays 0 and the loop is skipped, so m_channel is not
    // dereferenced.
    const std::uint32_t* codes = m_channel ? m_channel->GetProtocolIDs(count) : nullptr;
    for (int i = 0; i < count; ++i) {
        ChannelInfo* info = m_channel->GetChannelInfo(codes[i]);
        if (info == nullptr) {
            QEL_LOG_WARN("Protocol channel %u has no definition; no curve", codes[i]);
            continue;
        }
        // The limit applies to the position, not to the number of curves built, because the
        // position becomes the id.
        if (i >= CKXContainer::kMaxCurves) {
            QEL_LOG_WARN("Protocol channel %u left out: a window holds %d curves", codes[i],
                         CKXContainer::kMaxCurves);
            continue;
        }
        const int code = info->WaveNumber;
        // The type is fixed at creation, and SetPositionLevels later depends on the position curve
        // being discrete.
        const auto type = code == kPosition ? CKXCurve::TypeDiscrete : CKXCurve::TypeWaveform;
        CKXCurve* curve = m_container->AddCurve(static_cast<unsigned>(i), type, 1);
        if (curve == nullptr) {
            QEL_LOG_WARN("Curve %d of channel %u refused by the window", i, codes[i]);
            continue;
        }
        if (code == kCpap) {
            curve->EnableZoom(0);
            curve->EnableDrawBackground(0);
            curve->SetCurveTextPrecision(1);
            curve->SetTitlePrecision(1);
            curve->SetValueRatio(0.1);
        } else if (code == kSpO2 || code == kPulseRate) {
            curve->EnableZoom(0);
            curve->EnableDrawBackground(0);
            curve->SetCurveTextPrecision(1);
            curve->SetTitlePrecision(0);
        } else if (code == kPosition) {
            SetPositionLevels(curve);
            curve->EnableZoom(0);
            curve->EnableDrawBackground(1);
        } else {
            curve->EnableDrawBackground(0);
            curve->SetTitlePrecision(-1);
        }
        curve->EnableAddEvent(0);
        curve->EnableChangeEvent(0);
        curve->EnableTooltip(1);
        DecorateCurve(curve, info, kTitleColor);
        // Has to follow DecorateCurve, which sets the user data that the sizing reads.
        SizeNewCurve(curve);
    }
    // Called once after the loop, when all curves are in the container.
    m_container->HypodispersionCurves();
    return 1;
}

// For each ventilator code, an existing curve is made visible again if it was hidden; otherwise a
// new one is built. Repeated calls therefore do not create duplicates.
void CCurveController::AddVtlt() {
    if (m_container == nullptr || m_channel == nullptr)
        return;
    bool created = false;
    for (const std::uint32_t code : VtltBID) {
        if (CKXCurve* curve = GetCurveByDataID(static_cast<int>(code))) {
            if (!curve->IsVisible())
                m_container->ShowCurve(curve->GetID(),
                                       static_cast<unsigned>(m_container->GetBottomCurveID()));
            continue;
        }
        ChannelInfo* info = m_channel->GetChannelInfo(code);
        // These channels have no protocol position to serve as an id, so a free one is requested.
        // A result outside 0 to kMaxCurves - 1 is treated as a full window.
        const int id = m_container->GetIdleID();
        if (info == nullptr || id < 0 || id >= CKXContainer::kMaxCurves) {
            QEL_LOG_WARN("Ventilator channel %u gets no curve (%s)", code,
                         info == nullptr ? "no definition" : "the window is full");
            continue;
        }
        CKXCurve* curve = m_container->AddCurve(static_cast<unsigned>(id), CKXCurve::TypeWaveform, 1);
        if (curve == nullptr)
            continue;
        DecorateCurve(curve, info, kTitleColor);
        curve->SetValueRatio(0.1);
        if (code == kVtltPressure)
            curve->SetCurveTextPrecision(1);
        SizeNewCurve(curve);
        curve->SetTitlePrecision(-1);
        created = true;
    }
    if (created)
        m_container->HypodispersionCurves();
}

// The curves are hidden, not removed, so a later AddVtlt finds them by wave number and shows them
// again.
void CCurveController::DelVtlt() {
    if (m_container == nullptr)
        return;
    for (const std::uint32_t code : VtltBID)
        if (CKXCurve* curve = GetCurveByDataID(static_cast<int>(code)))
            m_container->HideCurve(curve->GetID());
}

int CCurveController::GetCurveSpan() {
    return m_container ? m_container->GetHAxisSpan() : 0;
}

// Resizes the point buffers for the new span first, then moves the axis so that it starts at the
// refresh line, and repaints last.
void CCurveController::SetCurveSpan(int milliseconds) {
    if (m_container == nullptr || milliseconds == m_container->GetHAxisSpan())
        return;
    const std::int64_t refresh = m_container->GetRefreshLine();
    // Rounds up to a full second, for example 12345 to 13000. No curve is trimmed to a start
    // earlier than this.
    const std::int64_t kept =
        ((static_cast<std::int64_t>(m_container->GetHAxisDataMinMax()) + 999) / 1000) * 1000;
    for (CKXCurve* curve : AllCurves(m_container)) {
        const ChannelInfo* info = ChannelOf(curve);
        if (info == nullptr || info->WaveSampleFrequency <= 0)
            continue;
        int maxPoints = 0;
        int delPoints = 0;
        CPointBudget::Live(milliseconds, curve->GetID(), info->WaveSampleFrequency, maxPoints, delPoints);
        // Goes back from the refresh line by the whole seconds that fit between the two point
        // limits. With 12000 and 2000 points at 200 per second that is 50 seconds, so a refresh
        // line at 100000 gives 50000, unless kept is later.
        const std::int64_t from = std::max(
            refresh - static_cast<std::int64_t>((maxPoints - delPoints) / info->WaveSampleFrequency) * 1000,
            kept);
        // Old points are dropped before the new limits take effect. The start is computed in 64
        // bits and clamped because the call takes an int.
        curve->ShrinkPoints(static_cast<int>(std::clamp<std::int64_t>(from, INT_MIN, INT_MAX)), maxPoints);
        curve->SetMaxPoints(maxPoints, delPoints);
    }
    // The sum is formed in 64 bits and capped, so a refresh line near the int limit cannot wrap to
    // a negative end.
    const std::int64_t end = std::min<std::int64_t>(refresh + milliseconds, INT_MAX);
    m_container->SetHAxisRange(static_cast<int>(refresh), static_cast<int>(end));
    if (m_container->GetDrawMode() == CKXContainer::Realtime)
        m_container->AdjustRefreshFrequency();
    m_container->InvalRect();
    m_container->UpdateWnd();
}

// Rebuilds the texts that were copied into the container and its curves, since those copies do not
// follow a language switch by themselves. Without a system database the calibration part is
// skipped, but the position levels are still renewed.
void CCurveController::UpdateElementAttr() {
    if (m_container == nullptr)
        return;
    CAppPath* appPath = GetCommonAppPath();
    std::vector<Entity::TechnMarker> steps;
    if (appPath != nullptr && !appPath->GetSysDBPath().empty()) {
        DAL::CTechnicianMarkerDao dao(appPath->GetSysDBPath());
        dao.GetAllCalibration(steps);
    }
    const std::string pass = "----------" + Text("daq_biological_calibration_pass");
    const std::string fail = "----------" + Text("daq_biological_calibration_fail");
    for (const Entity::TechnMarker& step : steps) {
        // Each calibration step n owns three consecutive codes: plain, passed and failed. Step 1
        // uses 1, 2 and 3, and step 2 uses 4, 5 and 6, with the type in the byte above. The low
        // byte has room up to step 85, since 3 x 85 = 255.
        const unsigned type = static_cast<unsigned>(step.EventType_Number) & 0xFF;
        const int n = step.EventType_SubtypeNumber;
        const std::string name = Text(step.EventType_SubtypeLabelIni.c_str());
        const auto code = [type](int item) { return type << 8 | (static_cast<unsigned>(item) & 0xFF); };
        m_container->SetElementAttr(code(3 * n - 2), 0, name);
        m_container->SetElementAttr(code(3 * n - 1), 0xFF00, name + pass);
        m_container->SetElementAttr(code(3 * n), 0xFF, name + fail);
    }
    CKXCurve* position = GetCurveByDataID(kPosition);
    if (position != nullptr && position->GetType() == CKXCurve::TypeDiscrete)
        SetPositionLevels(position);
}

// Passes the change on to the channel set by wave number. No curve is reloaded here; a derived
// class that shows stored data has to do that itself.
void CCurveController::OnViewFilterChange(CKXCurve* curve, const double* lowPass, const double* highPass,
                                          int notch, int mains) {
    const ChannelInfo* info = ChannelOf(curve);
    if (m_channel == nullptr || info == nullptr)
        return;
    m_channel->OnViewFilterChange(static_cast<unsigned>(info->WaveNumber), lowPass, highPass, notch, mains);
}

void CCurveController::OnDispalyChange() {}

// AddVtlt depends on hidden curves being found here as well, since it tests visibility on the
// result.
CCurveController::CKXCurve* CCurveController::GetCurveByDataID(int waveNumber) const {
    for (CKXCurve* curve : AllCurves(m_container)) {
        const ChannelInfo* info = ChannelOf(curve);
        if (info != nullptr && info->WaveNumber == waveNumber)
            return curve;
    }
    return nullptr;
}

// Callers should preset both outputs, because an unknown id or a curve without a channel leaves
// them unchanged. The rate is passed on unchecked; SizeNewCurve filters out rates of zero or less
// beforehand.
void CCurveController::GetMaxAndDelPoint(unsigned curveId, int spanMs, int& maxPoints, int& delPoints) const {
    CKXCurve* curve = m_container ? m_container->GetCurveByID(curveId) : nullptr;
    const ChannelInfo* info = ChannelOf(curve);
    if (info == nullptr)
        return;
    CPointBudget::Live(spanMs, curveId, info->WaveSampleFrequency, maxPoints, delPoints);
}

} // namespace QEL::VY7::Common
