// video-probe: drives the camera video panel off screen, for tests and for
// people trying recording and playback by hand.
//
//   video-probe record OUT --seconds S [--password TEXT]
//       the panel against the fake camera: configure, live view, record into
//       OUT for S seconds, stop; prints the fake camera's call log
//   video-probe play FILE [--seek MS] [--relative] [--screenshot OUT.png]
//       plays FILE in the panel; prints "played MS" once it plays (paused
//       there) and again after the seek; the picture shows the panel with
//       its current video frame
//
// Exit codes: 0 done, 1 an operation of the panel failed, 2 usage.

#include "platform/camera/CCameraBackends.h"
#include "platform/camera/CNoCameraStack.h"
#include "platform/camera/CQtVideoPlayer.h"
#include "tools/src/camera/CFakeNetCamera.h"
#include "videopanel/CVideoDlg.h"
#include "videopanel/CVideoPanelModule.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using QEL::VY7::Video::CVideoDlg;

namespace {

constexpr const char* kUsage =
    "usage: video-probe record OUT --seconds S [--password TEXT]\n"
    "       video-probe play FILE [--seek MS] [--relative] [--screenshot OUT.png]\n";
constexpr int kStartTimeoutMs = 5000;
constexpr std::uint32_t kPlayedBeforePause = 200;

struct Options {
    std::string command;
    std::string file;
    std::optional<long> seconds;
    std::string password = "fake-camera";
    std::optional<long> seekMs;
    bool relative = false;
    std::string screenshot;
};

std::optional<long> Number(const char* text, long high) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > high)
        return std::nullopt;
    return value;
}

bool Parse(int argc, char** argv, Options& options) {
    if (argc < 3 || argv[2][0] == '-')
        return false;
    options.command = argv[1];
    options.file = argv[2];
    const bool record = options.command == "record";
    if (!record && options.command != "play")
        return false;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--relative" && !record) {
            options.relative = true;
            continue;
        }
        if (!value)
            return false;
        ++i;
        if (arg == "--seconds" && record)
            options.seconds = Number(value, 3600);
        else if (arg == "--password" && record)
            options.password = value;
        else if (arg == "--seek" && !record)
            options.seekMs = Number(value, 0xFFFFFFFFl);
        else if (arg == "--screenshot" && !record)
            options.screenshot = value;
        else
            return false;
        if ((arg == "--seconds" && !options.seconds) || (arg == "--seek" && !options.seekMs))
            return false;
    }
    if (record)
        return options.seconds && *options.seconds > 0;
    return !options.relative || options.seekMs;
}

int Record(const Options& options) {
    QEL::Camera::Sim::CFakeNetCamera::Register();
    std::unique_ptr<QEL::Camera::CINetCamera> camera =
        QEL::Camera::CCameraBackends::CreateNetCamera(QEL::Camera::Sim::CFakeNetCamera::kBackendName);
    auto* fake = dynamic_cast<QEL::Camera::Sim::CFakeNetCamera*>(camera.get());
    if (!fake) {
        std::fprintf(stderr, "video-probe: the fake camera is not available\n");
        return 1;
    }
    bool ok = false;
    {
        QEL::VY7::Video::CVideoPanelModule module(*camera);
        QEL::Camera::CQtVideoPlayer player;
        CVideoDlg panel(*camera, player);
        panel.show();
        panel.VY7MonitorConfig("192.168.1.64", "admin", options.password, 8000);
        ok = module.IsLoaded() && panel.StartMonitor() && panel.StartRecordVideo(options.file);
        if (ok)
            QTest::qWait(static_cast<int>(*options.seconds * 1000));
        ok = ok && panel.StopRecordVideo() && panel.StopPlayMonitor();
    }
    for (const std::string& call : fake->GetCalls())
        std::printf("%s\n", call.c_str());
    if (!ok)
        std::fprintf(stderr, "video-probe: recording failed: %s\n", fake->GetErrorMsg().c_str());
    return ok ? 0 : 1;
}

// The panel as grabbed, with the player's current frame drawn where its
// video widget lies (the widget's own surface is not part of a grab).
bool SavePicture(CVideoDlg& panel, const std::string& file) {
    QPixmap picture = panel.grab();
    if (auto* video = panel.findChild<QVideoWidget*>()) {
        const QImage frame = video->videoSink()->videoFrame().toImage();
        QPainter painter(&picture);
        const QRect area = video->geometry();
        painter.fillRect(area, Qt::black);
        if (!frame.isNull()) {
            QSize size = frame.size();
            size.scale(area.size(), Qt::KeepAspectRatio);
            QRect target(QPoint(0, 0), size);
            target.moveCenter(area.center());
            painter.drawImage(target, frame);
        }
    }
    return picture.save(QString::fromStdString(file), "PNG");
}

int Play(const Options& options) {
    QEL::Camera::CNoCameraStack camera;
    QEL::Camera::CQtVideoPlayer player;
    CVideoDlg panel(camera, player);
    panel.show();
    if (!panel.StartPlayVideoFile(options.file)) {
        std::fprintf(stderr, "video-probe: %s does not play\n", options.file.c_str());
        return 1;
    }
    const auto played = [&] { return player.GetPlayedTimeEx(panel.GetPlayerPort()); };
    if (!QTest::qWaitFor([&] { return played() >= kPlayedBeforePause; }, kStartTimeoutMs)) {
        std::fprintf(stderr, "video-probe: the played time of %s does not advance\n", options.file.c_str());
        return 1;
    }
    // Paused, so the two printed times differ by the seek alone.
    panel.PausePlayVideoFile();
    std::printf("played %u\n", played());
    if (options.seekMs) {
        if (!panel.SetPlayedTimeByView(static_cast<std::uint32_t>(*options.seekMs), !options.relative)) {
            std::fprintf(stderr, "video-probe: the seek failed\n");
            return 1;
        }
        // The paused player shows the frame it landed on once it has decoded it.
        QTest::qWait(300);
        std::printf("played %u\n", played());
    }
    std::fflush(stdout);
    if (!options.screenshot.empty() && !SavePicture(panel, options.screenshot)) {
        std::fprintf(stderr, "video-probe: cannot write %s\n", options.screenshot.c_str());
        return 1;
    }
    return panel.StopPlayVideoFile() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return options.command == "record" ? Record(options) : Play(options);
}
