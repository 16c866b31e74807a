// acq-gallery impedance OUT.png: the electrode impedance pane of a J8 Pro
// with values across the three colour bands.

#include "FrameGallerySession.h"
#include "GalleryCommands.h"

#include "acquisition/frame/CImpedanceDlgBar.h"
#include "acquisition/frame/FrameIds.h"

#include <QDockWidget>

namespace {

int DrawImpedance(const QString& out, const QStringList&) {
    AcqGallery::CFrameSession session;
    if (!session.Record(40))
        return 1;
    auto& frame = session.Frame();
    frame.OnImpedanceDetection();
    // The values the recorder would report: green, yellow and red bands.
    const unsigned char values[28] = {3,  8, 10, 11, 25, 40, 60, 90, 91, 120, 255, 5,  7,  15,
                                      30, 2, 4,  6,  9,  12, 50, 80, 95, 1,   0,   33, 66, 99};
    frame.OnElectrodeImpedance(values, 28);
    QDockWidget* dock = frame.GetDock(QEL::DAq::Frame::ID_PANE_IMPEDANCE);
    dock->setFloating(true);
    dock->resize(360, 820);
    session.Settle(300);
    return AcqGallery::CFrameSession::Save(dock, out);
}

} // namespace

ACQ_GALLERY_COMMAND("impedance", "the electrode impedance pane of a J8 Pro with values in every band",
                    DrawImpedance);
