/*
 * Checks how the suite's programs reach each other on one machine: a sender finds the sockets of a
 * program class, writes a small frame to each, and a listener passes it to its main window as
 * WM_COPYDATA. Each test runs in its own runtime folder, with windows on a loop that is pumped by
 * hand, so sending usually happens on a second thread while the test thread pumps. Sending returns
 * how many instances took the message. Windows are declared before their listeners, so the
 * listeners go first at the end of a test.
 */
#include "suitecommon/CVY7ProcessComm.h"
#include "suitecommon/CVY7ProcessListener.h"

#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace QEL::VY7::Common;
using namespace QEL::Win32;
namespace fs = std::filesystem;

namespace {

// The code comes from dwData and the text from the data block, without its closing NUL.
struct Received {
    ULONG_PTR code = 0;
    std::string text;
};

// A main window on a hand-pumped loop, as a program would have, recording
// what WM_COPYDATA brought.
class CMainWindow {
public:
    // The handler captures this object's address, so a window must stay where it was built. The
    // text is copied at once, because the data behind lParam belongs to the sender and need not
    // outlive the call.
    explicit CMainWindow(CQueueMessageLoop& loop) {
        m_hwnd = CreateWindowHandle(loop, [this](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
            if (message == WM_COPYDATA) {
                const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
                Received r;
                r.code = data->dwData;
                // The count includes the closing NUL, so "Deutsch" arrives as 8 bytes and 7 are
                // kept. With no data the subtraction would wrap round, hence the check.
                if (data->cbData > 0)
                    r.text.assign(static_cast<const char*>(data->lpData), data->cbData - 1);
                m_received.push_back(r);
            }
            return 1;
        });
    }
    // Destroyed here, before m_received goes, so no late message can reach a list that no longer
    // exists.
    ~CMainWindow() { DestroyWindow(m_hwnd); }
    HWND m_hwnd = nullptr;
    std::vector<Received> m_received;
};

class CVY7ProcessCommTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A runtime folder of its own keeps the messages of these tests away from programs of the
        // suite that may really be running for this user.
        m_runtime = fs::path(::testing::TempDir()) / ("ipc-" + std::to_string(::getpid()));
        fs::remove_all(m_runtime);
        fs::create_directories(m_runtime);
        ::chmod(m_runtime.c_str(), 0700);
        // The text is copied straight away, since changing the variable below may invalidate the
        // pointer that getenv gave.
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_oldRuntime = old ? old : "";
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    }
    void TearDown() override {
        // An empty saved value stands for a variable that was not set, so it is removed again
        // rather than set to nothing.
        if (m_oldRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        fs::remove_all(m_runtime);
    }

    // Runs `send` on another thread while this (the windows') thread pumps.
    int SendWhilePumping(const std::function<int()>& send) {
        // The async policy forces a real thread. Left to choose, the library might defer the call
        // until get(), and the loop below would never see it become ready.
        auto result = std::async(std::launch::async, send);
        // A wait of zero only asks for the state. The 5 ms of pumping between two looks is what
        // lets the windows answer the sender, which could otherwise wait on this thread.
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            m_loop.PumpFor(std::chrono::milliseconds(5));
        // Delivers whatever is still queued, so the tests can look at m_received as soon as this
        // returns.
        m_loop.PumpAll();
        return result.get();
    }

    // Writes raw bytes to a listener and returns the reply byte (-1: none).
    static int SendRaw(const fs::path& socketPath, const std::vector<unsigned char>& bytes) {
        // Goes round CVY7ProcessComm on purpose, because the bad frames have to reach the listener
        // unchecked. The writing side is shut after the bytes, which shows the listener the end of
        // a short frame while the reply can still come back.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            return -1;
        }
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        unsigned char reply = 0;
        // If the listener closes without replying, this returns 0 and the caller gets -1, the sign
        // of a dropped frame.
        const int got = static_cast<int>(::recv(fd, &reply, 1, 0));
        ::close(fd);
        return got == 1 ? reply : -1;
    }

    fs::path m_runtime;
    std::string m_oldRuntime;
    CQueueMessageLoop m_loop;
};

