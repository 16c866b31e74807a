#pragma once
// The player operations the video panel needs to play a recorded file into a
// window: ports, open, play, pause, fast and slow steps, played time, seek,
// sound and volume, and an end-of-file notice.
//
// A port is a playback slot of the player; -1 means none. Failures return
// false and leave a code for GetLastError. GUI thread only.

#include "platform/camera/camera_export.h"

#include <cstdint>
#include <string>

class QWidget;

namespace QEL::Camera {

// Called on the GUI thread when a port's file has played to its end.
using FileEndCallback = void (*)(long port, void* user);

// Failure codes of the players.
enum PlayerError : unsigned int {
    kPlayerNoError = 0,
    kPlayerBadPort = 1,
    kPlayerBadOrder = 2,
    kPlayerOpenFile = 3,
    kPlayerNoFreePort = 4,
    kPlayerUnsupported = 5,
    kPlayerRateLimit = 6,
    kPlayerBadParameter = 7,
};

class CAMERA_EXPORT CIVideoPlayer {
public:
    virtual ~CIVideoPlayer();

    virtual bool GetPort(long& port) = 0;
    virtual bool FreePort(long port) = 0;
    virtual bool SetFileEndCallback(long port, FileEndCallback callback, void* user) = 0;
    virtual bool OpenFile(long port, const std::string& path) = 0;
    virtual bool CloseFile(long port) = 0;
    // Plays into the window at normal speed (also from pause).
    virtual bool Play(long port, QWidget* window) = 0;
    virtual bool Stop(long port) = 0;
    virtual bool Pause(long port, bool pause) = 0;
    // Sound of this port on, every other port silent.
    virtual bool PlaySound(long port) = 0;
    virtual bool StopSound() = 0;
    // Twice (half) the current speed; false beyond the player's limits.
    virtual bool Fast(long port) = 0;
    virtual bool Slow(long port) = 0;
    // Milliseconds from the start of the file; 0 for a port without file.
    virtual std::uint32_t GetPlayedTimeEx(long port) = 0;
    virtual bool SetPlayedTimeEx(long port, std::uint32_t milliseconds) = 0;
    // 0 silent to 0xFFFF full.
    virtual bool SetVolume(long port, std::uint16_t volume) = 0;
    virtual unsigned int GetLastError(long port) const = 0;
};

} // namespace QEL::Camera
