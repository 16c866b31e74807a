// acq-gallery devicelist OUT.png: the device list with a simulated J8 Pro
// recorder connected on loopback and a ventilator row.

#include "AppGallerySupport.h"
#include "GalleryCommands.h"

#include "acquisition/app/CConnSettingModel.h"
#include "acquisition/app/CDeviceListDlg.h"
#include "acquisition/app/CHubLinks.h"
#include "platform/ui/CGrid.h"
#include "tools/src/vy7-recorder/CRecorderSession.h"

#include <cstdint>
#include <cstdio>
#include <future>

namespace AcqGallery {
namespace {

using namespace std::chrono_literals;

int DrawDeviceList(const QString& out, const QStringList&) {
    CAppScene scene;
    if (!scene.IsReady())
        return 1;
    QEL::DAq::CDeviceHub& hub = scene.Hub();
    QEL::DAq::CHubLinks links(hub);
    // The dialog's links listen on a port the system picks, asked of the hub below.
    links.SetAnyRecorderPort(true);
    QEL::DAq::ConnSettings settings;
    settings.conn.J8Port = 8081;
    settings.listenAddress = "127.0.0.1";
    // The dialog gets pointers to settings and links, so both are declared before it and outlive
    // it. No store is passed.
    QEL::DAq::CDeviceListDlg dialog(hub, QEL::DAq::ConnSettingsAccess{&settings, &links, nullptr});
    dialog.show();
    // Read only after show(), since nothing else here starts the listening. The simulator connects
    // to this port, not to the 8081 in the settings.
    const std::uint16_t port = hub.GetWnd().GetListenPort();
    if (port == 0) {
        std::fprintf(stderr, "acq-gallery: the device list does not listen for the recorder\n");
        return 1;
    }

    using namespace QEL::Tools::Vy7Sim;
    SimConfig sim;
    sim.serialNumber = "J8P-000123";
    const std::string target = "127.0.0.1:" + std::to_string(port);
    CRecorderSession session(sim, FaultConfig{}, SessionConfig{},
                             [target] { return CRecorderSession::ConnectTcp(target); });
    // Run gets its own thread because this one has to keep pumping Qt events for the recorder's
    // row to appear.
    auto run = std::async(std::launch::async, [&session] { return session.Run(); });
    // Checked before the ventilator row is added, which would itself make the count nonzero.
    const bool connected = scene.PumpUntil([&] { return dialog.Grid().GetRowCount() > 0; }, 15s);
    dialog.AddVentilatorRow(&hub.GetVtlt());
    dialog.Grid().SetCurrentRow(0);
    const int result = connected ? scene.Save(dialog, out) : 1;
    if (!connected)
        std::fprintf(stderr, "acq-gallery: the simulated recorder did not connect\n");
    // Reached on failure too: the thread uses session by reference, so Run has to end before
    // session is destroyed.
    session.Stop();
    run.wait();
    return result;
}

} // namespace

ACQ_GALLERY_COMMAND("devicelist", "the device list with a simulated recorder and a ventilator row",
                    DrawDeviceList);

} // namespace AcqGallery