// Builds the code and the length as four bytes each, lowest first, then the payload. The length is
// a parameter of its own so a test can announce a false one: Frame(2, 10, "short") gives 02 00 00
// 00 0A 00 00 00 and then five bytes.
std::vector<unsigned char> Frame(std::uint32_t code, std::uint32_t length, const std::string& payload) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(code >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(length >> (8 * i)));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

} // namespace

TEST_F(CVY7ProcessCommTest, EveryRunningInstanceReceivesTheLanguageChange) {
    CMainWindow first(m_loop), second(m_loop), other(m_loop);
    CVY7ProcessListener firstListener(CVY7ProcessComm::kAnalysisClass, first.m_hwnd);
    CVY7ProcessListener secondListener(CVY7ProcessComm::kAnalysisClass, second.m_hwnd);
    CVY7ProcessListener otherListener(CVY7ProcessComm::kLauncherClass, other.m_hwnd);
    ASSERT_EQ(firstListener.Start(), 1);
    ASSERT_EQ(secondListener.Start(), 1);
    ASSERT_EQ(otherListener.Start(), 1);

    struct stat folder {};
    // The folder that holds the sockets must be open to its owner alone.
    ASSERT_EQ(::stat(firstListener.GetSocketPath().parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    const std::string name = "Deutsch \xc3\xa4"; // UTF-8 travels as it is
    // Two, because both analysis windows took it; the launcher's listener is of another class and
    // is not counted.
    EXPECT_EQ(SendWhilePumping([&] { return CVY7ProcessComm::ChangeAnalysisLanguage(name); }), 2);
    for (CMainWindow* window : {&first, &second}) {
        ASSERT_EQ(window->m_received.size(), 1u);
        EXPECT_EQ(window->m_received[0].code, 2u);
        EXPECT_EQ(window->m_received[0].text, name);
    }
    EXPECT_TRUE(other.m_received.empty());

    // Addressed by process: none of another process's, all of ours.
    EXPECT_EQ(SendWhilePumping([] {
                  // All the listeners here belong to this process, so the next process number
                  // matches none of them and nothing may be delivered.
                  return CVY7ProcessComm::RaiseProcess(CVY7ProcessComm::kAnalysisClass, {::getpid() + 1});
              }),
              0);
    EXPECT_EQ(first.m_received.size(), 1u);
    EXPECT_EQ(SendWhilePumping(
                  [] { return CVY7ProcessComm::EixtProcess(CVY7ProcessComm::kAnalysisClass, {::getpid()}); }),
              2);
    // The language change and the exit; the raise sent to another process left no trace in
    // between.
    ASSERT_EQ(second.m_received.size(), 2u);
    EXPECT_EQ(second.m_received[1].code, CVY7ProcessComm::PROCESS_COMM_EXIT);
}

TEST_F(CVY7ProcessCommTest, ExitAllLeavesTheLauncherAlone) {
    CMainWindow acquisition(m_loop), launcher(m_loop);
    CVY7ProcessListener acquisitionListener(CVY7ProcessComm::kAcquisitionClass, acquisition.m_hwnd);
    CVY7ProcessListener launcherListener(CVY7ProcessComm::kLauncherClass, launcher.m_hwnd);
    ASSERT_EQ(acquisitionListener.Start(), 1);
    ASSERT_EQ(launcherListener.Start(), 1);
    // Two listeners run but one is counted, since the launcher is not among the classes that are
    // told to exit.
    EXPECT_EQ(SendWhilePumping([] { return CVY7ProcessComm::EixtAll(); }), 1);
    ASSERT_EQ(acquisition.m_received.size(), 1u);
    EXPECT_EQ(acquisition.m_received[0].code, 1u);
    EXPECT_TRUE(launcher.m_received.empty());
}

TEST_F(CVY7ProcessCommTest, ARaiseRequestReachesEveryInstanceOfItsClassOnly) {
    CMainWindow first(m_loop), second(m_loop), other(m_loop);
    CVY7ProcessListener firstListener(CVY7ProcessComm::kAnalysisClass, first.m_hwnd);
    CVY7ProcessListener secondListener(CVY7ProcessComm::kAnalysisClass, second.m_hwnd);
    CVY7ProcessListener otherListener(CVY7ProcessComm::kStudyDeskClass, other.m_hwnd);
    ASSERT_EQ(firstListener.Start(), 1);
    ASSERT_EQ(secondListener.Start(), 1);
    ASSERT_EQ(otherListener.Start(), 1);
    // Without a list of processes the request goes to all instances of the class.
    EXPECT_EQ(SendWhilePumping([] { return CVY7ProcessComm::RaiseProcess(CVY7ProcessComm::kAnalysisClass); }),
              2);
    for (const CMainWindow* window : {&first, &second}) {
        ASSERT_EQ(window->m_received.size(), 1u);
        EXPECT_EQ(window->m_received[0].code, CVY7ProcessComm::PROCESS_COMM_RAISE);
        EXPECT_TRUE(window->m_received[0].text.empty());
    }
    EXPECT_TRUE(other.m_received.empty());
}

TEST_F(CVY7ProcessCommTest, LanguageNameLengthIsBoundedAt259Characters) {
    CMainWindow window(m_loop);
    CVY7ProcessListener listener(CVY7ProcessComm::kStudyDeskClass, window.m_hwnd);
    ASSERT_EQ(listener.Start(), 1);
    // The longest name that is still accepted. One character more, or none at all, makes the call
    // return 0.
    const std::string longest(259, 'x');
    EXPECT_EQ(SendWhilePumping([&] { return CVY7ProcessComm::ChangeStudyDeskLanguage(longest); }), 1);
    ASSERT_EQ(window.m_received.size(), 1u);
    EXPECT_EQ(window.m_received[0].text, longest);
    EXPECT_EQ(CVY7ProcessComm::ChangeStudyDeskLanguage(std::string(260, 'x')), 0);
    EXPECT_EQ(CVY7ProcessComm::ChangeStudyDeskLanguage(""), 0);
}

TEST_F(CVY7ProcessCommTest, MessagesOfAnotherUserAreDropped) {
    CMainWindow window(m_loop);
    CVY7ProcessListener listener(CVY7ProcessComm::kAnalysisClass, window.m_hwnd);
    // Pretends that a neighbouring user is the allowed one, so this test's own messages look
    // foreign. It is set before Start, so no connection is judged by the usual rule.
    listener.SetAllowedUserId(::getuid() + 1);
    ASSERT_EQ(listener.Start(), 1);
    EXPECT_EQ(SendWhilePumping([] { return CVY7ProcessComm::ChangeAnalysisLanguage("English"); }), 0);
    EXPECT_TRUE(window.m_received.empty());
    // The message did reach the listener and was thrown away there; the sender learns of it only
    // through the count of 0.
    EXPECT_EQ(listener.GetDroppedCount(), 1);
}

TEST_F(CVY7ProcessCommTest, MalformedAndOversizedFramesAreDropped) {
    CMainWindow window(m_loop);
    CVY7ProcessListener listener(CVY7ProcessComm::kAnalysisClass, window.m_hwnd);
    ASSERT_EQ(listener.Start(), 1);
    const fs::path socketPath = listener.GetSocketPath();
    // The frames break the rules for size, code, content and length. The second is one character
    // over the limit of 259, and exit and raise carry no data, so three announced bytes spoil
    // them.
    const std::vector<std::vector<unsigned char>> frames = {
        Frame(2, 5000, std::string(5000, 'x')), // oversized
        Frame(2, 260, std::string(260, 'x')),   // 260 characters
        Frame(7, 0, ""),                        // unknown code
        Frame(1, 3, "abc"),                     // exit with data
        Frame(3, 3, "abc"),                     // raise with data
        Frame(2, 3, std::string("a\0b", 3)),    // NUL inside
        Frame(2, 2, "\xc3("),                   // not UTF-8
        Frame(2, 10, "short"),                  // fewer bytes than announced
        {0x02, 0x00},                           // incomplete header
    };
    int index = 0;
    for (const auto& frame : frames) {
        const int reply = SendWhilePumping([&] { return SendRaw(socketPath, frame); });
        EXPECT_EQ(reply, -1) << "frame " << index++;
    }
    EXPECT_TRUE(window.m_received.empty());
    // Each bad frame counts once, and none of them stops the listener, as the good frame below
    // shows.
    EXPECT_EQ(listener.GetDroppedCount(), static_cast<int>(frames.size()));
    // A good frame still goes through afterwards.
    EXPECT_EQ(SendWhilePumping([&] { return SendRaw(socketPath, Frame(2, 7, "English")); }), 1);
    ASSERT_EQ(window.m_received.size(), 1u);
}

TEST_F(CVY7ProcessCommTest, StoppedListenerLeavesNoSocketAndNothingIsSent) {
    CMainWindow window(m_loop);
    fs::path socketPath;
    {
        // The inner block ends the listener's life before the checks; its destructor has to take
        // the socket file away.
        CVY7ProcessListener listener(CVY7ProcessComm::kAnalysisClass, window.m_hwnd);
        ASSERT_EQ(listener.Start(), 1);
        socketPath = listener.GetSocketPath();
        EXPECT_TRUE(fs::exists(socketPath));
    }
    EXPECT_FALSE(fs::exists(socketPath));
    EXPECT_EQ(CVY7ProcessComm::ChangeAnalysisLanguage("English"), 0);
}

// A socket nobody listens on is an ended program's and goes, unless the
// process its name gives still runs: one starting up has bound it but may
// not listen yet, and removed it could never be reached.
TEST_F(CVY7ProcessCommTest, ASocketNobodyListensOnGoesOnlyWhenItsProgramEnded) {
    // A child that ends at once gives a process number that was real and is now free. It must also
    // be waited for, since an ended child that nobody has collected still counts as existing.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // No listener runs in this test, so the folder is made by hand where the sender looks, with
    // the access rights a listener would give it.
    const fs::path folder = m_runtime / "kestrov-ipc";
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    struct Case {
        pid_t owner;
        bool kept;
    };
    for (const Case& c : {Case{::getpid(), true}, Case{ended, false}}) {
        // The name is made of class, process number and a further number. The process number in
        // the middle tells the sender whether the owner still runs.
        const fs::path socketPath = folder / (std::string(CVY7ProcessComm::kAnalysisClass) + "." +
                                              std::to_string(c.owner) + ".7.sock");
        // The socket is bound but never told to listen, so the file exists while connecting to it
        // is refused, just as for a program that is starting or has ended.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // Nobody can take the message, so the count is 0 both times. The call is made for its side
        // effect of clearing away dead sockets.
        EXPECT_EQ(CVY7ProcessComm::RaiseProcess(CVY7ProcessComm::kAnalysisClass), 0);
        EXPECT_EQ(fs::exists(socketPath), c.kept) << "the socket of process " << c.owner;
        ::close(fd);
        // Takes away the socket that was kept, so it cannot meet the next round's search; for the
        // one already gone it does nothing.
        fs::remove(socketPath);
    }
}

TEST_F(CVY7ProcessCommTest, AProgramThatListensToItsOwnMessageHandlesItAtOnceWithoutWaitingOnItself) {
    // The window's own thread sends and does not pump: the answer must not
    // have to come from this thread's message loop.
    CMainWindow window(m_loop);
    CVY7ProcessListener listener(CVY7ProcessComm::kAnalysisClass, window.m_hwnd);
    ASSERT_EQ(listener.Start(), 1);
    const auto start = std::chrono::steady_clock::now();
    // Called directly instead of through SendWhilePumping, which would hide a wait on this thread.
    // The window has the message when the call returns, without any pumping.
    EXPECT_EQ(CVY7ProcessComm::ChangeAnalysisLanguage("Deutsch"), 1);
    // Not the 10-s reply time-out it would otherwise wait out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    ASSERT_EQ(window.m_received.size(), 1u);
    EXPECT_EQ(window.m_received[0].code, 2u);
    EXPECT_EQ(window.m_received[0].text, "Deutsch");
    EXPECT_EQ(CVY7ProcessComm::EixtAnalysis(), 1);
    ASSERT_EQ(window.m_received.size(), 2u);
    EXPECT_EQ(window.m_received[1].code, 1u);
    // The message must not also have been queued, or the window would handle it a second time at
    // the next pump.
    EXPECT_EQ(m_loop.PumpAll(), 0u) << "nothing left queued for later";
}
