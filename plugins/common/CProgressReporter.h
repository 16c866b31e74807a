#pragma once
// The host's callback and user pointer of one job, with the reports the
// plug-ins make through it. A job without a callback runs to its end.

#include "plugins/common/ProgressCallBack.h"

namespace QEL::VY7::Plugins {

class CProgressReporter {
public:
    CProgressReporter() = default;
    CProgressReporter(ProgressCallBack callback, void* user) : m_callback(callback), m_user(user) {}

    void Set(ProgressCallBack callback, void* user);
    bool HasCallback() const { return m_callback != nullptr; }

    // (1030, sub, value); false when the host asks to stop.
    bool Progress(int sub, long value) const;
    // (1031, sub, 0).
    void Error(int sub) const;
    // (1030, 100, 100): the job has ended successfully.
    void Finished() const;
    // (1031, 4, 0): the job ended early on the host's request.
    void Stopped() const;

private:
    ProgressCallBack m_callback = nullptr;
    void* m_user = nullptr;
};

} // namespace QEL::VY7::Plugins
