#pragma once
// The live view of the acquisition: a caption strip over one curve window
// that sweeps the recorder's channels over a 30-second page. Each live
// channel buffer of the hub draws into the curve of its position in the
// protocol. The listener hands the device start time (SetCurveTime); 1500 ms
// later the sweep starts. The view prints (A4 landscape, at half the page's
// resolution) and writes the biological calibration's technician markers.

#include "acquisition/frame/CRealtimeCurveHandler.h"
#include "acquisition/frame/acquisitionframe_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"
#include "suitecommon/review/CCurveController.h"

#include <QWidget>

#include <filesystem>
#include <functional>

class QPrinter;
class QTimer;

namespace QEL::VY7::Curve {
class CKXCurveControl;
}

namespace QEL::DAq {
class CDeviceHub;
}

namespace QEL::DAq::Frame {

class CCaptionDlg;

class ACQUISITIONFRAME_EXPORT CAcquisitionView : public QWidget,
                                                 public Util::UI::CIUpdateUI,
                                                 public QEL::VY7::Common::CCurveController {
    Q_OBJECT
public:
    static constexpr int kPageMs = 30000;
    static constexpr int kSweepDelayMs = 1500;
    static constexpr int kTitleWidth = 175;
    static constexpr QEL::VY7::Curve::COLORREF kRefreshLineColor = 0x2B1EA0; // RGB(160, 30, 43)

    explicit CAcquisitionView(CDeviceHub& hub, QWidget* parent = nullptr);
    ~CAcquisitionView() override;

    // The device start time of the recording (OLE date).
    void SetCurveTime(double x);
    // The sweep start (view timer 1); also run by the timer itself.
    void OnSweepTimer();
    bool IsSweepPending() const;

    void AddVtlt() override;

    // The calibration marks: 0 when nothing was written (model outside the
    // family or the marker row refused), else the label's element type.
    unsigned StartBiologicalCalibration(unsigned char item);
    unsigned EndBiologicalCalibration(unsigned char item, int passed);

    // Prints the live picture on one page (A4 landscape asked of the printer).
    int Print(QPrinter& printer);
    // The print dialog, then Print; the print preview.
    void PrintWithDialog();
    void PrintPreview();
    // Prints to a PDF file; 1 on success.
    int PrintToPdf(const std::filesystem::path& path);

    // The view's commands: 1224 the visible-channel dialog, 1124 hide the context curve.
    void OnCommand(unsigned id);

    QEL::VY7::Curve::CKXCurveControl& GetCurveWindow() const { return *m_curves; }
    CCaptionDlg& GetCaption() const { return *m_caption; }
    CRealtimeCurveHandler& GetHandler() { return m_handler; }
    void SetPropertyBar(::CChannelPropBar* bar);
    // Runs the visible-channel dialog; replaceable for tests.
    void SetDialogRunner(std::function<void(QWidget&)> run) { m_runDialog = std::move(run); }

    void UpdateUI() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    unsigned WriteCalibrationMark(unsigned char item, int status);

    CDeviceHub& m_hub;
    CCaptionDlg* m_caption = nullptr;
    CRealtimeCurveHandler m_handler;
    QEL::VY7::Curve::CKXCurveControl* m_curves = nullptr;
    QTimer* m_sweepTimer = nullptr;
    ::CChannelPropBar* m_properties = nullptr;
    std::function<void(QWidget&)> m_runDialog;
};

} // namespace QEL::DAq::Frame
