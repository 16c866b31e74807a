// acq-gallery history OUT.png: the main window with the history review open.

#include "FrameGallerySession.h"
#include "GalleryCommands.h"

namespace {

int DrawHistory(const QString& out, const QStringList&) {
    AcqGallery::CFrameSession session;
    if (!session.Record(40, 3) || !session.ShowHistory())
        return 1;
    return AcqGallery::CFrameSession::Save(&session.Frame(), out);
}

} // namespace

ACQ_GALLERY_COMMAND("history", "the main window with the history review of 40 simulated seconds",
                    DrawHistory);
