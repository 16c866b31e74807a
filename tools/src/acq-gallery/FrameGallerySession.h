#pragma once
// The main window's gallery pictures share one set-up: scratch suite folders,
// a J8 Pro hub listening on loopback, the main window, and the recorder
// simulator (vy7-recorder beside this tool) playing a night (by default a
// three-minute synth-night, made by the tool beside this one) until 40
// seconds of it are recorded; on request with the ventilator simulator
// (the test keys) joining 8 s into the night, both then at real time, since
// the two recordings meet on the computer's clock.

#include "acquisition/CDeviceHub.h"
#include "comm/devproto/vtlt/tests/VtltTestSupport.h"
#include "acquisition/frame/CMainFrame.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CQtMessageLoop.h"
#include "suitecommon/CAppPath.h"
#include "tools/src/ventilator/CVentilatorSession.h"

#include <QProcess>
#include <QString>

#include <filesystem>
#include <memory>
#include <thread>

namespace AcqGallery {

class CFrameSession {
public:
    CFrameSession();
    ~CFrameSession();
    CFrameSession(const CFrameSession&) = delete;
    CFrameSession& operator=(const CFrameSession&) = delete;

    // Everything up to `seconds` recorded seconds; false (with a message) on
    // failure. With `historyAt` the history review opens once that many
    // seconds are stored, as it does a moment after the recording starts.
    bool Record(int seconds, int historyAt = -1);
    // Goes on recording, after Record, until `seconds` are recorded.
    bool RecordUntil(int seconds, int historyAt = -1);
    // The recorder plays this recording folder instead of the default night.
    void SetNight(const QString& folder) { m_night = folder; }
    void SetVentilator(bool on) { m_ventilator = on; }
    // Lets the windows paint.
    void Settle(int ms);
    // Opens the history review (if not open yet) at the night's first page
    // and lets it paint; false (with a message) when it does not open.
    bool ShowHistory();
    QEL::DAq::Frame::CMainFrame& Frame() { return *m_frame; }
    QEL::DAq::CDeviceHub& Hub() { return *m_hub; }
    static int Save(QWidget* widget, const QString& out);

private:
    std::filesystem::path m_root;
    QEL::LANGPACK::CQelLangPack m_english;
    std::unique_ptr<QEL::VY7::Common::CAppPath> m_paths;
    QEL::UI::CQtMessageLoop m_loop;
    std::unique_ptr<QEL::DAq::CDeviceHub> m_hub;
    QEL::VY7::Entity::Patient m_patient;
    std::unique_ptr<QEL::DAq::Frame::CMainFrame> m_frame;
    QProcess m_recorder;
    QString m_night;
    bool m_ventilator = false;
    std::unique_ptr<QEL::Comm::Vtlt::Test::CTestSettings> m_vtltSettings;
    std::unique_ptr<QEL::Tools::VentilatorSim::CVentilatorSession> m_device;
    std::thread m_deviceThread;
};

} // namespace AcqGallery
