// acq-gallery mainframe OUT.png: the main window after 40 simulated seconds.

#include "FrameGallerySession.h"
#include "GalleryCommands.h"

namespace {

int DrawMainFrame(const QString& out, const QStringList&) {
    AcqGallery::CFrameSession session;
    if (!session.Record(40))
        return 1;
    return AcqGallery::CFrameSession::Save(&session.Frame(), out);
}

} // namespace

ACQ_GALLERY_COMMAND("mainframe", "the main window with live curves after 40 simulated seconds",
                    DrawMainFrame);
