#pragma once
// SIGTERM and SIGINT end a program of the suite the ordinary way: the signal
// handler only writes a byte to a pipe, and `onStop` runs on the GUI thread
// (where the program closes its windows without asking and shuts down as on
// the close request). One object per process; it puts the default handlers
// back when it goes.

#include "suitecommon/suitecommon_export.h"

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CStopSignals : public QObject {
    Q_OBJECT
public:
    explicit CStopSignals(std::function<void()> onStop, QObject* parent = nullptr);
    ~CStopSignals() override;
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    // False when the pipe could not be made (the signals then end the
    // process at once, as by default).
    bool IsActive() const { return m_notifier != nullptr; }

private:
    std::function<void()> m_onStop;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace QEL::VY7::Common
