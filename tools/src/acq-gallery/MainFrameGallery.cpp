// acq-gallery mainframe OUT.png [--texts FILE]: the main window after 40
// simulated seconds. --texts writes every text its widgets show, one per
// line; the ECG rows of the live view are printed as "ecg=X,Y,W,H" in the
// picture's pixels, so a check can read them.

#include "FrameGallerySession.h"
#include "GalleryCommands.h"

#include "acquisition/frame/CAcquisitionView.h"
#include "platform/ui/CWindowPicture.h"
#include "tools/src/shot-check/ShotRegions.h"

#include <cstdio>

namespace {

int DrawMainFrame(const QString& out, const QStringList& args) {
    QString texts;
    if (args.size() == 2 && args[0] == QStringLiteral("--texts"))
        texts = args[1];
    else if (!args.isEmpty()) {
        std::fprintf(stderr, "usage: acq-gallery mainframe OUT.png [--texts FILE]\n");
        return 2;
    }
    AcqGallery::CFrameSession session;
    if (!session.Record(40))
        return 1;
    const int saved = AcqGallery::CFrameSession::Save(&session.Frame(), out);
    if (saved != 0)
        return saved;
    if (!texts.isEmpty() && QEL::UI::CWindowPicture::SaveTexts(&session.Frame(), texts.toStdString()) != 1) {
        std::fprintf(stderr, "acq-gallery: %s cannot be written\n", qPrintable(texts));
        return 1;
    }
    QEL::Tools::ShotCheck::PrintEcgRows(session.Frame().GetView().GetCurveWindow(), &session.Frame());
    return 0;
}

} // namespace

ACQ_GALLERY_COMMAND("mainframe", "the main window with live curves after 40 simulated seconds",
                    DrawMainFrame);
