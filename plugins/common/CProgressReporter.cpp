/*
 * Passes a job's reports to the host's callback, and drops them when there is none.
 */
#include "plugins/common/CProgressReporter.h"

namespace QEL::VY7::Plugins {

void CProgressReporter::Set(ProgressCallBack callback, void* user) {
    m_callback = callback;
    m_user = user;
}

bool CProgressReporter::Progress(int sub, long value) const {
    // Without a callback the first test already yields true, so the job goes on; otherwise any
    // answer but 0 continues it.
    return m_callback == nullptr || m_callback(m_user, kPluginProgress, sub, value) != 0;
}

void CProgressReporter::Error(int sub) const {
    if (m_callback != nullptr)
        m_callback(m_user, kPluginError, sub, 0);
}

void CProgressReporter::Finished() const {
    if (m_callback != nullptr)
        m_callback(m_user, kPluginProgress, kPluginPercent, 100);
}

void CProgressReporter::Stopped() const {
    Error(kPluginStopped);
}

} // namespace QEL::VY7::Plugins
