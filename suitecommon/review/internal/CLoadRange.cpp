/*
 * Compares each requested range with the one kept from the previous call: after [0, 100), a
 * request for [50, 150) reads [100, 150).
 */
#include "suitecommon/review/internal/CLoadRange.h"

namespace QEL::VY7::Common {

int CLoadRange::Apply(int start, int end, int& from, int& to) {
    const int tail = start >= m_start && start < m_end && m_end < end ? 1 : 0;
    from = tail ? m_end : start;
    to = end;
    m_start = start;
    m_end = end;
    return tail;
}

} // namespace QEL::VY7::Common
