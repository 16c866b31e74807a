#pragma once
// The camera video panel: a child window that a host docks, showing the live
// picture of a network video recorder and recording it into a file (the
// acquisition program), or playing a recorded file in step with the review
// position (the review program).
//
// The panel draws nothing itself: the camera stack and the player draw into
// its window. Every operation reports success as true (or a count); a failure
// of the camera stack or the player gives false, changes no state flag and is
// logged with the stack's reason. The password is held in memory only and
// never logged. GUI thread only.

#include "videopanel/videopanel_export.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

namespace QEL::Camera {
class CINetCamera;
class CIVideoPlayer;
} // namespace QEL::Camera

namespace QEL::VY7::Video {

class VIDEOPANEL_EXPORT CVideoDlg : public QWidget {
    Q_OBJECT
public:
    // The control command ControlDeviceRefresh sends.
    static constexpr unsigned int kRefreshCommand = 3714;

    // The process's camera stack (CVideoPanelModule::Default) and a player of
    // the panel's own.
    explicit CVideoDlg(QWidget* parent = nullptr);
    // The given camera stack and player, which outlive the panel.
    CVideoDlg(QEL::Camera::CINetCamera& camera, QEL::Camera::CIVideoPlayer& player,
              QWidget* parent = nullptr);
    // Stops playback and the live view that still run, and logs out.
    ~CVideoDlg() override;

    // Live side.
    void VY7MonitorConfig(const std::string& address, const std::string& user, const std::string& password,
                          std::uint16_t port);
    bool DVR_Login();
    bool StartMonitor();
    bool StartRecordVideo(const std::string& path);
    bool StopRecordVideo();
    bool StopPlayMonitor();
    int ControlDeviceRefresh();

    // Playback side.
    bool VY7PlayBackFileOpen(const std::string& path);
    bool StartPlayVideoFile(const std::string& path);
    bool PausePlayVideoFile();
    bool StopPlayVideoFile();
    int PlayFastByStep(int n);
    int PlaySlowByStep(int n);
    bool SetPlayedTimeByView(std::uint32_t milliseconds, bool absolute);
    bool SetPlayVolume(std::uint16_t volume);
    // End-of-file notice of the player; nothing follows from it.
    static void FileEndCallback(long port, void* user);

    // State, for hosts and tests.
    bool IsConfigured() const { return m_configured; }
    bool IsLoggedIn() const { return m_loggedIn; }
    bool IsViewing() const { return m_viewing; }
    bool IsRecording() const { return m_recording; }
    bool IsPlayingBack() const { return m_playback; }
    long GetLoginHandle() const { return m_loginHandle; }
    long GetLiveHandle() const { return m_liveHandle; }
    long GetPlayerPort() const { return m_playerPort; }
    int GetChannelCount() const { return m_channelCount; }

    QSize sizeHint() const override;

private:
    bool CameraFailed(const char* operation) const;
    bool PlayerFailed(const char* operation) const;
    void ReleasePort();

    std::unique_ptr<QEL::Camera::CIVideoPlayer> m_ownPlayer;
    QEL::Camera::CINetCamera& m_camera;
    QEL::Camera::CIVideoPlayer& m_player;

    std::string m_address;
    std::string m_user;
    std::string m_password;
    std::uint16_t m_port = 0;
    bool m_configured = false;
    bool m_loggedIn = false;
    long m_loginHandle = -1;
    int m_channelCount = 0;
    int m_startChannel = 0;
    int m_ipChannelCount = 0;
    int m_startDigitalChannel = 0;
    long m_liveHandle = -1;
    bool m_viewing = false;
    bool m_recording = false;
    long m_playerPort = -1;
    bool m_playback = false;
};

} // namespace QEL::VY7::Video
