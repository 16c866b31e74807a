/*
 * Drives the window's two timed movements, the live sweep and the review auto-scroll, and tells
 * the handler about their progress. In the sweep each tick derives the line position from the
 * clock rather than adding steps, so late or lost ticks do not build up an error. In the
 * auto-scroll each tick compares the visible range with the data limit, asks for more data when
 * close to it, and then moves, or stops when the limit is reached. Both work directly on the
 * window's axis range and draw through the window.
 */
#include "curve/internal/CSweepScroll.h"

#include "curve/CKXContainer.h"
#include "curve/internal/CContainerTimers.h"
#include "curve/internal/CLayerPainter.h"

#include <algorithm>

namespace QEL::VY7::Curve {

CSweepScroll::CSweepScroll(CKXContainer& window, std::function<void(unsigned)> onTimeout)
    : m_window(window), m_timers(std::make_unique<CContainerTimers>(std::move(onTimeout))) {}

// Defined here because the header only declares the timer class, and the unique_ptr needs the
// complete type to delete it.
CSweepScroll::~CSweepScroll() = default;

std::uint32_t CSweepScroll::Now() const {
    return m_clock ? m_clock() : CBaseCurve::GetSystemTickCount();
}

int CSweepScroll::RealtimePeriod(int spanMs, int plotWidthPx) {
    if (plotWidthPx <= 0)
        return 0;
    // The period is about the time the sweep needs for one pixel, but at least 41 ms: 60000 ms
    // over 800 px gives 75, and 10000 ms over 1000 px gives 41.
    return std::max(41, spanMs / plotWidthPx);
}

int CSweepScroll::AutoScrollStep(int spanMs, int direction) {
    // The step is 3/32 of the span rounded up to whole seconds, at most 30 s. A span of 60000
    // gives 5625 and so 6000.
    const long long seconds = (static_cast<long long>(spanMs) * 3 / 32 + 999) / 1000;
    const int step = static_cast<int>(std::min<long long>(seconds * 1000, 30000));
    return direction < 0 ? -step : step;
}

int CSweepScroll::TimerPeriod(unsigned id) const {
    return m_timers->Period(id);
}

void CSweepScroll::AdjustRefreshFrequency() {
    const CKXRect& rect = m_window.m_drawRect;
    const int period =
        RealtimePeriod(m_window.GetHAxisSpan(), rect.right - rect.left - m_window.m_titleWidth);
    if (period <= 0) {
        m_timers->Stop(1);
        return;
    }
    // Stored because RealtimeTick derives its redraw margin from the period.
    m_realtimePeriodMs = period;
    m_timers->Start(1, period);
}

void CSweepScroll::RealtimeTick() {
    CKXContainer& w = m_window;
    if (w.m_frozen || w.m_drawMode != CBaseCurve::Realtime)
        return;
    const long long span = w.GetHAxisSpan();
    if (span <= 0)
        return;
    const CKXRect& rect = w.m_drawRect;
    // Where the sweep should be: one ms of axis per ms of wall clock.
    const long long p =
        static_cast<long long>(w.m_hAxisMin) + static_cast<std::uint32_t>(Now() - m_axisChangeTick);
    // The margin is the distance swept in one period. The strip starts that far, plus half the
    // line width, left of the old line, so that the old line is painted over.
    const int margin = static_cast<int>(static_cast<long long>(rect.Width()) * m_realtimePeriodMs / span);
    const int half = (w.m_refreshLineWidth + 1) / 2;
    const int x0 = w.HAxisValueToPoint(w.m_refreshLine);
    const int plotLeft = rect.left + w.m_titleWidth;
    if (p > w.m_hAxisMax) {
        w.SetRefreshLine(w.m_hAxisMax);
        w.DrawRealtime(std::max(x0 - margin - half, plotLeft), rect.right);
        if (w.m_handler)
            w.m_handler->RefreshLineReachEnd(&w);
        // The page turns once the data is 2 s past its end; far behind, it
        // jumps to 2.5 s before the newest data.
        const int newest = w.GetHAxisDataMax();
        // With the page end at 60000, newest data at 62500 turns to a page starting at 60000.
        // Newest data at 65000 is 5000 ahead, so the page starts at 62500 and the deviation is
        // 2500. At up to 1999 ahead the page stays.
        const long long ahead = static_cast<long long>(newest) - w.m_hAxisMax;
        if (!w.HasPoints() || ahead <= 1999) {
            m_deviation = 0;
        } else if (ahead <= 2999) {
            m_deviation = 0;
            const long long next = w.m_hAxisMax;
            w.SetHAxisRange(static_cast<int>(next), static_cast<int>(next + span));
        } else {
            const long long start = static_cast<long long>(newest) - 2500;
            m_deviation = static_cast<int>(ahead - 2500);
            w.SetHAxisRange(static_cast<int>(start), static_cast<int>(start + span));
            w.SetRefreshLine(static_cast<int>(start));
        }
        return;
    }
    w.SetRefreshLine(static_cast<int>(p));
    const int x1 = w.HAxisValueToPoint(w.m_refreshLine);
    // If the line has not reached a new pixel column there is nothing to draw, though its time has
    // been updated.
    if (x1 > x0)
        w.DrawRealtime(std::max(x0 - margin - half, plotLeft), std::min(x1 + half, rect.right));
}

int CSweepScroll::StartAutoScroll(int periodMs, int step) {
    // A zero step would never move and never end.
    if (m_window.IsOperating() || step == 0 || periodMs <= 0)
        return 0;
    // This must come before the new step is stored, because stopping a running scroll reports its
    // direction from the old step and then sets it to zero.
    StopAutoScroll(0);
    m_window.m_layers->NewCurveLayer();
    m_autoScrollStep = step;
    if (m_window.m_handler)
        m_window.m_handler->AutoScrollRequireData(&m_window, step > 0 ? 1 : -1, m_autoScrollLimit);
    // Set only after the handler was asked for data, so during that call the window does not yet
    // count as scrolling.
    m_autoScrollRunning = 1;
    m_window.m_layers->InvalidateCurveLayer();
    m_timers->Start(2, periodMs);
    return 1;
}

void CSweepScroll::StopAutoScroll(int byEnd) {
    m_timers->Stop(2);
    // The timer is stopped in any case, but the handler hears of the stop only if a scroll was
    // running.
    if (!m_autoScrollRunning)
        return;
    // Cleared before the repaint is requested, so that the repaint finds the scroll ended.
    m_autoScrollRunning = 0;
    // The value labels left out while scrolling come back.
    m_window.InvalRect();
    const int direction = m_autoScrollStep <= 0 ? -1 : 1;
    if (m_window.m_handler)
        m_window.m_handler->AutoScrollStop(&m_window, direction, byEnd);
    m_autoScrollStep = 0;
}

int CSweepScroll::AutoScrollState() const {
    if (!m_autoScrollRunning)
        return 0;
    return m_autoScrollStep > 0 ? 1 : -1;
}

void CSweepScroll::AutoScrollTick() {
    if (!m_autoScrollRunning)
        return;
    CKXContainer& w = m_window;
    CKXHandler* handler = w.m_handler;
    long long step = m_autoScrollStep;
    const long long span = w.GetHAxisSpan();
    int ok = 1;
    long long move = 0;
    const auto pixels = [&w](long long ms) {
        const long long a = w.HAxisValueToPoint(w.m_hAxisMin);
        const long long b =
            w.HAxisValueToPoint(static_cast<int>(std::clamp<long long>(w.m_hAxisMin + ms, INT_MIN, INT_MAX)));
        return b > a ? b - a : a - b;
    };
    // Grows the step until it moves the picture by more than 5 pixels; a
    // page without a plot would never get there.
    const auto grow = [&](long long sign) {
        // With 1000 ms per pixel, a step of 1000 grows to 6000. The larger step is stored and
        // serves the following ticks too.
        while (pixels(step) <= 5 && (step < 0 ? -step : step) < span)
            step += sign * 1000;
        m_autoScrollStep = static_cast<int>(step);
    };
    if (step < 0) {
        // Data is requested before the limit is tested, so an answer that moves the limit can keep
        // the scroll going.
        if (static_cast<long long>(w.m_hAxisMin) + step < m_autoScrollLimit && handler)
            ok = handler->AutoScrollRequireData(&w, -1, m_autoScrollLimit);
        if (m_autoScrollLimit >= w.m_hAxisMin) {
            StopAutoScroll(1);
            return;
        }
        if (static_cast<long long>(m_autoScrollLimit) - w.m_hAxisMin < step) {
            grow(-1);
            move = step;
        } else {
            // The rest of the way is no longer than a step: with the range starting at 1000, a
            // limit of 500 and a step of -1000, the move is -500. The next tick then finds the
            // limit reached and stops.
            move = static_cast<long long>(m_autoScrollLimit) - w.m_hAxisMin;
        }
    } else {
        // Forward scrolling asks 1000 ms earlier than the step alone would require.
        if (static_cast<long long>(m_autoScrollLimit) < static_cast<long long>(w.m_hAxisMax) + step + 1000 &&
            handler)
            ok = handler->AutoScrollRequireData(&w, 1, m_autoScrollLimit);
        if (w.m_hAxisMax >= m_autoScrollLimit) {
            StopAutoScroll(1);
            return;
        }
        if (step < static_cast<long long>(m_autoScrollLimit) - w.m_hAxisMax) {
            grow(1);
            move = step;
        } else {
            move = static_cast<long long>(m_autoScrollLimit) - w.m_hAxisMax;
        }
    }
    if (ok) {
        w.DrawAutoScroll(static_cast<int>(move));
        return;
    }
    // Refused data: one last step without drawing, then the end.
    w.SetHAxisRange(static_cast<int>(w.m_hAxisMin + move), static_cast<int>(w.m_hAxisMax + move));
    // The handler is told of the stop first and then of the final range.
    StopAutoScroll(1);
    if (handler)
        handler->AutoScroll(&w, w.m_hAxisMin, w.m_hAxisMax);
}

} // namespace QEL::VY7::Curve
