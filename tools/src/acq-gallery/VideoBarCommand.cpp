// acq-gallery videobar OUT.png [--fail]: the video pane over the fake camera,
// recording, or with a failed start.

#include "GalleryCommands.h"

#include "platform/langpack/CQelLangPack.h"
#include "acquisition/bars/CVideoBar.h"
#include "platform/camera/CQtVideoPlayer.h"
#include "platform/ui/CWindowPicture.h"
#include "tools/src/camera/CFakeNetCamera.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>

namespace {

// Builds the pane once and takes its picture. The exit status tells only whether the PNG was
// written: a run with --fail prints "failed" and still returns 0.
int DrawVideoBar(const QString& out, const QStringList& args) {
    // The English texts of the source tree, as the program shows them.
    QEL::LANGPACK::CQelLangPack language;
    language.LoadFile(std::string(SUITE_SOURCE_DIR) + "/resources/lang/English.lang");
    QEL::LANGPACK::CQelLangPack::SetCurrent(&language);
    struct Reset {
        ~Reset() { QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr); }
    } reset;
    QEL::Camera::Sim::CFakeNetCamera camera(QEL::Camera::Sim::CFakeNetCamera::Options{false, "ffmpeg"});
    camera.Init();
    // Set before the bar exists, because no later call here starts the recording: the bar gets the
    // camera in its constructor.
    if (args.contains(QStringLiteral("--fail")))
        camera.FailOperation("Login");
    QEL::Camera::CQtVideoPlayer player;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "acq-gallery-video";
    std::filesystem::create_directories(folder);
    QEL::DAq::Bars::VideoBarSettings settings;
    settings.cameraEnabled = true;
    settings.address = "192.168.1.64";
    settings.user = "admin";
    settings.password = "gallery";
    settings.port = 8000;
    settings.patientName = "Ann Lee";
    settings.recordFolder = folder;
    // The bar is declared after the camera and the player it is given, so it is destroyed before
    // them.
    QEL::DAq::Bars::CVideoBar bar(settings, camera, player);
    bar.resize(360, 280);
    QApplication::processEvents();
    // The result is kept until the end, since the state still has to be printed and the folder
    // removed whether or not the save worked.
    const int ok = QEL::UI::CWindowPicture::SavePng(&bar, out.toStdString());
    // The path is for information only: the folder that holds recordings is deleted right after.
    std::printf("%s %s\n", bar.IsRecording() ? "recording" : "failed", bar.GetVideoPath().string().c_str());
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return ok == 1 ? 0 : 1;
}

} // namespace

ACQ_GALLERY_COMMAND("videobar", "the video pane over the fake camera [--fail]", DrawVideoBar);
