/*
 * Drives a camera stack for the live picture and a player for recorded files, both drawing into
 * the same widget. The live side builds up in steps, login, live view, recording, where a later
 * step starts the earlier ones it needs and stopping goes the other way. The playback side takes a
 * port, opens a file on it and plays it, and gives the port back at the end. Handles and ports use
 * -1 for none, because 0 is a valid value. State is changed only after the stack or player has
 * reported success.
 */
#include "videopanel/CVideoDlg.h"

#include "platform/camera/CCameraBackends.h"
#include "platform/camera/CINetCamera.h"
#include "platform/camera/CIVideoPlayer.h"
#include "platform/log/CQelLog.h"
#include "videopanel/CVideoPanelModule.h"

#include <algorithm>
#include <cstdint>

namespace QEL::VY7::Video {

namespace {

// The panel's template: 316 x 183 dialog units of an 8-point font.
constexpr QSize kTemplateSize(316 * 3 / 2, 183 * 13 / 8);
constexpr int kLiveChannel = 1;
constexpr int kLinkModeTcp = 0;

// clear() alone only resets the length, so the characters are overwritten first.
void Wipe(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

} // namespace

// m_player refers to the object in m_ownPlayer, so m_ownPlayer must stay declared before it in the
// class. The first panel built this way also loads the default module.
CVideoDlg::CVideoDlg(QWidget* parent)
    : QWidget(parent), m_ownPlayer(QEL::Camera::CCameraBackends::CreateVideoPlayer()),
      m_camera(CVideoPanelModule::Default().GetNetCamera()), m_player(*m_ownPlayer) {
    resize(kTemplateSize);
}

// m_ownPlayer stays empty here; the panel only borrows both objects.
CVideoDlg::CVideoDlg(QEL::Camera::CINetCamera& camera, QEL::Camera::CIVideoPlayer& player, QWidget* parent)
    : QWidget(parent), m_camera(camera), m_player(player) {
    resize(kTemplateSize);
}

CVideoDlg::~CVideoDlg() {
    // A closed panel leaves no port, stream or session of the stacks behind.
    if (m_playback)
        StopPlayVideoFile();
    // Does nothing after a successful stop; it is for a file that was opened but never played.
    ReleasePort();
    if (m_liveHandle != -1)
        StopPlayMonitor();
    if (m_loggedIn)
        m_camera.Logout(m_loginHandle);
    Wipe(m_password);
}

// The template size works out as 316 * 3 / 2 = 474 by 183 * 13 / 8 = 297 pixels, with the fraction
// cut off.
QSize CVideoDlg::sizeHint() const {
    return kTemplateSize;
}

void CVideoDlg::VY7MonitorConfig(const std::string& address, const std::string& user,
                                 const std::string& password, std::uint16_t port) {
    m_address = address;
    m_user = user;
    // Assigning a shorter password over a longer one could leave the old tail in the buffer.
    Wipe(m_password);
    m_password = password;
    m_port = port;
    m_configured = true;
    // The next start logs in with these settings; an earlier login is kept.
    m_loggedIn = false;
}

// Can be called before every operation: with a login in place it returns true without a call to
// the stack.
bool CVideoDlg::DVR_Login() {
    if (!m_configured)
        return false;
    if (m_loggedIn)
        return true;
    QEL::Camera::NetCameraDeviceInfo info;
    const long handle = m_camera.Login(m_address, m_port, m_user, m_password, info);
    if (handle == -1)
        return CameraFailed("login");
    m_loginHandle = handle;
    m_channelCount = info.channelCount;
    m_startChannel = info.startChannel;
    m_ipChannelCount = info.ipChannelCount;
    m_startDigitalChannel = info.startDigitalChannel;
    m_loggedIn = true;
    return true;
}

bool CVideoDlg::StartMonitor() {
    if (!DVR_Login())
        return false;
    if (m_viewing)
        return false;
    QEL::Camera::RealPlayRequest request;
    request.channel = kLiveChannel;
    request.linkMode = kLinkModeTcp;
    // The stack draws into this widget, so the live view has to end before the widget goes; the
    // destructor sees to that.
    request.window = this;
    request.blocked = true;
    const long handle = m_camera.RealPlay(m_loginHandle, request);
    if (handle == -1)
        return CameraFailed("live view");
    // The live handle and m_viewing are set and cleared together, so either one tells whether a
    // live view runs.
    m_liveHandle = handle;
    m_viewing = true;
    return true;
}

// Starts the live view when none runs. If saving then fails, that live view stays on.
bool CVideoDlg::StartRecordVideo(const std::string& path) {
    if (!m_viewing && !StartMonitor())
        return false;
    if (!m_camera.SaveRealData(m_liveHandle, path))
        return CameraFailed("recording");
    m_recording = true;
    return true;
}

bool CVideoDlg::StopRecordVideo() {
    if (m_liveHandle == -1)
        return false;
    if (!m_camera.StopSaveRealData(m_liveHandle))
        return CameraFailed("stopping the recording");
    m_recording = false;
    return true;
}

// The recording is saved from the live handle, so it is stopped first. If that fails, the live
// view keeps running and both flags stay true.
bool CVideoDlg::StopPlayMonitor() {
    if (m_liveHandle == -1)
        return false;
    if (m_recording && !StopRecordVideo())
        return false;
    if (!m_camera.StopRealPlay(m_liveHandle))
        return CameraFailed("stopping the live view");
    m_liveHandle = -1;
    m_viewing = false;
    return true;
}

int CVideoDlg::ControlDeviceRefresh() {
    if (!m_viewing)
        return 0;
    return m_camera.STDControl(m_loginHandle, kRefreshCommand) ? 1 : 0;
}

// While a file is in playback the path is ignored and the call only lifts the pause.
// PlayerFailed() always gives false, so "|| PlayerFailed(...)" adds the log line without changing
// the result.
bool CVideoDlg::VY7PlayBackFileOpen(const std::string& path) {
    if (m_playback)
        return m_player.Pause(m_playerPort, false) || PlayerFailed("resuming");
    // A file opened without playing is closed first, so no port is lost.
    ReleasePort();
    long port = -1;
    if (!m_player.GetPort(port))
        return PlayerFailed("getting a port");
    m_playerPort = port;
    if (!m_player.SetFileEndCallback(port, &CVideoDlg::FileEndCallback, this) ||
        !m_player.OpenFile(port, path)) {
        // Logged before the port is freed, because PlayerFailed() asks for the error of
        // m_playerPort.
        PlayerFailed("opening the file");
        m_player.FreePort(port);
        m_playerPort = -1;
        return false;
    }
    return true;
}

bool CVideoDlg::StartPlayVideoFile(const std::string& path) {
    // Tells the two failure cases apart below: a file already in playback keeps its port, a newly
    // opened one gives it back.
    const bool resuming = m_playback;
    if (!VY7PlayBackFileOpen(path))
        return false;
    if (!m_player.Play(m_playerPort, this) || !m_player.PlaySound(m_playerPort)) {
        PlayerFailed("playing");
        // A file just opened is not left open when it cannot play.
        if (!resuming)
            ReleasePort();
        return false;
    }
    m_playback = true;
    return true;
}

bool CVideoDlg::PausePlayVideoFile() {
    if (!m_playback)
        return false;
    return m_player.Pause(m_playerPort, true) || PlayerFailed("pausing");
}

bool CVideoDlg::StopPlayVideoFile() {
    if (!m_playback)
        return false;
    // The first failing step skips the rest and leaves the port and the flag as they were, so the
    // panel still counts as playing back.
    if (!m_player.Stop(m_playerPort) || !m_player.StopSound() || !m_player.CloseFile(m_playerPort) ||
        !m_player.FreePort(m_playerPort))
        return PlayerFailed("stopping");
    m_playerPort = -1;
    m_playback = false;
    return true;
}

int CVideoDlg::PlayFastByStep(int n) {
    int done = 0;
    if (!m_playback)
        return 0;
    // Stops at the first refusal: with n = 3 and a second call that fails, the result is 1. Zero
    // or a negative n makes no call.
    while (done < n && m_player.Fast(m_playerPort))
        ++done;
    return done;
}

int CVideoDlg::PlaySlowByStep(int n) {
    int done = 0;
    if (!m_playback)
        return 0;
    while (done < n && m_player.Slow(m_playerPort))
        ++done;
    return done;
}

bool CVideoDlg::SetPlayedTimeByView(std::uint32_t milliseconds, bool absolute) {
    const std::uint32_t current = m_player.GetPlayedTimeEx(m_playerPort);
    if (!m_playback)
        return false;
    // A relative step past the 32-bit range lands beyond any file, never near its start.
    const std::uint64_t wanted = absolute ? milliseconds : std::uint64_t{milliseconds} + current;
    // The sum is built in 64 bits and capped: 0xFFFFFF00 + 0x1000 is 0x100000F00, which becomes
    // 0xFFFFFFFF instead of wrapping to 0xF00.
    const std::uint32_t target = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, UINT32_MAX));
    return m_player.SetPlayedTimeEx(m_playerPort, target) || PlayerFailed("seeking");
}

bool CVideoDlg::SetPlayVolume(std::uint16_t volume) {
    return m_player.SetVolume(m_playerPort, volume);
}

void CVideoDlg::FileEndCallback(long, void*) {}

// Always false, so a caller can log and fail in one return statement.
bool CVideoDlg::CameraFailed(const char* operation) const {
    QEL_LOG_WARN("camera %s:%u: %s failed: %s (%u)", m_address.c_str(), static_cast<unsigned int>(m_port),
                 operation, m_camera.GetErrorMsg().c_str(), m_camera.GetLastError());
    return false;
}

bool CVideoDlg::PlayerFailed(const char* operation) const {
    QEL_LOG_WARN("video playback: %s failed (player error %u)", operation,
                 m_player.GetLastError(m_playerPort));
    return false;
}

// Closes a file that is open but not played back and gives its port back.
void CVideoDlg::ReleasePort() {
    // A file in playback is left alone; StopPlayVideoFile() has to stop it before its port can go.
    if (m_playerPort == -1 || m_playback)
        return;
    m_player.CloseFile(m_playerPort);
    m_player.FreePort(m_playerPort);
    m_playerPort = -1;
}

} // namespace QEL::VY7::Video
