#include "FrameGallerySession.h"

#include "acquisition/CFixedMontage.h"
#include "acquisition/frame/CAcquisitionView.h"
#include "acquisition/frame/CHistoryCurveBar.h"
#include "curve/CKXCurveControl.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/ui/CWindowPicture.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CommonModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace AcqGallery {

namespace {
// How much of its page the sweep has behind it in a picture, and how far
// from the page's end it stays.
constexpr int kSweptMs = 10000;
constexpr int kTurnMarginMs = 5000;
// The recorder's pace sets how long a night takes (real time beside a
// ventilator, however loaded the machine): the wait gives up only on a night
// that stopped coming, no new second for this long.
constexpr int kStalledMs = 60000;
} // namespace

CFrameSession::CFrameSession() {
    char scratch[] = "/tmp/acq-gallery-XXXXXX";
    if (::mkdtemp(scratch) != nullptr)
        m_root = scratch;
}

CFrameSession::~CFrameSession() {
    if (m_device) {
        m_device->Stop();
        m_deviceThread.join();
    }
    if (m_recorder.state() != QProcess::NotRunning) {
        m_recorder.kill();
        m_recorder.waitForFinished(3000);
    }
    m_frame.reset();
    if (m_hub) {
        m_hub->GetVtlt().Close();
        m_hub->GetWnd().Close();
        Settle(200);
        m_hub->GetListener().CloseRecording();
    }
    m_hub.reset();
    QEL::VY7::Common::InitCommonModule(nullptr, nullptr);
    std::error_code error;
    if (!m_root.empty())
        fs::remove_all(m_root, error);
}

void CFrameSession::Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool CFrameSession::ShowHistory() {
    if (m_frame->OpenHistory() != 1) {
        std::fprintf(stderr, "acq-gallery: the history review did not open\n");
        return false;
    }
    m_frame->GetHistory().RefreshLive();
    m_frame->GetHistory().JumpToFirstPage();
    m_frame->UpdateHistoryTimeFields();
    Settle(300);
    return true;
}

