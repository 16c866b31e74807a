#pragma once
// The host's side of the plug-in callback: prints every call as one line
// "CODE SUB VALUE" on standard output, answers 0 (stop) at the N-th progress
// report when asked to, and remembers the last report.

namespace QEL::Tools::PluginHost {

class CHostCallback {
public:
    // 0: never stop.
    explicit CHostCallback(int stopAt) : m_stopAt(stopAt) {}

    // The plug-ins' callback; `user` is the CHostCallback.
    static int Callback(void* user, int code, int sub, long value);

    // True when the last report was (1030, 100, 100): the job ended complete.
    bool EndedComplete() const { return m_lastCode == 1030 && m_lastSub == 100 && m_lastValue == 100; }

private:
    int m_stopAt = 0;
    int m_progressCalls = 0;
    int m_lastCode = 0;
    int m_lastSub = 0;
    long m_lastValue = 0;
};

} // namespace QEL::Tools::PluginHost
