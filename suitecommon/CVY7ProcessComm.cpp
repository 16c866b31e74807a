/*
 * Delivers a short message to the running instances of a program and counts those that confirm it.
 * The public operations end in SendToAll, which goes through the sockets found for a window class;
 * listeners inside this process are called directly, the others are reached by SendOne over a Unix
 * stream socket. Sending is synchronous, one instance after another, so the waits for slow
 * instances add up. Socket files left behind by ended programs are removed along the way.
 */
#include "suitecommon/CVY7ProcessComm.h"

#include "platform/log/CQelLog.h"
#include "suitecommon/internal/CProcessChannel.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace QEL::VY7::Common {

namespace fs = std::filesystem;
using internal::CProcessChannel;

namespace {

// A receiver switching its language may take a moment; a hung one may not
// hold the sender forever.
constexpr int kReplyTimeoutMs = 10000;

// The outcome decides what SendToAll does next: Stale has the socket file removed, NotHandled is
// logged as a warning, and Skipped, a listener outside the wanted processes, passes silently.
enum class Delivery { Handled, NotHandled, Stale, Skipped };

// A null list means no restriction, whereas an empty list matches no process.
bool IsListed(const std::vector<int>* pids, int pid) {
    return pids == nullptr || std::find(pids->begin(), pids->end(), pid) != pids->end();
}

// A process of that number exists (also one of another user).
bool IsRunning(pid_t pid) {
    // Signal 0 only tests for existence. A failure other than ESRCH, such as EPERM for another
    // user's process, still means that it exists. The test for pid > 0 matters because kill takes
    // 0 and negative numbers as process groups.
    return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH);
}

// Sends the header and payload as one frame, then waits for a single answer byte. Only the value 1
// counts as handled; a time-out, another value or a connection closed without an answer gives
// NotHandled.
Delivery SendOne(const fs::path& socketPath, unsigned code, const std::string& payload,
                 const std::vector<int>* onlyPids) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equal size is refused too, because the copy below includes the terminating zero.
    if (socketPath.native().size() >= sizeof(address.sun_path))
        return Delivery::NotHandled;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.native().size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Delivery::NotHandled;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        // Kept before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        // Nobody listens: the instance ended without cleaning up, unless its
        // process still runs (one starting up has bound but not yet listened).
        return error == ECONNREFUSED && !IsRunning(CProcessChannel::OwnerOf(socketPath))
                   ? Delivery::Stale
                   : Delivery::NotHandled;
    }
    if (onlyPids != nullptr) {
        // The kernel says which process listens; the socket's name is not trusted.
        ucred peer{};
        socklen_t length = sizeof(peer);
        // Checked before anything is sent, so a listener outside the list never sees the message.
        // If the credentials cannot be read, the instance is skipped as well.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || !IsListed(onlyPids, peer.pid)) {
            ::close(fd);
            return Delivery::Skipped;
        }
    }
    std::vector<unsigned char> frame =
        CProcessChannel::EncodeHeader(code, static_cast<std::uint32_t>(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    bool sent = true;
    // A stream socket may accept only part of the frame, so the loop goes on from the bytes
    // already taken. MSG_NOSIGNAL makes a closed peer an error return here instead of a SIGPIPE
    // that would end the program.
    for (std::size_t done = 0; sent && done < frame.size();) {
        const ssize_t n = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        sent = n > 0;
        if (sent)
            done += static_cast<std::size_t>(n);
    }
    unsigned char reply = 0;
    bool handled = false;
    if (sent) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, kReplyTimeoutMs) == 1 && ::recv(fd, &reply, 1, 0) == 1)
            handled = reply == 1;
    }
    ::close(fd);
    return handled ? Delivery::Handled : Delivery::NotHandled;
}

} // namespace

