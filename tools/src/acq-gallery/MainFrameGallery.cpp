// acq-gallery mainframe OUT.png [--texts FILE] [--night DIR] [--history HIST.png] [--ventilator]:
// the main window after 70 simulated seconds. --texts writes every text its
// widgets show, one per line; --night has the recorder play that recording
// folder instead of the default synthetic night; --history then opens the
// history review, records 12 seconds more and saves the window again with
// the review at its first page; --ventilator has the ventilator simulator
// join 8 s into the night (both simulators then at real time). The
// live view's ECG, EEG and signal rows are printed as "ecg=X,Y,W,H",
// "eeg=X,Y,W,H" and "signal=X,Y,W,H:RRGGBB", the history review's signal rows
// as "history=X,Y,W,H:RRGGBB" and the live view's beside it in that picture as
// "live=X,Y,W,H:RRGGBB", in the pictures' pixels, so a check can read them.

#include "FrameGallerySession.h"
#include "GalleryCommands.h"

#include "acquisition/frame/CAcquisitionView.h"
#include "acquisition/frame/CHistoryCurveBar.h"
#include "platform/ui/CWindowPicture.h"
#include "tools/src/shot-check/ShotRegions.h"

#include <cstdio>

namespace {

// Recorded seconds when the live view is drawn and when the history review,
// opened then, is drawn. The page's part ahead of the sweep then comes from
// the second page: in the first, a loaded machine can leave rows blank for
// many seconds before their filters give their first samples.
constexpr int kLiveSeconds = 70;
constexpr int kHistorySeconds = 82;

int DrawMainFrame(const QString& out, const QStringList& args) {
    QString texts;
    QString night;
    QString history;
    bool ventilator = false;
    for (int i = 0; i < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--ventilator")) {
            ventilator = true;
            --i;
        } else if (i + 1 < args.size() && args[i] == QStringLiteral("--texts")) {
            texts = args[i + 1];
        } else if (i + 1 < args.size() && args[i] == QStringLiteral("--night")) {
            night = args[i + 1];
        } else if (i + 1 < args.size() && args[i] == QStringLiteral("--history")) {
            history = args[i + 1];
        } else {
            std::fprintf(stderr, "usage: acq-gallery mainframe OUT.png [--texts FILE] [--night DIR] "
                                 "[--history HIST.png] [--ventilator]\n");
            return 2;
        }
    }
    AcqGallery::CFrameSession session;
    session.SetNight(night);
    session.SetVentilator(ventilator);
    if (!session.Record(kLiveSeconds))
        return 1;
    const int saved = AcqGallery::CFrameSession::Save(&session.Frame(), out);
    if (saved != 0)
        return saved;
    if (!texts.isEmpty() && QEL::UI::CWindowPicture::SaveTexts(&session.Frame(), texts.toStdString()) != 1) {
        std::fprintf(stderr, "acq-gallery: %s cannot be written\n", qPrintable(texts));
        return 1;
    }
    auto& frame = session.Frame();
    QEL::Tools::ShotCheck::PrintEcgRows(frame.GetView().GetCurveWindow(), &frame);
    QEL::Tools::ShotCheck::PrintEegRows(frame.GetView().GetCurveWindow(), &frame);
    QEL::Tools::ShotCheck::PrintSignalRows(frame.GetView().GetCurveWindow(), &frame);
    if (history.isEmpty())
        return 0;
    // The review starts at the newest second when it opens: a few more
    // seconds give it a stretch to draw.
    if (!session.RecordUntil(kHistorySeconds, kLiveSeconds) || !session.ShowHistory())
        return 1;
    if (const int again = AcqGallery::CFrameSession::Save(&frame, history); again != 0)
        return again;
    QEL::Tools::ShotCheck::PrintSignalRows(frame.GetHistory().GetSignalWindow(), &frame, "history");
    QEL::Tools::ShotCheck::PrintSignalRows(frame.GetView().GetCurveWindow(), &frame, "live");
    return 0;
}

} // namespace

ACQ_GALLERY_COMMAND("mainframe", "the main window with live curves after 70 simulated seconds",
                    DrawMainFrame);
