/*
 * Echoes each plug-in report, records it for the final success test, and decides whether the job
 * may go on.
 */
#include "tools/src/plugin-host/CHostCallback.h"

#include <cstdio>

namespace QEL::Tools::PluginHost {

int CHostCallback::Callback(void* user, int code, int sub, long value) {
    auto* self = static_cast<CHostCallback*>(user);
    std::printf("%d %d %ld\n", code, sub, value);
    std::fflush(stdout);
    self->m_lastCode = code;
    self->m_lastSub = sub;
    self->m_lastValue = value;
    // Only code 1030 advances the counter. With m_stopAt 3, the third such report gets 0; with 0
    // nothing matches, since the count starts at 1.
    if (code == 1030 && ++self->m_progressCalls == self->m_stopAt)
        return 0;
    return 1;
}

} // namespace QEL::Tools::PluginHost
