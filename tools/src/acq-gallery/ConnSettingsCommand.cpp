// acq-gallery connsettings OUT.png: the connection settings sheet with the
// default settings (the camera password masked).

#include "AppGallerySupport.h"
#include "GalleryCommands.h"

#include "acquisition/app/CConnSettingModel.h"
#include "acquisition/app/CSettingPropertySheet.h"

#include <cstdio>

namespace AcqGallery {
namespace {

// Links that are not there: the sheet is only drawn.
class CNoLinks : public QEL::DAq::CILinkControl {
public:
    int ListenRecorder(unsigned, const std::string&) override { return 1; }
    void CloseRecorderTcp() override {}
    void StartSerialDiscovery() override {}
    void StopSerial() override {}
    void OpenVentilator(int, const std::string&, const std::string&) override {}
    void CloseVentilator() override {}
};

int DrawConnSettings(const QString& out, const QStringList&) {
    CAppScene scene;
    if (!scene.IsReady())
        return 1;
    QEL::DAq::CConnSettingStore store(scene.Paths().GetSysDBPath(), scene.ProgramFolder());
    QEL::DAq::ConnSettings settings;
    if (store.Load(settings) == 0 && store.LoadDefaults(settings) == 0) {
        std::fprintf(stderr, "acq-gallery: no connection settings\n");
        return 1;
    }
    CNoLinks links;
    QEL::DAq::CSettingPropertySheet sheet(QEL::DAq::ConnSettingsAccess{&settings, &links, &store});
    sheet.resize(520, 460);
    return scene.Save(sheet, out);
}

} // namespace

ACQ_GALLERY_COMMAND("connsettings", "the connection settings sheet with the default settings",
                    DrawConnSettings);

} // namespace AcqGallery
