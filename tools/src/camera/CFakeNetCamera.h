#pragma once
// A fake network video recorder for tests and trials: it logs every call it
// gets (passwords as "***"), hands out login and live-view handles, can be
// told to fail an operation, and when the live stream is saved it writes a
// short playable clip with ffmpeg's test picture, as long as the saving
// lasted, so recording and playback can be tried end to end.
//
// Registered as the camera backend "sim" by Register(); GUI thread only.

#include "platform/camera/CINetCamera.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace QEL::Camera::Sim {

class CFakeNetCamera : public CINetCamera {
public:
    static constexpr const char* kBackendName = "sim";
    enum Error : unsigned int {
        kNoError = 0,
        kFailedOnRequest = 1,
        kBadHandle = 2,
        kNotInitialised = 3,
        kCannotWrite = 4,
    };

    struct Options {
        // Clips are written when a saved stream ends; off, only the call is logged.
        bool writeClips = true;
        std::filesystem::path ffmpeg = "ffmpeg";
    };

    CFakeNetCamera();
    explicit CFakeNetCamera(Options options);
    // Finishes a recording that is still being saved.
    ~CFakeNetCamera() override;

    // Makes CCameraBackends offer this fake under the name "sim".
    static void Register();

    const std::vector<std::string>& GetCalls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    // The named operation ("Login", "RealPlay", ...) fails until cleared.
    void FailOperation(const std::string& operation, bool fail = true);

    bool Init() override;
    bool SetConnectTime(unsigned int waitMs, unsigned int tryTimes) override;
    bool SetReconnect(unsigned int intervalMs, bool enable) override;
    bool Cleanup() override;
    long Login(const std::string& address, std::uint16_t port, const std::string& user,
               const std::string& password, NetCameraDeviceInfo& info) override;
    bool Logout(long userId) override;
    long RealPlay(long userId, const RealPlayRequest& request) override;
    bool StopRealPlay(long realHandle) override;
    bool SaveRealData(long realHandle, const std::string& path) override;
    bool StopSaveRealData(long realHandle) override;
    bool STDControl(long userId, unsigned int command) override;
    unsigned int GetLastError() const override { return m_lastError; }
    std::string GetErrorMsg() const override;

private:
    bool Call(const std::string& operation, const std::string& line);
    bool Fail(unsigned int error);
    bool FinishRecording();
    bool WriteClip(const std::filesystem::path& path, std::chrono::milliseconds length);

    Options m_options;
    std::vector<std::string> m_calls;
    std::set<std::string> m_failing;
    unsigned int m_lastError = kNoError;
    bool m_initialised = false;
    long m_nextLogin = 0;
    long m_nextLive = 0;
    std::set<long> m_logins;
    std::set<long> m_lives;
    long m_savingHandle = -1;
    std::filesystem::path m_savingPath;
    std::chrono::steady_clock::time_point m_savingSince;
};

} // namespace QEL::Camera::Sim
