// acq-gallery history OUT.png: the main window with the history review open.

#include "FrameGallerySession.h"
#include "GalleryCommands.h"

#include "acquisition/frame/CHistoryCurveBar.h"

#include <QDockWidget>

#include <cstdio>

namespace {

int DrawHistory(const QString& out, const QStringList&) {
    AcqGallery::CFrameSession session;
    if (!session.Record(40, 3))
        return 1;
    auto& frame = session.Frame();
    if (frame.OpenHistory() != 1) {
        std::fprintf(stderr, "acq-gallery: the history review did not open\n");
        return 1;
    }
    frame.GetHistory().RefreshLive();
    frame.GetHistory().JumpToFirstPage();
    frame.UpdateHistoryTimeFields();
    session.Settle(300);
    return AcqGallery::CFrameSession::Save(&frame, out);
}

} // namespace

ACQ_GALLERY_COMMAND("history", "the main window with the history review of 40 simulated seconds",
                    DrawHistory);
