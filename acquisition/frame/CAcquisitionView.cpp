/*
 * Shows the live curves under a caption strip and connects them to the device hub, whose channel
 * handlers draw into them for as long as the view exists. The curves start in History mode; the
 * first time reported through SetCurveTime sets the axis base and starts a short delay, after
 * which the view switches to Realtime and later times only move the hub's clock. Calibration steps
 * pass from the device to the marker log and then onto the curves. Every way of printing ends in
 * Print, which draws a copy of the curve control.
 */
#include "acquisition/frame/CAcquisitionView.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/frame/CCaptionDlg.h"
#include "acquisition/frame/CChannelVisibleDlg.h"
#include "acquisition/frame/FrameIds.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveControl.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/utility/CNoFollowFile.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "studystore/CTechnicianMarkerLogDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/panes/CChannelPropBar.h"

#include <QImage>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

#include <cmath>

namespace QEL::DAq::Frame {

using QEL::VY7::Curve::CKXContainer;
using QEL::VY7::Curve::CKXCurveControl;

CAcquisitionView::CAcquisitionView(CDeviceHub& hub, QWidget* parent)
    : QWidget(parent), m_hub(hub), m_handler(this, &hub) {
    setObjectName(QStringLiteral("realtimeView"));
    m_caption = new CCaptionDlg(this, this);
    m_curves = new CKXCurveControl(this);
    m_curves->setObjectName(QStringLiteral("liveCurves"));
    m_sweepTimer = new QTimer(this);
    m_sweepTimer->setSingleShot(true);
    connect(m_sweepTimer, &QTimer::timeout, this, [this] { OnSweepTimer(); });
    // The handler supplies the entries and the position, and the view shows the menu. exec waits
    // until the menu closes, so the local menu outlives its actions, and a chosen entry ends up in
    // OnCommand.
    m_handler.SetMenuFn([this](const std::vector<std::pair<unsigned, std::string>>& entries, QPoint at) {
        QMenu menu(this);
        for (const auto& [id, text] : entries) {
            // Copied into a plain variable, because C++17 does not let a lambda capture a
            // structured binding.
            const unsigned command = id;
            connect(menu.addAction(QString::fromStdString(text)), &QAction::triggered, this,
                    [this, command] { OnCommand(command); });
        }
        menu.exec(at);
    });

    CKXCurveControl& c = *m_curves;
    c.SetBackgroundColor(0xFFFFFF);
    c.SetListenerWnd(this);
    c.SetDrawMode(CKXContainer::History);
    c.SetHandler(&m_handler);
    c.EnableTitle(1);
    c.EnableTrackLine(1);
    c.EnableRefreshLine(1);
    c.EnableEvent(0);
    c.EnableTooltip(0);
    c.EnableDrawStage(0);
    c.SetHAxisBase(0.0);
    c.SetTitleWidth(kTitleWidth);
    c.SetRefreshLine(0);
    c.SetRefreshLineColorAndWidth(kRefreshLineColor, 3);
    c.SetHAxisRange(0, kPageMs);

    // Has to run before the loop below, which looks up the curves by number.
    InitCurve(&c, &hub);
    int count = 0;
    const std::uint32_t* ids = hub.GetProtocolIDs(count);
    // The curve number is the channel's position in the protocol list. A channel without a buffer
    // is skipped but still uses up its number, so the ones after it keep their own curves.
    for (int i = 0; ids != nullptr && i < count; ++i) {
        if (auto* buffer = hub.GetChannelByID(ids[i]))
            buffer->handler.SetCurve(c.GetCurveByID(static_cast<unsigned>(i)));
    }
    if (IsVtlt(hub.GetVtltCode()))
        AddVtlt();
    UpdateUI();
}

CAcquisitionView::~CAcquisitionView() {
    // The buffers must stop drawing into curves that go with this window.
    m_hub.EnableDisplay(0);
    int count = 0;
    const std::uint32_t* ids = m_hub.GetProtocolIDs(count);
    for (int i = 0; ids != nullptr && i < count; ++i) {
        if (auto* buffer = m_hub.GetChannelByID(ids[i]))
            buffer->handler.SetCurve(nullptr);
    }
    // The ventilation listener holds curve pointers of its own, which the loop above does not
    // reach.
    m_hub.GetVtltListener().BindCurves(nullptr, nullptr, nullptr);
    // m_handler is a member and is destroyed before the base class deletes the child widgets, so
    // the control must let go of it here.
    m_curves->SetHandler(nullptr);
}

void CAcquisitionView::SetPropertyBar(::CChannelPropBar* bar) {
    m_properties = bar;
    m_handler.SetPropertyBar(bar);
}

// Times are in days, so the distance from the base is multiplied by the milliseconds of a day: a
// quarter of a day gives 21,600,000. The int result has room for about 24 days.
void CAcquisitionView::SetCurveTime(double x) {
    CKXCurveControl& c = *m_curves;
    if (c.GetDrawMode() == CKXContainer::Realtime) {
        m_hub.SetTime(static_cast<int>((x - c.GetHAxisBase()) * 86400000.0));
        return;
    }
    m_hub.SetTime(0);
    c.SetHAxisBase(x);
    // Starting a running timer restarts it, so further calls during the delay move the base and
    // put off the switch to Realtime.
    m_sweepTimer->start(kSweepDelayMs);
}

bool CAcquisitionView::IsSweepPending() const {
    return m_sweepTimer->isActive();
}

void CAcquisitionView::OnSweepTimer() {
    m_sweepTimer->stop();
    CKXCurveControl& c = *m_curves;
    c.EnableTooltip(1);
    c.SetHAxisRange(0, kPageMs);
    // Read after the range is set, so the refresh line starts at the left edge of the new page.
    c.SetRefreshLine(c.GetHAxisMin());
    c.SetDrawMode(CKXContainer::Realtime);
    c.AdjustRefreshFrequency();
    if (m_properties != nullptr)
        m_properties->UpdateComboBox(&c);
}

void CAcquisitionView::AddVtlt() {
    // Asked before the base class adds the curves, because afterwards the answer would be yes in
    // any case. The listener is bound only when this call created them, and the first ventilation
    // id stands for the whole group.
    const bool existed = GetCurveByDataID(static_cast<int>(VtltBID[0])) != nullptr;
    CCurveController::AddVtlt();
    if (!existed) {
        m_hub.GetVtltListener().BindCurves(GetCurveByDataID(kVtltLeak), GetCurveByDataID(kVtltFlow),
                                           GetCurveByDataID(kVtltPressure));
    }
}

// Status 0 marks a start, 1 a pass and 2 a fail. The device is told first, then the log is
// written, and the label is drawn only if that worked. A return of 0 means that no label was
// added, either for another model or because the log failed; in the second case the command has
// already gone out.
unsigned CAcquisitionView::WriteCalibrationMark(unsigned char item, int status) {
    if (!IsVY7(m_hub.GetModelCode()))
        return 0;
    // Without a connected client the mark is still logged and drawn.
    if (auto* client = m_hub.GetWnd().GetActiveClient())
        client->BiologicalCalibration(item, static_cast<unsigned char>(status));
    QEL::VY7::Entity::TechnMarkerLog marker;
    // The position of the refresh line serves as the time of both the log entry and the label, so
    // the two agree.
    marker.Time = m_curves->GetRefreshLine();
    marker.SubtypeNum = item + 1;
    marker.MarkerType = 0;
    marker.BioCalibrationStatus = status;
    auto* paths = QEL::VY7::Common::GetCommonAppPath();
    if (paths == nullptr ||
        QEL::VY7::DAL::CTechnicianMarkerLogDao(paths->GetUsrDBPath()).AddOneMarkerLog(marker) != 1) {
        QEL_LOG_ERROR("CTechnicianMarkerLogDao::AddOneMarkerLog Error");
        return 0;
    }
    // Each item owns three label types in a row: item 0 has 0x901 for the start, 0x902 for a pass
    // and 0x903 for a fail, and item 1 begins at 0x904. The low byte has room up to item 84, whose
    // fail is 0x9FF.
    const unsigned type = 0x900u | ((3u * item + 1u + static_cast<unsigned>(status)) & 0xFFu);
    m_curves->AddLabel(marker.Time, type, static_cast<unsigned>(marker.Time));
    m_curves->InvalRect();
    return type;
}

unsigned CAcquisitionView::StartBiologicalCalibration(unsigned char item) {
    return WriteCalibrationMark(item, 0);
}

unsigned CAcquisitionView::EndBiologicalCalibration(unsigned char item, int passed) {
    return WriteCalibrationMark(item, passed != 0 ? 1 : 2);
}

int CAcquisitionView::Print(QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    const QRect page = painter.viewport();
    const int w = page.width();
    const int h = page.height();
    if (w <= 1 || h <= 1)
        return 0;
    // Drawn at half the page's resolution, stretched to the page.
    const int half = w / 2;
    // Keeps the page's proportions: 7000 by 4900 becomes 3500 by 2450. The product is formed in 64
    // bits because it can exceed an int at high printer resolutions.
    const int hh = static_cast<int>(static_cast<long long>(h) * half / w);
    // A copy is resized and drawn, so the curves on the screen keep their size while printing.
    CKXCurveControl copy;
    copy.setAttribute(Qt::WA_DontShowOnScreen);
    m_curves->Clone(copy);
    const auto* rect = m_curves->GetDrawRect();
    // Falls back to the widget's width, and to at least 1, because the next step divides by it.
    const int liveWidth =
        rect != nullptr && rect->Width() > 0 ? rect->Width() : std::max(1, m_curves->width());
    // The title column grows with the picture: if the copy is twice as wide as the live drawing
    // area, its titles get twice the width.
    copy.SetTitleWidth(half * kTitleWidth / liveWidth);
    copy.resize(half, hh);
    QImage picture(half, hh, QImage::Format_RGB32);
    picture.fill(Qt::white);
    copy.render(&picture);
    painter.drawImage(QRect(0, 0, w, h), picture);
    return painter.end() ? 1 : 0;
}

int CAcquisitionView::PrintToPdf(const std::filesystem::path& path) {
    // Printed into a fresh file beside the target, renamed into place once
    // complete: a link put where the file goes is never written through.
    QEL::Util::CNoFollowFile output;
    std::string why;
    if (!output.Begin(path, why))
        return 0;
    int printed = 0;
    {
        // The inner block destroys the printer before Commit, so the file is complete and released
        // when it gets its final name.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The printer is given a path that stands for the already open file, so its output goes
        // into the file that Begin created.
        printer.setOutputFileName(
            QString::fromStdString(QEL::Util::CNoFollowFile::DescriptorPath(output.Descriptor()).string()));
        printed = Print(printer);
    }
    // Commit is reached only after a successful print; otherwise the target is not replaced.
    return printed == 1 && output.Commit(QEL::Util::CNoFollowFile::Existing::Replace, why) ? 1 : 0;
}

void CAcquisitionView::PrintWithDialog() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        Print(printer);
}