int CVY7ProcessComm::SendToAll(const std::string& windowClass, unsigned code, const std::string& payload,
                               const std::vector<int>* onlyPids) {
    int handled = 0;
    for (const fs::path& socketPath : CProcessChannel::FindSockets(windowClass)) {
        // A window of this very process: handed over directly, never through
        // its socket, whose answer could need the thread that sends.
        if (!IsListed(onlyPids, static_cast<int>(::getpid()))) {
            // This process is not among the wanted ones, so its own listeners are left out before
            // any connection is made.
            if (CProcessChannel::IsLocal(socketPath))
                continue;
        } else if (const auto local = CProcessChannel::DeliverLocally(socketPath, code, payload)) {
            // A local listener that declines is not counted, and it is not tried again through its
            // socket.
            handled += *local ? 1 : 0;
            continue;
        }
        switch (SendOne(socketPath, code, payload, onlyPids)) {
            case Delivery::Handled:
                ++handled;
                break;
            case Delivery::Stale:
                ::unlink(socketPath.c_str());
                break;
            case Delivery::NotHandled:
                QEL_LOG_WARN("A %s instance did not take message %u", windowClass.c_str(), code);
                break;
            case Delivery::Skipped:
                break;
        }
    }
    return handled;
}

int CVY7ProcessComm::ChangeLanguage(const std::string& windowClass, const std::string& language) {
    // Checked before any socket is searched for. The listener applies the same character limits to
    // what it receives, so the two checks must stay in step.
    const long chars = CProcessChannel::CountLanguageChars(language);
    if (chars < 1 || static_cast<std::size_t>(chars) > CProcessChannel::kMaxLanguageChars) {
        QEL_LOG_ERROR("Language name not sent to %s: empty, too long or not valid text", windowClass.c_str());
        return 0;
    }
    // The listener compares the code with the constants of CProcessChannel, so the PROCESS_COMM
    // values must stay equal to those.
    return SendToAll(windowClass, PROCESS_COMM_CHANGE_LANGUAGE, language);
}

int CVY7ProcessComm::EixtProcess(const std::string& windowClass) {
    return SendToAll(windowClass, PROCESS_COMM_EXIT, {});
}

int CVY7ProcessComm::RaiseProcess(const std::string& windowClass) {
    return SendToAll(windowClass, PROCESS_COMM_RAISE, {});
}

// An empty pids list reaches no instance, unlike the overload without a list, which reaches them
// all.
int CVY7ProcessComm::RaiseProcess(const std::string& windowClass, const std::vector<int>& pids) {
    return SendToAll(windowClass, PROCESS_COMM_RAISE, {}, &pids);
}

int CVY7ProcessComm::EixtProcess(const std::string& windowClass, const std::vector<int>& pids) {
    return SendToAll(windowClass, PROCESS_COMM_EXIT, {}, &pids);
}

int CVY7ProcessComm::ChangeAcquisitionLanguage(const std::string& language) {
    return ChangeLanguage(kAcquisitionClass, language);
}

int CVY7ProcessComm::ChangeAnalysisLanguage(const std::string& language) {
    return ChangeLanguage(kAnalysisClass, language);
}

int CVY7ProcessComm::ChangeStudyDeskLanguage(const std::string& language) {
    return ChangeLanguage(kStudyDeskClass, language);
}

int CVY7ProcessComm::ChangeLauncherLanguage(const std::string& language) {
    return ChangeLanguage(kLauncherClass, language);
}

int CVY7ProcessComm::EixtAcquisition() {
    return EixtProcess(kAcquisitionClass);
}

int CVY7ProcessComm::EixtAnalysis() {
    return EixtProcess(kAnalysisClass);
}

int CVY7ProcessComm::EixtStudyDesk() {
    return EixtProcess(kStudyDeskClass);
}

// Each of the three calls waits for its own instances before the next one begins, so the total
// wait is the sum of theirs.
int CVY7ProcessComm::EixtAll() {
    return EixtAcquisition() + EixtAnalysis() + EixtStudyDesk();
}

} // namespace QEL::VY7::Common
