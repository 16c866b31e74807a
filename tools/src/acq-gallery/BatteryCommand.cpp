// acq-gallery battery OUT.png: the battery type dialog of the recorder.

#include "AppGallerySupport.h"
#include "GalleryCommands.h"

#include "acquisition/app/CBatteryTypeDlg.h"

namespace AcqGallery {
namespace {

int DrawBattery(const QString& out, const QStringList&) {
    CAppScene scene;
    if (!scene.IsReady())
        return 1;
    QEL::DAq::CBatteryTypeDlg dialog(scene.Hub());
    dialog.resize(300, 160);
    return scene.Save(dialog, out);
}

} // namespace

ACQ_GALLERY_COMMAND("battery", "the battery type dialog (alkaline or NiMH)", DrawBattery);

} // namespace AcqGallery
