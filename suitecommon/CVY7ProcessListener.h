#pragma once
// Receiving side of the inter-program messages for one running program
// instance: a local socket named after the main window's class in the user's
// private runtime folder, and a thread that hands each valid message to the
// main window as WM_COPYDATA (SendMessage; the sender learns it was handled
// only when the window returns nonzero, that is when it acted on it).
//
// The window gets dwData = code (1 exit request, 2 language change, 3 raise
// request: show the main window and bring it to the front); for a
// language change lpData is the UTF-8 name with a NUL and cbData counts the
// NUL. Messages from another user, with an unknown code, an oversized or
// malformed payload are dropped and logged.

#include "platform/win32/Win32Types.h"
#include "suitecommon/suitecommon_export.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CVY7ProcessListener {
public:
    CVY7ProcessListener(const std::string& windowClass, QEL::Win32::HWND target);
    ~CVY7ProcessListener();
    CVY7ProcessListener(const CVY7ProcessListener&) = delete;
    CVY7ProcessListener& operator=(const CVY7ProcessListener&) = delete;

    // Binds the socket and starts the thread; 1 on success (also when
    // running already), 0 when the class name or folder is unusable.
    int Start();
    // Stops the thread and removes the socket file.
    void Stop();

    const std::filesystem::path& GetSocketPath() const { return m_socketPath; }
    // Messages dropped so far (foreign peer, malformed, oversized).
    int GetDroppedCount() const { return m_dropped; }
    // The user whose messages are taken; this process's user by default.
    void SetAllowedUserId(unsigned int uid) { m_allowedUid = uid; }

private:
    void Run();
    void Serve(int connection);
    void Drop(const char* why);

    std::string m_windowClass;
    QEL::Win32::HWND m_target;
    std::filesystem::path m_socketPath;
    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<int> m_dropped{0};
    std::atomic<unsigned int> m_allowedUid;
};

} // namespace QEL::VY7::Common
