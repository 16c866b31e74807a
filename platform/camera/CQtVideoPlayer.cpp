/*
 * Maps port numbers to CPlayerPort objects and passes each player operation to the port it names.
 * Operations on a port look it up with Find first and record a refusal with Fail; the port's own
 * errors come back through an out parameter and are recorded the same way. A caller takes a port
 * with GetPort, opens a file, plays it, and gives the port back with FreePort. Errors live in a
 * map of their own, so even a number without a port can have one.
 */
#include "platform/camera/CQtVideoPlayer.h"

#include "platform/camera/internal/CPlayerPort.h"

#include <QFileInfo>
#include <QString>

namespace QEL::Camera {

CQtVideoPlayer::CQtVideoPlayer() = default;
CQtVideoPlayer::~CQtVideoPlayer() = default;

bool CQtVideoPlayer::GetPort(long& port) {
    // The lowest free number wins: with 0, 1 and 2 taken and 1 freed, the next call returns 1.
    for (long candidate = 0; candidate < kPortCount; ++candidate) {
        if (!m_ports.count(candidate)) {
            m_ports[candidate] = std::make_unique<CPlayerPort>(candidate);
            // Clears a code that a call on this number may have left while it was free.
            m_errors[candidate] = kPlayerNoError;
            port = candidate;
            return true;
        }
    }
    // The reason is stored under -1, so GetLastError(-1) returns it; the caller's port variable
    // stays unchanged.
    return Fail(-1, kPlayerNoFreePort);
}

bool CQtVideoPlayer::FreePort(long port) {
    // Erasing destroys the CPlayerPort, whose destructor stops playback and removes the video
    // widget, so an open file need not be closed first.
    if (!m_ports.erase(port))
        return Fail(port, kPlayerBadPort);
    m_errors.erase(port);
    return true;
}

bool CQtVideoPlayer::SetFileEndCallback(long port, FileEndCallback callback, void* user) {
    CPlayerPort* player = Find(port);
    if (!player)
        return Fail(port, kPlayerBadPort);
    player->SetFileEndCallback(callback, user);
    return true;
}

bool CQtVideoPlayer::OpenFile(long port, const std::string& path) {
    CPlayerPort* player = Find(port);
    if (!player)
        return Fail(port, kPlayerBadPort);
    // A port holds one file at a time; CloseFile must come before the next OpenFile.
    if (player->IsOpen())
        return Fail(port, kPlayerBadOrder);
    const QString file = QString::fromStdString(path);
    // Refuses a missing file, a folder or an unreadable file at once, before the port starts
    // loading and waiting.
    if (!QFileInfo(file).isFile() || !QFileInfo(file).isReadable())
        return Fail(port, kPlayerOpenFile);
    unsigned int error = kPlayerNoError;
    // Fail runs only after Open has returned false and set the error. A success leaves an older
    // code standing, so GetLastError is meaningful only right after a failure.
    return player->Open(file, error) || Fail(port, error);
}

bool CQtVideoPlayer::CloseFile(long port) {
    CPlayerPort* player = Find(port);
    if (!player)
        return Fail(port, kPlayerBadPort);
    if (!player->IsOpen())
        return Fail(port, kPlayerBadOrder);
    player->Close();
    return true;
}

bool CQtVideoPlayer::Play(long port, QWidget* window) {
    CPlayerPort* player = Find(port);
    if (!player)
        return Fail(port, kPlayerBadPort);
    unsigned int error = kPlayerNoError;
    return player->Play(window, error) || Fail(port, error);
}

bool CQtVideoPlayer::Stop(long port) {
    CPlayerPort* player = Find(port);
    if (!player)
        return Fail(port, kPlayerBadPort);
    // Unlike Pause, this also succeeds on a port without an open file.
    player->Stop();
    return true;
}

bool CQtVideoPlayer::Pause(long port, bool pause) {
    CPlayerPort* player = Find(port);
    if (!player)
        return Fail(port, kPlayerBadPort);
    // CPlayerPort::Pause uses its player without a null check and relies on this test.
    if (!player->IsOpen())
        return Fail(port, kPlayerBadOrder);
    player->Pause(pause);
    return true;
}

bool CQtVideoPlayer::PlaySound(long port) {
    if (!Find(port))
        return Fail(port, kPlayerBadPort);
    // One pass turns the chosen port on and silences the others, so at most one port is heard.
    for (auto& [number, player] : m_ports)
        player->SetSound(number == port);
    return true;
}

bool CQtVideoPlayer::StopSound() {
    for (auto& [number, player] : m_ports)
        player->SetSound(false);
    return true;
}

bool CQtVideoPlayer::Fast(long port) {
    CPlayerPort* player = Find(port);
    if (!player)
        return Fail(port, kPlayerBadPort);
    unsigned int error = kPlayerNoError;
    return player->ScaleRate(2.0, error) || Fail(port, error);
}

bool CQtVideoPlayer::Slow(long port) {
    CPlayerPort* player = Find(port);
    if (!player)
        return Fail(port, kPlayerBadPort);
    unsigned int error = kPlayerNoError;
    return player->ScaleRate(0.5, error) || Fail(port, error);
}

std::uint32_t CQtVideoPlayer::GetPlayedTimeEx(long port) {
    CPlayerPort* player = Find(port);
    if (!player) {
        // The 0 returned here looks like the start of a file; only the recorded error tells them
        // apart.
        Fail(port, kPlayerBadPort);
        return 0;
    }
    return player->Position();
}

bool CQtVideoPlayer::SetPlayedTimeEx(long port, std::uint32_t milliseconds) {
    CPlayerPort* player = Find(port);
    if (!player)
        return Fail(port, kPlayerBadPort);
    unsigned int error = kPlayerNoError;
    return player->Seek(milliseconds, error) || Fail(port, error);
}

bool CQtVideoPlayer::SetVolume(long port, std::uint16_t volume) {
    CPlayerPort* player = Find(port);
    if (!player)
        return Fail(port, kPlayerBadPort);
    // Scales the range to 0.0 through 1.0: 0 gives silence, 32768 about 0.5 and 65535 exactly 1.0.
    player->SetVolume(static_cast<float>(volume) / 65535.0f);
    return true;
}

unsigned int CQtVideoPlayer::GetLastError(long port) const {
    const auto found = m_errors.find(port);
    // A number without an entry, such as one just freed, reads as a bad port.
    return found == m_errors.end() ? kPlayerBadPort : found->second;
}

CPlayerPort* CQtVideoPlayer::Find(long port) {
    const auto found = m_ports.find(port);
    return found == m_ports.end() ? nullptr : found->second.get();
}

bool CQtVideoPlayer::Fail(long port, unsigned int error) {
    m_errors[port] = error;
    return false;
}

} // namespace QEL::Camera
