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

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace std::chrono_literals;
using QEL::Tools::VentilatorSim::CVentilatorSession;

// Counts the setups that arrive and ignores the other events, since DrawTitration needs only to
// know whether setups has left zero.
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

// Runs the link and the simulator in one process: the simulator connects from its own thread while
// this thread pumps the loop until a setup arrives. Returns 0 once the picture is written, and 1
// when the link does not listen, no setup comes or the file cannot be saved.
int DrawTitration(const QString& out, const QStringList& args) {
    // The English texts of the source tree, as the program shows them.
    QEL::LANGPACK::CQelLangPack language;
    language.LoadFile(std::string(SUITE_SOURCE_DIR) + "/resources/lang/English.lang");
    QEL::LANGPACK::CQelLangPack::SetCurrent(&language);
    // Declared after language and so destroyed before it: the current-pack pointer is cleared on
    // every return before the pack it points to is gone.
    struct Reset {
        ~Reset() { QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr); }
    } reset;
    QEL::Tools::VentilatorSim::SimConfig config = QEL::Comm::Vtlt::Test::TestDevice();
    config.serial = "ESIM00000001";
    config.currentMode = 2;
    config.vt = true;
    // Options are read as name and value pairs. A name without a value at the end is skipped: with
    // "--mode 3 --serial" the mode becomes 3, then i is 2 and 2 + 1 < 3 fails. A mode that is not
    // a number becomes 0, as toInt gives.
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
    // On a port the system picks as the link listens.
    vtlt.SetListenAddress("127.0.0.1");
    vtlt.Open(0);
    const int port = vtlt.GetListenPort();
    // This return is possible only because the simulator thread has not been started yet.
    if (port == 0) {
        std::fprintf(stderr, "acq-gallery titration: the ventilator link does not listen\n");
        return 1;
    }
    QEL::Tools::VentilatorSim::SessionConfig session;
    session.speed = 10;
    // The link listens once Open returns: one connection is enough.
    CVentilatorSession device(config, {}, session, [port] {
        return CVentilatorSession::ConnectTcp("127.0.0.1:" + std::to_string(port));
    });
    // The thread uses device by reference, so it has to be joined before device is destroyed.
    // Destroying a joinable std::thread ends the program, so from here to the join failures set
    // status instead of returning.
    std::thread thread([&] { device.Run(); });
    const auto end = std::chrono::steady_clock::now() + 10s;
    // Short slices let the count and the deadline be looked at again about every 5 ms; the wait
    // ends at the first setup or after 10 seconds.
    while (listener.setups == 0 && std::chrono::steady_clock::now() < end)
        loop.PumpFor(5ms);
    int status = 0;
    if (listener.setups == 0) {
        std::fprintf(stderr, "acq-gallery titration: the simulator did not deliver its setup\n");
        status = 1;
    } else {
        // The bar and the ribbon live only in this block, so they are gone before the link they
        // were built on is closed.
        QEL::UI::CRibbonBar bar;
        // The main window's first category stands before the titration one.
        bar.AddCategory("daq_ribbon_category_file", 1);
        QEL::DAq::Bars::TitrationRibbonHooks hooks;
        hooks.floatingPanel = false;
        hooks.storeSnapshot = [] { return false; };
        auto ribbon = QEL::DAq::Bars::AddTitrationCategory(bar, vtlt, hooks);
        bar.SetActiveCategory(ribbon->GetCategory());
        bar.resize(1180, 150);
        // Size, command states and pending events are settled before the picture is taken, as
        // SavePng comes right after them.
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
    // Runs after the join, so what the session left in the queue is handled while the link and the
    // listener still exist.
    loop.PumpAll();
    return status;
}

} // namespace

ACQ_GALLERY_COMMAND("titration",
                    "the titration ribbon with the ventilator simulator [--serial S] [--mode CODE]",
                    DrawTitration);
