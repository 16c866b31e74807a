// acq-gallery mainframe OUT.png [--texts FILE]: the main window after 40
// simulated seconds. --texts writes every text its widgets show, one per
// line; the ECG rows of the live view are printed as "ecg=X,Y,W,H" in the
// picture's pixels, so a check can read them.

#include "FrameGallerySession.h"
#include "GalleryCommands.h"

#include "acquisition/frame/CAcquisitionView.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveControl.h"
#include "platform/ui/CWindowPicture.h"

#include <QRegularExpression>

#include <cstdio>

namespace {

// An ECG row by its label: "ECG..." or a lead between two limb electrodes.
bool IsEcgRow(const std::string& label) {
    static const QRegularExpression ecg(QStringLiteral("^(ECG|L[LA]-RA|LL-LA)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ecg.match(QString::fromStdString(label)).hasMatch();
}

void PrintEcgRows(QEL::DAq::Frame::CMainFrame& frame) {
    QEL::VY7::Curve::CKXCurveControl& curves = frame.GetView().GetCurveWindow();
    int count = 0;
    QEL::VY7::Curve::CKXCurve* const* all = curves.GetAllCurves(count);
    for (int i = 0; i < count; ++i) {
        if (all[i] == nullptr || !all[i]->IsVisible() || !IsEcgRow(all[i]->GetMainTitleText()))
            continue;
        // The row: the curve area's width, the title's height.
        const QRect area = all[i]->GetDrawRect()->ToQRect();
        const QRect title = all[i]->GetTitleRect()->ToQRect();
        const QRect row(title.right() + 1, title.top(), area.right() - title.right(), title.height());
        const QPoint at = curves.mapTo(&frame, row.topLeft());
        std::printf("ecg=%d,%d,%d,%d\n", at.x(), at.y(), row.width(), row.height());
    }
}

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
    PrintEcgRows(session.Frame());
    return 0;
}

} // namespace

ACQ_GALLERY_COMMAND("mainframe", "the main window with live curves after 40 simulated seconds",
                    DrawMainFrame);
