#pragma once
// Collects each program the Launcher started as soon as it ends, so none
// stays a zombie until the next open or close: it watches the end
// descriptor CModuleControl hands over for every start and lets the control
// collect when one becomes readable. GUI thread only.

#include "launcher/launcherpanel_export.h"

#include <QObject>

#include <cstddef>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace QEL::VY7::Launcher {

class CModuleControl;

class LAUNCHERPANEL_EXPORT CChildReaper : public QObject {
public:
    explicit CChildReaper(CModuleControl& control, QObject* parent = nullptr);
    ~CChildReaper() override;
    CChildReaper(const CChildReaper&) = delete;
    CChildReaper& operator=(const CChildReaper&) = delete;

    // Started programs whose end is still awaited.
    std::size_t Watched() const { return m_watches.size(); }

private:
    void Watch(int endDescriptor);
    void Ended(QSocketNotifier* notifier);

    CModuleControl& m_control;
    // Each owns its descriptor, closed with it.
    std::vector<std::unique_ptr<QSocketNotifier>> m_watches;
};

} // namespace QEL::VY7::Launcher
