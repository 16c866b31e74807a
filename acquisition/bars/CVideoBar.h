#pragma once
// The acquisition's video pane: hosts the camera video panel, logs in to the
// network video recorder with the stored connection settings and records the
// live picture into the night's record folder for the whole recording. A
// failed start is shown in the pane and logged. The camera password goes to
// the camera layer in memory only.
//
// The main window puts the widget in a dock; its window title is the caption.

#include "acquisition/bars/acquisitionbars_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"

#include <QWidget>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

class QLabel;

namespace QEL::Camera {
class CINetCamera;
class CIVideoPlayer;
} // namespace QEL::Camera
namespace QEL::VY7::Video {
class CVideoDlg;
}

namespace QEL::DAq::Bars {

// What the pane needs of the connection settings and of the night.
struct VideoBarSettings {
    bool cameraEnabled = false;
    std::string address; // UTF-8 texts
    std::string user;
    std::string password;
    std::uint16_t port = 0;
    std::string patientName;
    std::filesystem::path recordFolder;
    std::time_t startTime = 0; // 0: now
};

class ACQUISITIONBARS_EXPORT CVideoBar : public QWidget, public QEL::Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    // The process's camera stack (the "[camera] backend" setting).
    explicit CVideoBar(const VideoBarSettings& settings, QWidget* parent = nullptr);
    // A given camera stack and player, which outlive the pane (tests, tools).
    CVideoBar(const VideoBarSettings& settings, QEL::Camera::CINetCamera& camera,
              QEL::Camera::CIVideoPlayer& player, QWidget* parent = nullptr);
    ~CVideoBar() override;

    void UpdateUI() override;

    bool IsRecording() const { return m_recording; }
    const std::filesystem::path& GetVideoPath() const { return m_videoPath; }
    // The failure shown in the pane (empty while none).
    QString GetFailureText() const;
    QEL::VY7::Video::CVideoDlg* GetVideoDlg() const { return m_video.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Start(const VideoBarSettings& settings);
    void AdjustLayout();

    bool m_cameraEnabled = false;
    bool m_recording = false;
    std::filesystem::path m_videoPath;
    std::unique_ptr<QEL::VY7::Video::CVideoDlg> m_video;
    QLabel* m_failure = nullptr;
};

} // namespace QEL::DAq::Bars
