/*
 * Turns the end of a started program into a reaping on the Qt event loop. The module control
 * passes each end descriptor to Watch, which puts a read notifier on it; when that fires, Ended
 * lets the control reap, then drops the notifier and closes the descriptor.
 */
#include "launcher/CChildReaper.h"

#include "launcher/CModuleControl.h"

#include <QSocketNotifier>

#include <algorithm>
#include <unistd.h>

namespace QEL::VY7::Launcher {

CChildReaper::CChildReaper(CModuleControl& control, QObject* parent) : QObject(parent), m_control(control) {
    m_control.SetEndWatch([this](int endDescriptor) { Watch(endDescriptor); });
}

CChildReaper::~CChildReaper() {
    // Unhooked first, so the control cannot call into a half-destroyed object.
    m_control.SetEndWatch({});
    for (std::unique_ptr<QSocketNotifier>& notifier : m_watches) {
        const auto descriptor = static_cast<int>(notifier->socket());
        // The notifier goes before its descriptor is closed, so Qt does not poll a closed number.
        notifier.reset();
        ::close(descriptor);
    }
}

void CChildReaper::Watch(int endDescriptor) {
    auto notifier = std::make_unique<QSocketNotifier>(endDescriptor, QSocketNotifier::Read);
    QSocketNotifier* watched = notifier.get();
    connect(watched, &QSocketNotifier::activated, this, [this, watched] { Ended(watched); });
    m_watches.push_back(std::move(notifier));
}

void CChildReaper::Ended(QSocketNotifier* notifier) {
    // Nothing here reads the descriptor, so it would stay readable and fire again.
    notifier->setEnabled(false);
    m_control.ReapStarted();
    const auto found = std::find_if(m_watches.begin(), m_watches.end(),
                                    [notifier](const auto& watch) { return watch.get() == notifier; });
    if (found == m_watches.end())
        return;
    const auto descriptor = static_cast<int>(notifier->socket());
    // It is still inside its own signal: it goes once that returns.
    found->release()->deleteLater();
    m_watches.erase(found);
    ::close(descriptor);
}

} // namespace QEL::VY7::Launcher
