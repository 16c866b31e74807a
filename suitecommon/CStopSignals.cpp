/*
 * Moves stop signals out of signal context through a pipe: the handler writes a byte, the event
 * loop wakes the notifier, and its slot logs and runs the callback.
 */
#include "suitecommon/CStopSignals.h"

#include "platform/log/CQelLog.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace QEL::VY7::Common {

namespace {

int g_stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_stopPipe[1], &byte, 1);
}

void SetHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

CStopSignals::CStopSignals(std::function<void()> onStop, QObject* parent)
    : QObject(parent), m_onStop(std::move(onStop)) {
    // A second object finds the pipe open and stays inactive, so its destructor leaves the first
    // one's handlers alone.
    if (g_stopPipe[0] >= 0 || ::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_stopPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Emptying the pipe merges several waiting signals into one call; the non-blocking read
        // ends the loop.
        while (::read(g_stopPipe[0], bytes, sizeof bytes) > 0) {
        }
        QEL_LOG_INFO("stop signal: the program ends");
        if (m_onStop)
            m_onStop();
    });
    SetHandler(OnStopSignal);
}

CStopSignals::~CStopSignals() {
    if (m_notifier == nullptr)
        return;
    // The handlers go back first, so that no signal writes to a closed descriptor.
    SetHandler(SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    for (int& fd : g_stopPipe) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace QEL::VY7::Common
