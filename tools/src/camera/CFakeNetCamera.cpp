/*
 * Stands in for a network recorder behind CINetCamera, holding its logins, live views and at most
 * one running recording in memory. Operations go through Call, which logs them, applies a failure
 * set by FailOperation and otherwise clears the last error; a failure found later goes through
 * Fail, so GetErrorMsg speaks of the latest operation. Login needs a successful Init, RealPlay a
 * login handle and SaveRealData a live handle. Saving only notes the path and start time;
 * FinishRecording makes the clip when the saving ends, and the caller waits for ffmpeg.
 */
#include "tools/src/camera/CFakeNetCamera.h"

#include "platform/camera/CCameraBackends.h"
#include "platform/win32/CChildProcess.h"

#include <cstdio>
#include <fstream>
#include <memory>

namespace QEL::Camera::Sim {

namespace {

constexpr int kFramesPerSecond = 25;
// 1000 / 25 is exactly 40 ms. A rate that does not divide 1000 would be cut to whole milliseconds
// here and skew the frame count in WriteClip.
constexpr std::chrono::milliseconds kFrame{1000 / kFramesPerSecond};
constexpr std::chrono::seconds kFfmpegTimeout{60};

std::string Number(long value) {
    return std::to_string(value);
}

} // namespace

CFakeNetCamera::CFakeNetCamera() : CFakeNetCamera(Options{}) {}

CFakeNetCamera::CFakeNetCamera(Options options) : m_options(std::move(options)) {}

CFakeNetCamera::~CFakeNetCamera() {
    // -1 means nothing is being saved; real live handles count up from 0.
    if (m_savingHandle != -1)
        FinishRecording();
}

void CFakeNetCamera::Register() {
    CCameraBackends::Register(kBackendName, [] { return std::make_unique<CFakeNetCamera>(); });
}

void CFakeNetCamera::FailOperation(const std::string& operation, bool fail) {
    if (fail)
        m_failing.insert(operation);
    else
        m_failing.erase(operation);
}

bool CFakeNetCamera::Init() {
    if (!Call("Init", "Init()"))
        return false;
    m_initialised = true;
    return true;
}

bool CFakeNetCamera::SetConnectTime(unsigned int waitMs, unsigned int tryTimes) {
    return Call("SetConnectTime", "SetConnectTime(" + Number(waitMs) + ", " + Number(tryTimes) + ")");
}

bool CFakeNetCamera::SetReconnect(unsigned int intervalMs, bool enable) {
    return Call("SetReconnect", "SetReconnect(" + Number(intervalMs) + ", " + (enable ? "1" : "0") + ")");
}

bool CFakeNetCamera::Cleanup() {
    // A Cleanup told to fail stops here and leaves handles and a running recording as they were.
    if (!Call("Cleanup", "Cleanup()"))
        return false;
    if (m_savingHandle != -1)
        FinishRecording();
    // The id counters are not reset, so a handle from before Cleanup does not come back after the
    // next Init.
    m_lives.clear();
    m_logins.clear();
    m_initialised = false;
    return true;
}

long CFakeNetCamera::Login(const std::string& address, std::uint16_t port, const std::string& user,
                           const std::string&, NetCameraDeviceInfo& info) {
    // The password never reaches the log, not even its length.
    if (!Call("Login", "Login(" + address + ", " + Number(port) + ", " + user + ", ***)"))
        return -1;
    // The attempt is already logged by now, and info stays untouched on failure.
    if (!m_initialised) {
        Fail(kNotInitialised);
        return -1;
    }
    info.channelCount = 4;
    info.startChannel = 1;
    info.ipChannelCount = 0;
    info.startDigitalChannel = 33;
    const long id = m_nextLogin++;
    m_logins.insert(id);
    return id;
}

bool CFakeNetCamera::Logout(long userId) {
    if (!Call("Logout", "Logout(" + Number(userId) + ")"))
        return false;
    // erase returns 0 for an unknown or already closed login. Live views opened with this login
    // stay in m_lives.
    return m_logins.erase(userId) ? true : Fail(kBadHandle);
}

long CFakeNetCamera::RealPlay(long userId, const RealPlayRequest& request) {
    const std::string line = "RealPlay(" + Number(userId) + ", channel " + Number(request.channel) +
                             ", link " + Number(request.linkMode) + ", " +
                             (request.window ? "window" : "no window") + ", " +
                             (request.blocked ? "blocked" : "unblocked") + ")";
    if (!Call("RealPlay", line))
        return -1;
    if (!m_logins.count(userId)) {
        Fail(kBadHandle);
        return -1;
    }
    const long handle = m_nextLive++;
    m_lives.insert(handle);
    return handle;
}

bool CFakeNetCamera::StopRealPlay(long realHandle) {
    if (!Call("StopRealPlay", "StopRealPlay(" + Number(realHandle) + ")"))
        return false;
    // The handle is removed by the check itself, so stopping the same view twice gives kBadHandle.
    if (!m_lives.erase(realHandle))
        return Fail(kBadHandle);
    // Ending the view ends its recording too. Unlike StopSaveRealData, this still succeeds when
    // the clip cannot be written.
    if (m_savingHandle == realHandle)
        FinishRecording();
    return true;
}

bool CFakeNetCamera::SaveRealData(long realHandle, const std::string& path) {
    if (!Call("SaveRealData", "SaveRealData(" + Number(realHandle) + ", " + path + ")"))
        return false;
    if (!m_lives.count(realHandle))
        return Fail(kBadHandle);
    // A recorder opens the file at once: a path that cannot be written fails here.
    if (!std::ofstream(path, std::ios::binary | std::ios::trunc))
        return Fail(kCannotWrite);
    // A new saving finishes the earlier one, even on the same handle. This comes after the check
    // of the new path, so an unwritable path leaves the earlier recording running.
    if (m_savingHandle != -1)
        FinishRecording();
    m_savingHandle = realHandle;
    m_savingPath = path;
    // Taken after FinishRecording, so the time ffmpeg spent on the earlier clip does not lengthen
    // this one.
    m_savingSince = std::chrono::steady_clock::now();
    return true;
}

bool CFakeNetCamera::StopSaveRealData(long realHandle) {
    if (!Call("StopSaveRealData", "StopSaveRealData(" + Number(realHandle) + ")"))
        return false;
    if (realHandle != m_savingHandle)
        return Fail(kBadHandle);
    return FinishRecording() || Fail(kCannotWrite);
}

bool CFakeNetCamera::STDControl(long userId, unsigned int command) {
    if (!Call("STDControl", "STDControl(" + Number(userId) + ", " + Number(command) + ")"))
        return false;
    return m_logins.count(userId) ? true : Fail(kBadHandle);
}

std::string CFakeNetCamera::GetErrorMsg() const {
    switch (m_lastError) {
        case kNoError:
            return "";
        case kFailedOnRequest:
            return "failed on request";
        case kBadHandle:
            return "no such handle";
        case kNotInitialised:
            return "the camera stack is not set up";
        case kCannotWrite:
            return "the recording cannot be written";
    }
    return "unknown error";
}

bool CFakeNetCamera::Call(const std::string& operation, const std::string& line) {
    // Logged before the failure check, so a call told to fail shows up in GetCalls too.
    m_calls.push_back(line);
    if (m_failing.count(operation))
        return Fail(kFailedOnRequest);
    m_lastError = kNoError;
    return true;
}

// Returns false so that callers can set the error and leave in one statement.
bool CFakeNetCamera::Fail(unsigned int error) {
    m_lastError = error;
    return false;
}

bool CFakeNetCamera::FinishRecording() {
    const auto length = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_savingSince);
    const std::filesystem::path path = m_savingPath;
    // The state is cleared before ffmpeg runs, so a clip that fails does not leave a recording
    // marked as running; the path is copied first for that reason.
    m_savingHandle = -1;
    m_savingPath.clear();
    // With writeClips off this succeeds, and the file stays as SaveRealData left it, empty.
    return !m_options.writeClips || WriteClip(path, length);
}

