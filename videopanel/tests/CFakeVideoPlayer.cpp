/*
 * Stands in for a real player by turning each logged operation into one text line and a success or
 * failure. The operations pass their name and line to one shared helper, which logs the line,
 * counts the call and decides the result from the failures a test has set. Ports and the played
 * time are the only playback state it keeps, and both change only when their operation succeeds.
 */
#include "CFakeVideoPlayer.h"

namespace QEL::VY7::Video::Test {

namespace {

std::string N(long value) {
    return std::to_string(value);
}

} // namespace

// Failing calls are logged and counted too. With a failure set from call 2, the first call gives 1
// < 2 and succeeds, and the second and later ones fail. ClearCalls() empties the log but not these
// counts.
bool CFakeVideoPlayer::Call(const std::string& operation, const std::string& line) {
    m_calls.push_back(line);
    const int count = ++m_callCount[operation];
    const auto fail = m_failFrom.find(operation);
    return fail == m_failFrom.end() || count < fail->second;
}

bool CFakeVideoPlayer::GetPort(long& port) {
    if (!Call("GetPort", "GetPort()"))
        return false;
    // Ports start at 0 and are not reused after FreePort(), so a second file shows up in the log
    // with port 1.
    port = m_nextPort++;
    return true;
}

bool CFakeVideoPlayer::FreePort(long port) {
    return Call("FreePort", "FreePort(" + N(port) + ")");
}

bool CFakeVideoPlayer::SetFileEndCallback(long port, QEL::Camera::FileEndCallback callback, void* user) {
    // Reads "set" only when both the callback and its user pointer are given.
    return Call("SetFileEndCallback",
                "SetFileEndCallback(" + N(port) + (callback && user ? ", set" : ", none") + ")");
}

bool CFakeVideoPlayer::OpenFile(long port, const std::string& path) {
    return Call("OpenFile", "OpenFile(" + N(port) + ", " + path + ")");
}

bool CFakeVideoPlayer::CloseFile(long port) {
    return Call("CloseFile", "CloseFile(" + N(port) + ")");
}

bool CFakeVideoPlayer::Play(long port, QWidget* window) {
    m_lastWindow = window;
    return Call("Play", "Play(" + N(port) + (window ? ", window" : ", no window") + ")");
}

bool CFakeVideoPlayer::Stop(long port) {
    return Call("Stop", "Stop(" + N(port) + ")");
}

bool CFakeVideoPlayer::Pause(long port, bool pause) {
    return Call("Pause", "Pause(" + N(port) + ", " + (pause ? "1" : "0") + ")");
}

bool CFakeVideoPlayer::PlaySound(long port) {
    return Call("PlaySound", "PlaySound(" + N(port) + ")");
}

bool CFakeVideoPlayer::StopSound() {
    return Call("StopSound", "StopSound()");
}

bool CFakeVideoPlayer::Fast(long port) {
    return Call("Fast", "Fast(" + N(port) + ")");
}

bool CFakeVideoPlayer::Slow(long port) {
    return Call("Slow", "Slow(" + N(port) + ")");
}

std::uint32_t CFakeVideoPlayer::GetPlayedTimeEx(long port) {
    // The result is dropped: the interface has no way to report a failure here, so the time is
    // returned in any case.
    Call("GetPlayedTimeEx", "GetPlayedTimeEx(" + N(port) + ")");
    return m_playedMs;
}

bool CFakeVideoPlayer::SetPlayedTimeEx(long port, std::uint32_t milliseconds) {
    if (!Call("SetPlayedTimeEx", "SetPlayedTimeEx(" + N(port) + ", " + N(milliseconds) + ")"))
        return false;
    m_playedMs = milliseconds;
    return true;
}

bool CFakeVideoPlayer::SetVolume(long port, std::uint16_t volume) {
    return Call("SetVolume", "SetVolume(" + N(port) + ", " + N(volume) + ")");
}

} // namespace QEL::VY7::Video::Test
