#pragma once
// The player on Qt Multimedia: each port is a QMediaPlayer with its audio
// output; a played port draws into a QVideoWidget that fills the window it is
// played into. Fast and slow steps double or halve the speed between 1/16
// and 16 times; a step beyond fails. GUI thread only; needs a QApplication.

#include "platform/camera/CIVideoPlayer.h"
#include "platform/camera/camera_export.h"

#include <map>
#include <memory>

namespace QEL::Camera {

class CPlayerPort;

class CAMERA_EXPORT CQtVideoPlayer : public CIVideoPlayer {
public:
    static constexpr long kPortCount = 16;

    CQtVideoPlayer();
    ~CQtVideoPlayer() override;
    CQtVideoPlayer(const CQtVideoPlayer&) = delete;
    CQtVideoPlayer& operator=(const CQtVideoPlayer&) = delete;

    bool GetPort(long& port) override;
    bool FreePort(long port) override;
    bool SetFileEndCallback(long port, FileEndCallback callback, void* user) override;
    bool OpenFile(long port, const std::string& path) override;
    bool CloseFile(long port) override;
    bool Play(long port, QWidget* window) override;
    bool Stop(long port) override;
    bool Pause(long port, bool pause) override;
    bool PlaySound(long port) override;
    bool StopSound() override;
    bool Fast(long port) override;
    bool Slow(long port) override;
    std::uint32_t GetPlayedTimeEx(long port) override;
    bool SetPlayedTimeEx(long port, std::uint32_t milliseconds) override;
    bool SetVolume(long port, std::uint16_t volume) override;
    unsigned int GetLastError(long port) const override;

private:
    CPlayerPort* Find(long port);
    bool Fail(long port, unsigned int error);

    std::map<long, std::unique_ptr<CPlayerPort>> m_ports;
    std::map<long, unsigned int> m_errors;
};

} // namespace QEL::Camera
