/*
 * A small state machine for held paging keys, plus the range check for a single move. The state is
 * the held key and whether it drives an auto-scroll; the caller carries out the returned action.
 */
#include "acquisition/frame/CHistoryKeys.h"

#include "acquisition/frame/CHistoryTime.h"

namespace QEL::DAq::Frame {

int CHistoryKeys::StepOf(Key key, int pageSpanMs) {
    switch (key) {
        case KeyPageUp:
            return -pageSpanMs;
        case KeyPageDown:
            return pageSpanMs;
        case KeyLeft:
            return -1000;
        case KeyRight:
            return 1000;
        case KeyUp:
            return -30000;
        case KeyDown:
            return 30000;
        default:
            return 0;
    }
}

CHistoryKeys::Action CHistoryKeys::OnKeyDown(Key key, int pageSpanMs, bool scrolling, int& step) {
    step = StepOf(key, pageSpanMs);
    // A running scroll swallows further key-downs without changing the held key, though step is
    // still set.
    if (step == 0 || m_keyScrolling || scrolling)
        return None;
    if (key == m_held) {
        m_keyScrolling = true;
        return StartAutoScroll;
    }
    m_held = key;
    return Move;
}

CHistoryKeys::Action CHistoryKeys::OnKeyUp(Key key) {
    // KeyOther also means that nothing is held, so it must not count as a match.
    if (key != m_held || key == KeyOther)
        return None;
    m_held = KeyOther;
    if (!m_keyScrolling)
        return None;
    m_keyScrolling = false;
    return StopAutoScroll;
}

bool CHistoryKeys::OnAutoScrollStep(bool releasedSinceLastLook) {
    if (!m_keyScrolling || !releasedSinceLastLook)
        return false;
    m_keyScrolling = false;
    // Forgetting the key makes its next key-down a fresh first press.
    m_held = KeyOther;
    return true;
}

bool CHistoryKeys::MoveTarget(double offsetDays, int reviewMin, int reviewMax, int step, int& start) {
    if (step == 0)
        return false;
    const long long offset = CHistoryTime::RoundSeconds(offsetDays);
    if (offset < 0)
        return false;
    // Summed in 64 bits before the range check. An offset of 0.5 days with reviewMin 0 and step
    // -30000 gives 43170000.
    const long long target = reviewMin + offset * 1000 + step;
    if (target < reviewMin || target >= reviewMax)
        return false;
    start = static_cast<int>(target);
    return true;
}

} // namespace QEL::DAq::Frame
