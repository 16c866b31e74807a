/*
 * Turns user actions and scroll steps in the two curve windows into calls on the history pane.
 * Selections, edits and menus of events and labels run through the base class first and then
 * through the pane's ForwardChange. Curve removal, curve selection and zoom also update the
 * property pane when the links supply one. The stage handler is thinner: it has the pane refresh
 * its time fields after a marker change or a scroll step.
 */
#include "acquisition/frame/CHistoryHandlers.h"

#include "acquisition/frame/CHistoryCurveBar.h"
#include "acquisition/frame/CRealtimeCurveHandler.h"
#include "acquisition/frame/FrameIds.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveControl.h"
#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/panes/CChannelPropBar.h"

#include <QMenu>

namespace QEL::DAq::Frame {

using QEL::VY7::Curve::CKXCurve;

CHistoryCurveHandler::CHistoryCurveHandler(CHistoryCurveBar* pane) : CHisCurveHandler(pane), m_pane(pane) {}

// Hides the curve by its ID in the signal window, then tells the property pane. The result is 0 on
// every path, a null curve included.
int CHistoryCurveHandler::RemoveCurve(void* curvePtr, int) {
    auto* curve = static_cast<CKXCurve*>(curvePtr);
    if (curve == nullptr)
        return 0;
    m_pane->GetSignalWindow().HideCurve(curve->GetID());
    if (auto* properties = m_pane->GetLinks().properties)
        properties->OnDelCurve(curve);
    return 0;
}

void CHistoryCurveHandler::SelectCurve(void* curvePtr) {
    auto* properties = m_pane->GetLinks().properties;
    auto* curve = static_cast<CKXCurve*>(curvePtr);
    if (properties == nullptr || curve == nullptr)
        return;
    properties->setWindowTitle(QString::fromStdString(LANGPACK::Tr("daq_channel_prop_title_history")));
    // The combo box is brought in line with this pane's signal window before the curve is selected
    // in the property pane.
    properties->UpdateComboBox(&m_pane->GetSignalWindow());
    properties->OnSelectCurve(curve);
}

void CHistoryCurveHandler::SelectEvent(void* curve, void* event) {
    CHisCurveHandler::SelectEvent(curve, event);
    m_pane->ForwardChange();
}

void CHistoryCurveHandler::SelectLabel(void* label) {
    CHisCurveHandler::SelectLabel(label);
    m_pane->ForwardChange();
}

// Ignored while an auto-scroll runs, so wheel and scroll do not both move the page. Two notches
// toward the user arrive as -2 and ask MoveBy for +2000 ms.
void CHistoryCurveHandler::MouseWheelOnCurve(void*, QPoint, int notches) {
    if (m_pane->GetAutoScrollState() != 0)
        return;
    // A notch away from the user moves one second back.
    m_pane->MoveBy(-notches * 1000);
}

// The base applies the change before it is forwarded, and its result goes back to the window
// unaltered.
int CHistoryCurveHandler::EventChange(void* curve, void* event, void* previous) {
    const int result = CHisCurveHandler::EventChange(curve, event, previous);
    m_pane->ForwardChange();
    return result;
}

int CHistoryCurveHandler::LabelChange(void* window, void* label, void* previous) {
    const int result = CHisCurveHandler::LabelChange(window, label, previous);
    m_pane->ForwardChange();
    return result;
}

void CHistoryCurveHandler::PreZoomCurve(void* curve, int notches, QPoint, int vMin, int vMax, int& newMin,
                                        int& newMax) {
    newMin = vMin;
    newMax = vMax;
    // On failure the old range is written again, so the caller gets vMin and vMax whatever
    // ZoomChannel left in the outputs.
    if (!CRealtimeCurveHandler::ZoomChannel(m_pane->GetChannelModel(), curve, notches, newMin, newMax)) {
        newMin = vMin;
        newMax = vMax;
        return;
    }
    if (auto* properties = m_pane->GetLinks().properties)
        properties->OnUpdateCurve(static_cast<CKXCurve*>(curve));
}

void CHistoryCurveHandler::ContextMenuOnCurve(void* curvePtr, QPoint point, int flags) {
    // Stored before any menu opens, so an action started from the menu can fetch the curve with
    // GetContextCurve. Flags of 0 select the base menu, other values the add and delete menu
    // below.
    m_contextCurve = static_cast<CKXCurve*>(curvePtr);
    if (flags == 0) {
        CHisCurveHandler::ContextMenuOnCurve(curvePtr, point, flags);
        m_pane->ForwardChange();
        return;
    }
    QMenu menu(m_pane);
    QObject::connect(menu.addAction(QString::fromStdString(LANGPACK::Tr("daq_curve_add"))),
                     &QAction::triggered, m_pane, [this] { m_pane->OnAddCurve(); });
    // Without a curve under the menu only the add entry is offered.
    if (m_contextCurve != nullptr) {
        SelectCurve(m_contextCurve);
        QObject::connect(menu.addAction(QString::fromStdString(LANGPACK::Tr("daq_curve_delete"))),
                         &QAction::triggered, m_pane, [this] { m_pane->OnDeleteCurve(); });
    }
    // Blocks until the menu closes, so the local menu outlives the actions it triggers.
    menu.exec(point);
}

void CHistoryCurveHandler::ContextMenuOnEvent(void* curve, void* event, QPoint point) {
    m_contextCurve = static_cast<CKXCurve*>(curve);
    // Without a command window the base hands the choice to the controller itself.
    CHisCurveHandler::ContextMenuOnEvent(curve, event, point);
    m_pane->ForwardChange();
}

void CHistoryCurveHandler::ContextMenuOnLabel(void* window, void* label, QPoint point) {
    CHisCurveHandler::ContextMenuOnLabel(window, label, point);
    m_pane->ForwardChange();
}

void CHistoryCurveHandler::AutoScroll(void* window, int newMin, int newMax) {
    // The base handles the step first, so OnAutoScrollStep runs after it.
    CHisCurveHandler::AutoScroll(window, newMin, newMax);
    m_pane->OnAutoScrollStep();
}

void CHistoryCurveHandler::AutoScrollStop(void*, int direction, int reason) {
    m_pane->OnAutoScrollStop(direction, reason);
}

int CHistoryCurveHandler::AutoScrollRequireData(void*, int direction, int& positionMs) {
    return m_pane->AutoScrollRequireData(direction, positionMs);
}

CHistoryStageHandler::CHistoryStageHandler(CHistoryCurveBar* pane) : CHisStageHandler(pane), m_pane(pane) {}

// A 0 from the base ends the call with the time fields untouched; any other result is reported as
// 1.
int CHistoryStageHandler::EventChange(void* window, void* marker, void* previous) {
    if (CHisStageHandler::EventChange(window, marker, previous) == 0)
        return 0;
    m_pane->TimeFieldsChanged();
    return 1;
}

// The base is not called here; the step only refreshes the time fields.
void CHistoryStageHandler::AutoScroll(void*, int, int) {
    m_pane->TimeFieldsChanged();
}

int CHistoryStageHandler::AutoScrollRequireData(void*, int direction, int& positionMs) {
    return m_pane->AutoScrollRequireData(direction, positionMs);
}

} // namespace QEL::DAq::Frame
