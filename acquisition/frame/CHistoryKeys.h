#pragma once
// The history pane's keyboard paging: the first key-down moves one step, the
// first auto-repeat of the same key starts an auto-scroll of that step every
// 300 ms, its key-up stops it. Also the one-step move inside the review range.

#include "acquisition/frame/acquisitionframe_export.h"

namespace QEL::DAq::Frame {

class ACQUISITIONFRAME_EXPORT CHistoryKeys {
public:
    static constexpr int kAutoScrollPeriodMs = 300;
    enum Action { None = 0, Move = 1, StartAutoScroll = 2, StopAutoScroll = 3 };
    enum Key { KeyOther = 0, KeyPageUp, KeyPageDown, KeyLeft, KeyRight, KeyUp, KeyDown };

    // The step (ms) of a paging key; 0 for any other key.
    static int StepOf(Key key, int pageSpanMs);

    // A key-down (auto-repeats come as further key-downs); `scrolling` is
    // whether the signal window auto-scrolls already.
    Action OnKeyDown(Key key, int pageSpanMs, bool scrolling, int& step);
    Action OnKeyUp(Key key);
    // After an auto-scroll step: true when the scroll stops because the key
    // was released and pressed again since the last look.
    bool OnAutoScrollStep(bool releasedSinceLastLook);

    Key GetHeldKey() const { return m_held; }
    bool IsKeyScrolling() const { return m_keyScrolling; }

    // The start a move of `step` ms asks for from the page offset (days from
    // the review start); false for a zero step, a negative offset, or a start
    // outside [reviewMin, reviewMax).
    static bool MoveTarget(double offsetDays, int reviewMin, int reviewMax, int step, int& start);

private:
    Key m_held = KeyOther;
    bool m_keyScrolling = false;
};

} // namespace QEL::DAq::Frame
