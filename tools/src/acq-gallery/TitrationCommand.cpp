// acq-gallery titration OUT.png [--serial S] [--mode CODE]: the titration
// category of the ribbon with the ventilator simulator connected (VT capable,
// mode S unless told otherwise).

#include "GalleryCommands.h"

#include "platform/langpack/CQelLangPack.h"
#include "acquisition/bars/CTitrationRibbon.h"
#include "comm/devproto/vtlt/tests/VtltTestSupport.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CWindowPicture.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "titration/CQelVtlt.h"
#include "tools/src/ventilator/CVentilatorSession.h"

#include <QApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace std::chrono_literals;
using QEL::Tools::VentilatorSim::CVentilatorSession;

class CSilentListener : public QEL::Titration::CIVtltListener {
public:
    void OnGetSetup() override { ++setups; }
    void OnSetSetup() override {}
    void OnStandby() override {}
    void OnDisconnected() override {}
    void OnGetRealTimingData(const QEL::Vtlt::Device::VtltRealtimeData*,
                             const QEL::Win32::SYSTEMTIME&) override {}
    void OnSaveSetup(int, int) override {}
    int setups = 0;
};

std::uint16_t FreePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

int DrawTitration(const QString& out, const QStringList& args) {
    // The English texts of the source tree, as the program shows them.
    QEL::LANGPACK::CQelLangPack language;
    language.LoadFile(std::string(SUITE_SOURCE_DIR) + "/resources/lang/English.lang");
    QEL::LANGPACK::CQelLangPack::SetCurrent(&language);
    struct Reset {
        ~Reset() { QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr); }
    } reset;
    QEL::Tools::VentilatorSim::SimConfig config = QEL::Comm::Vtlt::Test::TestDevice();
    config.serial = "ESIM00000001";
    config.currentMode = 2;
    config.vt = true;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--serial"))
            config.serial = args[i + 1].toStdString();
        else if (args[i] == QStringLiteral("--mode"))
            config.currentMode = args[i + 1].toInt();
    }
    QEL::Comm::Vtlt::Test::CTestSettings settings;
    QEL::Win32::CQueueMessageLoop loop;
    CSilentListener listener;
    QEL::Titration::CQelVtlt vtlt(&listener, loop);
    const std::uint16_t port = FreePort();
    vtlt.SetListenAddress("127.0.0.1");
    vtlt.Open(port);
    QEL::Tools::VentilatorSim::SessionConfig session;
    session.speed = 10;
    CVentilatorSession device(config, {}, session, [port] {
        for (int i = 0; i < 400; ++i) {
            const int fd = CVentilatorSession::ConnectTcp("127.0.0.1:" + std::to_string(port));
            if (fd >= 0)
                return fd;
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    });
    std::thread thread([&] { device.Run(); });
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (listener.setups == 0 && std::chrono::steady_clock::now() < end)
        loop.PumpFor(5ms);
    int status = 0;
    if (listener.setups == 0) {
        std::fprintf(stderr, "acq-gallery titration: the simulator did not deliver its setup\n");
        status = 1;
    } else {
        QEL::UI::CRibbonBar bar;
        // The main window's first category stands before the titration one.
        bar.AddCategory("daq_ribbon_category_file", 1);
        QEL::DAq::Bars::TitrationRibbonHooks hooks;
        hooks.floatingPanel = false;
        hooks.storeSnapshot = [] { return false; };
        auto ribbon = QEL::DAq::Bars::AddTitrationCategory(bar, vtlt, hooks);
        bar.SetActiveCategory(ribbon->GetCategory());
        bar.resize(1180, 150);
        bar.UpdateCommands();
        QApplication::processEvents();
        if (QEL::UI::CWindowPicture::SavePng(&bar, out.toStdString()) != 1) {
            std::fprintf(stderr, "acq-gallery titration: cannot write %s\n", out.toUtf8().constData());
            status = 1;
        }
    }
    loop.PumpFor(50ms);
    vtlt.Close();
    device.Stop();
    thread.join();
    loop.PumpAll();
    return status;
}

} // namespace

ACQ_GALLERY_COMMAND("titration",
                    "the titration ribbon with the ventilator simulator [--serial S] [--mode CODE]",
                    DrawTitration);
