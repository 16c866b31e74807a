#pragma once
// A call-logging player for the panel's tests: it records every call in
// order, keeps a played time the test sets, and fails the operations the
// test names (or only from their n-th call on).

#include "platform/camera/CIVideoPlayer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QWidget;

namespace QEL::VY7::Video::Test {

class CFakeVideoPlayer : public QEL::Camera::CIVideoPlayer {
public:
    // `operation` fails from its `fromCall`-th call on (1: every call).
    void FailOperation(const std::string& operation, int fromCall = 1) { m_failFrom[operation] = fromCall; }
    void SetPlayedTime(std::uint32_t milliseconds) { m_playedMs = milliseconds; }
    const std::vector<std::string>& GetCalls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    QWidget* GetLastWindow() const { return m_lastWindow; }

    bool GetPort(long& port) override;
    bool FreePort(long port) override;
    bool SetFileEndCallback(long port, QEL::Camera::FileEndCallback callback, void* user) override;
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
    unsigned int GetLastError(long) const override { return 0; }

private:
    bool Call(const std::string& operation, const std::string& line);

    std::vector<std::string> m_calls;
    std::map<std::string, int> m_failFrom;
    std::map<std::string, int> m_callCount;
    long m_nextPort = 0;
    std::uint32_t m_playedMs = 0;
    QWidget* m_lastWindow = nullptr;
};

} // namespace QEL::VY7::Video::Test
