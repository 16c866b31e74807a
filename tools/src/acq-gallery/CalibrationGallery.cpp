// acq-gallery calibration OUT.png: the biological calibration pane with a
// passed, a failed and a running step.

#include "FrameGallerySession.h"
#include "GalleryCommands.h"

#include "acquisition/frame/CCalibrationDlgBar.h"
#include "acquisition/frame/FrameIds.h"
#include "platform/ui/CGrid.h"

#include <QDockWidget>

namespace {

int DrawCalibration(const QString& out, const QStringList&) {
    AcqGallery::CFrameSession session;
    if (!session.Record(40))
        return 1;
    // Frame() dereferences a pointer that Record fills, so it is valid only after Record succeeds.
    auto& frame = session.Frame();
    frame.ExecuteCommand(QEL::DAq::Frame::ID_BIO_CALIBRATION);
    auto& pane = frame.GetCalibration();
    // The row is set only once; the later starts rely on the pane moving on after each verdict.
    pane.GetGrid().SetCurrentRow(0);
    pane.OnStart();
    pane.OnPass();
    pane.OnStart();
    pane.OnFail();
    // No verdict follows, which leaves this step running in the picture.
    pane.OnStart();
    QDockWidget* dock = frame.GetDock(QEL::DAq::Frame::ID_PANE_CALIBRATION);
    // Floating makes the dock its own window, so the resize is not bound by the main window's
    // layout.
    dock->setFloating(true);
    dock->resize(380, 520);
    session.Settle(300);
    return AcqGallery::CFrameSession::Save(dock, out);
}

} // namespace

ACQ_GALLERY_COMMAND("calibration", "the biological calibration pane: passed, failed and running steps",
                    DrawCalibration);