void CAcquisitionView::PrintPreview() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintPreviewDialog preview(&printer, this);
    // The preview emits this signal each time it needs its pages again, for instance after a
    // change of the page setup, so Print may run several times.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { Print(*p); });
    preview.exec();
}

void CAcquisitionView::OnCommand(unsigned id) {
    if (id == ID_CURVE_ADD) {
        CChannelVisibleDlg dialog(m_curves, m_properties, this);
        // A function set here takes the place of the modal exec, so a caller can work with the
        // dialog without being blocked by it.
        if (m_runDialog)
            m_runDialog(dialog);
        else
            dialog.exec();
    } else if (id == ID_CURVE_DELETE) {
        if (auto* curve = m_handler.GetContextCurve()) {
            // The curve pointer is used again below, so HideCurve must leave the object alive.
            m_curves->HideCurve(curve->GetID());
            if (m_properties != nullptr)
                m_properties->OnDelCurve(curve);
        }
    }
}

void CAcquisitionView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_caption->setGeometry(0, 0, width(), CCaptionDlg::kHeight);
    // The curves get what the caption leaves. In a window lower than the caption the height would
    // be negative, so it is held at 0.
    m_curves->setGeometry(0, CCaptionDlg::kHeight, width(), std::max(0, height() - CCaptionDlg::kHeight));
}

// Also called at the end of the constructor, once all curves exist, so the first picture already
// has the current attributes.
void CAcquisitionView::UpdateUI() {
    UpdateElementAttr();
    m_curves->InvalRect();
    m_curves->update();
}

} // namespace QEL::DAq::Frame