// The clip lasts as long as the saving did, to the nearest frame, at least
// one frame. Whatever the file's extension, it is Matroska with VP8, as a
// recorder writes its own format into the name it is given.
bool CFakeNetCamera::WriteClip(const std::filesystem::path& path, std::chrono::milliseconds length) {
    // Adding half a frame rounds to the nearest: 2010 ms gives 2030 / 40 = 50 frames, written as
    // 2.000 s, and 2030 ms gives 51, or 2.040 s. A saving under 20 ms would give 0 and is raised
    // to 1.
    const long frames = std::max<long>(1, static_cast<long>((length + kFrame / 2) / kFrame));
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.3f", static_cast<double>(frames) / kFramesPerSecond);
    QEL::Win32::CChildProcess ffmpeg;
    // -y is needed because SaveRealData has already created the file. The first -f belongs to the
    // input, the second to the output, which is what makes the extension irrelevant.
    const std::vector<std::string> arguments = {"-loglevel",
                                                "error",
                                                "-y",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "testsrc=duration=" + std::string(duration) +
                                                    ":size=320x240:rate=" + std::to_string(kFramesPerSecond),
                                                "-c:v",
                                                "libvpx",
                                                "-deadline",
                                                "realtime",
                                                "-threads",
                                                "1",
                                                "-b:v",
                                                "300k",
                                                "-f",
                                                "matroska",
                                                path.string()};
    if (!ffmpeg.Start(m_options.ffmpeg, arguments) || !ffmpeg.Wait(kFfmpegTimeout)) {
        ffmpeg.Kill();
        return false;
    }
    return ffmpeg.ExitCode() == 0;
}

} // namespace QEL::Camera::Sim