int CFrameSession::Save(QWidget* widget, const QString& out) {
    if (QEL::UI::CWindowPicture::SavePng(widget, out.toStdString()) != 1) {
        std::fprintf(stderr, "acq-gallery: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

bool CFrameSession::Record(int seconds, int historyAt) {
    if (m_root.empty())
        return false;
    const fs::path appDir = QCoreApplication::applicationDirPath().toStdString();
    if (m_english.LoadFile(appDir / "lang" / "English.lang") == 1)
        QEL::LANGPACK::CQelLangPack::SetCurrent(&m_english);
    m_paths = std::make_unique<QEL::VY7::Common::CAppPath>(appDir, "Acquisition", m_root / "data",
                                                           m_root / "documents", true);
    m_paths->SetUsrDataDir(m_root / "record");
    QEL::VY7::Common::InitCommonModule(&m_english, m_paths.get());
    std::error_code error;
    fs::create_directories(m_paths->GetSysDBPath().parent_path(), error);
    fs::create_directories(m_paths->GetUsrDataDir(), error);
    m_paths->SetAnalysisName("Default");
    fs::create_directories(m_paths->GetAnalysisDir(), error);
    using QEL::VY7::Common::CInitDatabase;
    if (CInitDatabase::InitSysDB(m_paths->GetSysDBPath()) != 1 ||
        CInitDatabase::InitPersonalDB(m_paths->GetUsrDBPath(), kDeviceJ8Pro) != 1 ||
        CInitDatabase::InitSingleAnalysisDB(m_paths->GetAnalysisDBPath(), kDeviceJ8Pro) != 1) {
        std::fprintf(stderr, "acq-gallery: cannot make the study databases in %s\n", m_root.c_str());
        return false;
    }

    m_hub = std::make_unique<QEL::DAq::CDeviceHub>(m_loop);
    m_hub->LoadAllChannel(kDeviceJ8Pro);
    std::vector<std::uint32_t> montage;
    QEL::DAq::GetFixedMontage(static_cast<int>(kDeviceJ8Pro - kDeviceJ8), montage);
    m_hub->FilterChannelByProtocol(montage.data(), static_cast<int>(montage.size()));
    m_hub->SetModelCode(kDeviceJ8Pro);
    // On a port the system picks as the link listens: one probed before
    // could be taken by another program in between.
    m_hub->GetWnd().SetListenAddress("127.0.0.1");
    if (m_hub->GetWnd().ListenTcp(0) != 1) {
        std::fprintf(stderr, "acq-gallery: cannot listen for the recorder: %s\n",
                     m_hub->GetWnd().GetListenError().c_str());
        return false;
    }
    const unsigned port = m_hub->GetWnd().GetListenPort();

    // The recorder plays a short synthetic night unless given one: its
    // signals have a sleeper's amplitudes, so each curve stays in its row at
    // the live view's default scales (the simulator's own test waveforms
    // span thousands of microvolts).
    if (m_night.isEmpty()) {
        const QString maker = QCoreApplication::applicationDirPath() + QStringLiteral("/synth-night");
        const QString night = QString::fromStdString((m_root / "night").string());
        if (QProcess::execute(maker, {QStringLiteral("--model"), QStringLiteral("J8Pro"),
                                      QStringLiteral("--hours"), QStringLiteral("0.05"),
                                      QStringLiteral("--seed"), QStringLiteral("3"), night}) != 0) {
            std::fprintf(stderr, "acq-gallery: %s could not make the night to play\n", qPrintable(maker));
            return false;
        }
        m_night = night;
    }
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/vy7-recorder");
    m_recorder.setProgram(tool);
    // It streams on past the picture, however long a loaded machine takes to reach it.
    const int speed = m_ventilator ? 1 : 4;
    m_recorder.setArguments({QStringLiteral("--model"), QStringLiteral("j8pro"), QStringLiteral("--speed"),
                             QString::number(speed), QStringLiteral("--duration"),
                             QString::number(seconds + 120), QStringLiteral("--tcp"),
                             QStringLiteral("127.0.0.1:%1").arg(port)});
    m_recorder.setArguments(m_recorder.arguments() << QStringLiteral("--folder") << m_night);
    m_recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_recorder.start();
    if (!m_recorder.waitForStarted(5000)) {
        std::fprintf(stderr, "acq-gallery: cannot start %s\n", qPrintable(tool));
        return false;
    }
    // As the program does after its device list: the channels take the
    // connected recorder's calibration factors before the window is made.
    QElapsedTimer connecting;
    connecting.start();
    while (m_hub->GetWnd().GetActiveKValue() == nullptr && connecting.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (m_hub->GetWnd().GetActiveKValue() == nullptr) {
        std::fprintf(stderr, "acq-gallery: the recorder did not connect\n");
        return false;
    }
    m_hub->UpdateChannelKValue(m_hub->GetWnd().GetActiveKValue());

    QEL::DAq::Frame::FrameOptions options;
    // The simulator runs faster than the clock: its newest second always counts as fresh.
    options.now = [this] { return m_hub->GetListener().GetRecording().GetLocalEndTime() + 0.2 / 86400.0; };
    options.loop = &m_loop;
    // As the program hands them over: the patient's name in the caption, the language menu.
    m_patient.Name = "Ada Night";
    options.patient = &m_patient;
    options.languages = {{1, "English"}};
    options.currentLanguage = 1;
    m_frame = QEL::DAq::Frame::CMainFrame::Make(*m_hub, std::move(options));
    if (!m_frame) {
        std::fprintf(stderr, "acq-gallery: no main window\n");
        return false;
    }
    // The live view sweeps one millisecond of its page per millisecond of
    // the recorder's clock, as beside a recorder playing in real time; on
    // the wall clock it would lag the faster night by most of a page and
    // show seconds its curves no longer hold.
    auto played = std::make_shared<QElapsedTimer>();
    played->start();
    m_frame->GetView().GetCurveWindow().SetClock(
        [played, speed] { return static_cast<std::uint32_t>(played->elapsed() * speed); });
    m_frame->resize(1600, 1000);
    m_frame->show();
    if (m_ventilator) {
        m_vtltSettings = std::make_unique<QEL::Comm::Vtlt::Test::CTestSettings>();
        // The system picks the port as the listener binds, so no other
        // program can take it between a choice and the bind.
        m_hub->GetVtlt().SetListenAddress("127.0.0.1");
        m_hub->GetVtlt().Open(0);
        int ventilatorPort = 0;
        for (int i = 0; i < 500 && (ventilatorPort = m_hub->GetVtlt().GetListenPort()) == 0; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ventilatorPort == 0) {
            std::fprintf(stderr, "acq-gallery: cannot listen on 127.0.0.1 for the ventilator\n");
            return false;
        }
        m_device = std::make_unique<QEL::Tools::VentilatorSim::CVentilatorSession>(
            QEL::Comm::Vtlt::Test::TestDevice(), QEL::Tools::VentilatorSim::FaultConfig{},
            QEL::Tools::VentilatorSim::SessionConfig{}, [ventilatorPort] {
                std::this_thread::sleep_for(std::chrono::seconds(8));
                return QEL::Tools::VentilatorSim::CVentilatorSession::ConnectTcp(
                    "127.0.0.1:" + std::to_string(ventilatorPort));
            });
        m_deviceThread = std::thread([this] { m_device->Run(); });
    }
    return RecordUntil(seconds, historyAt);
}

bool CFrameSession::RecordUntil(int seconds, int historyAt) {
    QElapsedTimer clock;
    clock.start();
    auto& listener = m_hub->GetListener();
    bool sweepStarted = false;
    std::int64_t lastSecond = listener.GetLastDeviceSecond();
    while (clock.elapsed() < kStalledMs && m_recorder.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (listener.GetLastDeviceSecond() != lastSecond) {
            lastSecond = listener.GetLastDeviceSecond();
            clock.restart();
        }
        if (!sweepStarted && m_frame->GetView().IsSweepPending()) {
            // The sweep starts 1500 ms after the recording; at speed 4 it need not wait.
            m_frame->GetView().OnSweepTimer();
            sweepStarted = true;
        }
        const bool open = listener.GetRecording().IsOpen() != 0;
        if (open && historyAt > 0 && !m_frame->IsHistoryOpen() &&
            listener.GetLastDeviceSecond() + 1 >= historyAt)
            m_frame->OpenHistory();
        if (open && listener.GetLastDeviceSecond() + 1 >= seconds)
            break;
    }
    if (listener.GetLastDeviceSecond() + 1 < seconds) {
        std::fprintf(stderr, "acq-gallery: only %lld seconds recorded (%s)\n",
                     static_cast<long long>(listener.GetLastDeviceSecond() + 1),
                     m_recorder.state() == QProcess::NotRunning ? "the recorder simulator ended"
                                                                : "no new second for a minute");
        return false;
    }
    m_frame->UpdateRecordButton();
    Settle(300);
    // On a machine too slow for the recorder's pace the sweep reaches its
    // page's end first and waits there for the data. The picture waits for a
    // sweep with a stretch of its page behind it and not about to turn, then
    // draws the page whole from what the view holds (a strip the sweep passed
    // before its samples came stays blank until a repaint).
    auto& curves = m_frame->GetView().GetCurveWindow();
    const auto swept = [&curves] {
        const int drawn = curves.GetRefreshLine() - curves.GetHAxisMin();
        return drawn >= kSweptMs && drawn <= curves.GetHAxisSpan() - kTurnMarginMs;
    };
    for (clock.restart(); !swept() && clock.elapsed() < 60000;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    curves.DrawDynamic();
    Settle(50);
    return true;
}

} // namespace AcqGallery
