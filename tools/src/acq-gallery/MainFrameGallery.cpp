// acq-gallery mainframe OUT.png [--texts FILE] [--night DIR]: the main window
// after 40 simulated seconds. --texts writes every text its widgets show, one
// per line; --night has the recorder play that recording folder instead of
// the default synthetic night; the ECG and EEG rows of the live view are
// printed as "ecg=X,Y,W,H" and "eeg=X,Y,W,H" in the picture's pixels, so a
// check can read them.

#include "FrameGallerySession.h"
#include "GalleryCommands.h"

#include "acquisition/frame/CAcquisitionView.h"
#include "platform/ui/CWindowPicture.h"
#include "tools/src/shot-check/ShotRegions.h"

#include <cstdio>

namespace {

int DrawMainFrame(const QString& out, const QStringList& args) {
    QString texts;
    QString night;
    for (int i = 0; i < args.size(); i += 2) {
        if (i + 1 < args.size() && args[i] == QStringLiteral("--texts")) {
            texts = args[i + 1];
        } else if (i + 1 < args.size() && args[i] == QStringLiteral("--night")) {
            night = args[i + 1];
        } else {
            std::fprintf(stderr, "usage: acq-gallery mainframe OUT.png [--texts FILE] [--night DIR]\n");
            return 2;
        }
    }
    AcqGallery::CFrameSession session;
    session.SetNight(night);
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
    QEL::Tools::ShotCheck::PrintEegRows(session.Frame().GetView().GetCurveWindow(), &session.Frame());
    return 0;
}

} // namespace

ACQ_GALLERY_COMMAND("mainframe", "the main window with live curves after 40 simulated seconds",
                    DrawMainFrame);
