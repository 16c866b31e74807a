/*
 * Carries out the user's actions on the realtime curves and writes the recordings out as the
 * picture advances. Selecting, zooming and removing go through the controller's container, the hub
 * and, when one is set, the channel properties pane, so that pane follows the curves. A zoom takes
 * two steps: PreZoomCurve changes the channel and hands back the new range, ZoomCurve then renews
 * the subtitle. Curves, events and the container arrive as void pointers and are cast unchecked,
 * so callers must pass exactly the type each method casts to.
 */
#include "acquisition/frame/CRealtimeCurveHandler.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/frame/FrameIds.h"
#include "buffer/CKXBuffer.h"
#include "buffer/CKXChannel.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXEvent.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/utility/COleDate.h"
#include "platform/langpack/CQelLangPack.h"
#include "studystore/entity/ChannelInfo.h"
#include "suitecommon/panes/CChannelPropBar.h"
#include "suitecommon/review/CCurveController.h"

#include <QWidget>

#include <cstdio>

namespace QEL::DAq::Frame {

using QEL::VY7::Common::CCurveController;
using QEL::VY7::Curve::CKXContainer;
using QEL::VY7::Curve::CKXCurve;
using QEL::VY7::Curve::Element::CKXEvent;

namespace {

// Leaves a center and a font tag open; a tip that uses it must close both after its last text, as
// CurveTip and EventTip do.
constexpr const char* kTipRule = "<br><hr color=red><br><center><font color=red>";

// Flushes the files of the hub's two recordings.
class CHubFlush : public CFlushCycle::Sink {
public:
    // Keeps only a reference, so the hub must outlive the sink; RefreshLineReachEnd makes one on
    // the stack for a single call.
    explicit CHubFlush(CDeviceHub& hub) : m_hub(hub) {}
    void FlushRecorderTime() override { m_hub.GetListener().GetRecording().FlushTime(1); }
    void FlushRecorderChannel(std::uint32_t id) override { Flush(m_hub.GetListener().GetRecording(), id); }
    void FlushVentilatorTime() override { m_hub.GetVtltListener().GetRecording().FlushTime(1); }
    void FlushVentilatorChannel(std::uint32_t id) override {
        Flush(m_hub.GetVtltListener().GetRecording(), id);
    }

private:
    static void Flush(QEL::VY7::Buffer::CKXBuffer& recording, std::uint32_t id) {
        // A data id without a channel file is skipped.
        if (auto* channel = recording.GetChannelByID(id))
            channel->Flush(1);
    }
    CDeviceHub& m_hub;
};

} // namespace

// Both pointers are stored as given, null included; the methods that need them check first.
CRealtimeCurveHandler::CRealtimeCurveHandler(CCurveController* controller, CDeviceHub* hub)
    : m_controller(controller), m_hub(hub) {}

int CRealtimeCurveHandler::RemoveCurve(void* curvePtr, int) {
    auto* curve = static_cast<CKXCurve*>(curvePtr);
    if (curve == nullptr || m_controller == nullptr || m_controller->GetContainer() == nullptr)
        return 0;
    // The pane is told after the hiding and still receives the curve pointer, so HideCurve must
    // leave the curve object alive.
    m_controller->GetContainer()->HideCurve(curve->GetID());
    if (m_properties != nullptr)
        m_properties->OnDelCurve(curve);
    return 0;
}

void CRealtimeCurveHandler::SelectCurve(void* curvePtr) {
    auto* curve = static_cast<CKXCurve*>(curvePtr);
    if (m_properties == nullptr || curve == nullptr || m_controller == nullptr)
        return;
    m_properties->setWindowTitle(QString::fromStdString(LANGPACK::Tr("daq_channel_prop_title_realtime")));
    // The list is refilled from the container before the curve is picked in it.
    m_properties->UpdateComboBox(m_controller->GetContainer());
    m_properties->OnSelectCurve(curve);
}

int CRealtimeCurveHandler::EventChange(void*, void*, void*) {
    return 1;
}

// Only the sign of the notches counts: from a Zoom of 4, three notches up give 8, three down give
// 2, and zero also halves. On failure neither the channel nor newMin and newMax are touched.
bool CRealtimeCurveHandler::ZoomChannel(const CVY7Channel& channels, void* curvePtr, int notches, int& newMin,
                                        int& newMax) {
    auto* info = CCurveController::ChannelOf(static_cast<CKXCurve*>(curvePtr));
    if (info == nullptr)
        return false;
    const double zoom = notches <= 0 ? info->Zoom / 2 : info->Zoom * 2;
    int low = 0, high = 0;
    // The new zoom must lie strictly above kMinZoom and have a digital range. Written as a negated
    // comparison, the test also refuses a NaN.
    if (!(zoom > kMinZoom) || channels.GetDigitalRange(info, zoom, low, high) == 0)
        return false;
    // Stored only once the range is known, so a refused step leaves the old zoom in force.
    info->Zoom = zoom;
    newMin = low;
    newMax = high;
    return true;
}

// A refused zoom returns the old range unchanged, and the properties pane is refreshed only after
// a successful one.
void CRealtimeCurveHandler::PreZoomCurve(void* curve, int notches, QPoint, int vMin, int vMax, int& newMin,
                                         int& newMax) {
    newMin = vMin;
    newMax = vMax;
    if (m_hub == nullptr || !ZoomChannel(*m_hub, curve, notches, newMin, newMax)) {
        newMin = vMin;
        newMax = vMax;
        return;
    }
    if (m_properties != nullptr)
        m_properties->OnUpdateCurve(static_cast<CKXCurve*>(curve));
}

void CRealtimeCurveHandler::ZoomCurve(void* curvePtr, int, int, int, int) {
    auto* curve = static_cast<CKXCurve*>(curvePtr);
    if (curve == nullptr || m_hub == nullptr)
        return;
    std::string text;
    // The subtitle is taken from the channel itself, not from the range arguments, so PreZoomCurve
    // must have changed the channel beforehand.
    m_hub->GetPhysicalValue(CCurveController::ChannelOf(curve), text);
    curve->SetSubTitleText(text);
    if (m_controller != nullptr && m_controller->GetContainer() != nullptr)
        m_controller->GetContainer()->InvalRect();
}

// Works in one pass over the source, so the ampersands it inserts are not escaped again. Quotes
// stay as they are: the result fits between tags, not inside an attribute value.
std::string CRealtimeCurveHandler::Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

// The time goes in unescaped, so callers must pass plain text such as 23:59:59; value and title
// are escaped here.
std::string CRealtimeCurveHandler::CurveTip(const std::string& timeText, const std::string& valueText,
                                            const std::string& title) {
    return LANGPACK::Tr("ANALYSIS_CURRENT_WAVE_MOUSE_TIME") + ": " + timeText + ", " +
           LANGPACK::Tr("ANALYSIS_CURRENT_WAVE_MOUSE_VALUE") + ": " + Escaped(valueText) + kTipRule +
           Escaped(title) + "</font></center>";
}

std::string CRealtimeCurveHandler::EventTip(int start, int end, const std::string& name) {
    // Two 32-bit numbers of up to 11 characters each make at most 34 characters, well inside the
    // buffer.
    char head[64];
    std::snprintf(head, sizeof(head), "start=%d, end=%d", start, end);
    return head + std::string(kTipRule) + Escaped(name) + "</font></center>";
}

void CRealtimeCurveHandler::ToolTip(void* subject, int kind, void* curvePtr, QPoint point,
                                    QPoint& tipPosition, std::string& text) {
    // Cleared first, so each early return below leaves an empty text.
    text.clear();
    if (m_controller == nullptr || m_controller->GetContainer() == nullptr || m_hub == nullptr)
        return;
    CKXContainer* container = m_controller->GetContainer();
    if (kind == 1) {
        auto* curve = static_cast<CKXCurve*>(subject);
        // Without a listener widget the point is used as client coordinates unchanged.
        QPoint client = point;
        if (auto* window = qobject_cast<QWidget*>(container->GetListenerWnd()))
            client = window->mapFromGlobal(point);
        QEL::VY7::Curve::Element::CKXPoint value;
        if (curve == nullptr || !curve->GetUniqueVAxisValue(client.x(), value))
            return;
        // Puts the tip on the curve rather than at the mouse: the global y minus the client y is
        // the window's top. With 500 and 120 and the curve at 90, the tip lands at 470.
        tipPosition =
            QPoint(point.x(), point.y() - client.y() + curve->VAxisValueToPoint(value.GetVAxisValue()));
        std::string valueText;
        m_hub->GetPhysicalValue(CCurveController::ChannelOf(curve), value.GetVAxisValue(), valueText);
        if (valueText.empty())
            return;
        // The axis counts milliseconds and the base counts days, hence the division by 86400000:
        // 43200000 adds half a day.
        const double date = container->GetHAxisBase() + (value.GetHAxisValue() / 1000 * 1000) / 86400000.0;
        QEL::Util::COleDate::Fields f;
        // The dashes stay when the date cannot be split into fields.
        char clock[16] = "--:--:--";
        if (QEL::Util::COleDate::ToFields(date, f) == 1)
            std::snprintf(clock, sizeof(clock), "%02d:%02d:%02d", f.hour, f.minute, f.second);
        text = CurveTip(clock, valueText, curve->GetMainTitleText());
    } else if (kind == 2) {
        auto* event = static_cast<CKXEvent*>(subject);
        if (event == nullptr || curvePtr == nullptr)
            return;
        tipPosition = point;
        text = EventTip(event->GetStart(), event->GetEnd(), container->GetElementAttr(event->GetType()).name);
    }
}

void CRealtimeCurveHandler::ContextMenuOnCurve(void* curvePtr, QPoint point, int flags) {
    // Stored before the flags test, so a click that opens no menu also replaces the remembered
    // curve, even with null.
    m_contextCurve = static_cast<CKXCurve*>(curvePtr);
    if (flags == 0)
        return; // only the title column has a menu
    // Adding is offered even with no curve under the pointer; deleting needs one, which is
    // selected first.
    std::vector<std::pair<unsigned, std::string>> entries{{ID_CURVE_ADD, LANGPACK::Tr("daq_curve_add")}};
    if (m_contextCurve != nullptr) {
        SelectCurve(m_contextCurve);
        entries.emplace_back(ID_CURVE_DELETE, LANGPACK::Tr("daq_curve_delete"));
    }
    if (m_menu)
        m_menu(entries, point);
}

void CRealtimeCurveHandler::ContextMenuOnEvent(void* curvePtr, void*, QPoint) {
    // No command of the acquisition deletes a live event: the menu has no entry.
    m_contextCurve = static_cast<CKXCurve*>(curvePtr);
}

void CRealtimeCurveHandler::RefreshLineReachEnd(void* window) {
    if (m_hub == nullptr)
        return;
    auto* container = static_cast<CKXContainer*>(window);
    const int r = container != nullptr ? container->GetRefreshLine() : 0;
    CFlushCycle::Recording recorder, ventilator;
    auto& rec = m_hub->GetListener().GetRecording();
    // Each recording joins the cycle only when its device model matches and its files are open;
    // otherwise its entry keeps its defaults.
    if (IsVY7(m_hub->GetModelCode()) && rec.IsOpen() != 0) {
        recorder.open = true;
        recorder.config = rec.GetChannelConfig(recorder.count);
    }
    auto& vent = m_hub->GetVtltListener().GetRecording();
    if (IsVtlt(m_hub->GetVtltCode()) && vent.IsOpen() != 0) {
        ventilator.open = true;
        ventilator.config = vent.GetChannelConfig(ventilator.count);
    }
    CHubFlush sink(*m_hub);
    // m_flush is a member and outlives the call, while the sink and both descriptions are rebuilt
    // each time the line reaches the end.
    m_flush.OnRefreshLineReachEnd(r, recorder, ventilator, sink);
}

} // namespace QEL::DAq::Frame
