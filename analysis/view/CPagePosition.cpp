/*
 * Does the arithmetic of page positions and moves the view from page to page. The free functions
 * turn typed texts, commands and seconds into each other without touching any state. CPageMover
 * applies their results to the shared m_state and then tells the host what to redraw, load and
 * seek. Relative moves go through MoveBySeconds, which guards both ends of the recording, while
 * jumps to an epoch, event or marker set the position directly. The host is given position + 2 as
 * the second to load or seek to.
 */
#include "analysis/view/CPagePosition.h"

#include "analysis/shell/AnalysisMessages.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace QEL::VY7::Analysis::View {

namespace PagePosition {

// Epochs count from 1: second 0 lies in epoch 1 and second kEpochSeconds is the first of epoch 2.
int EpochOf(int positionSeconds) {
    return positionSeconds / kEpochSeconds + 1;
}

int LastPageStart(int durationSeconds, int screenSeconds) {
    if (durationSeconds <= 0 || screenSeconds <= 0)
        return 0;
    // Taking one second off keeps a full last page from being followed by an empty one: 90 s on a
    // 30 s screen gives 60, and 100 s gives 90.
    return screenSeconds * ((durationSeconds - 1) / screenSeconds);
}

int TimeBaseSeconds(int command) {
    static constexpr int kSeconds[] = {1,   2,   5,   10,  15,  20,   30,   60,  120,
                                       180, 240, 300, 600, 900, 1200, 1800, 3600};
    if (command < kCmdTimeBaseFirst || command > kCmdTimeBaseLast)
        return 0;
    // The commands are consecutive and index the table directly, so the command range and the
    // table must grow together. The 0 returned above marks a command that is no time base.
    return kSeconds[command - kCmdTimeBaseFirst];
}

// Commas are dropped wherever they stand, so "1,234" reads as 1234. Leading blanks and one sign
// are accepted, and text after the digits is ignored: "12abc" gives 12. Without a digit there is
// no value.
std::optional<int> ParseEpochText(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c != ',')
            digits += c;
    std::size_t i = 0;
    while (i < digits.size() && std::isspace(static_cast<unsigned char>(digits[i])))
        ++i;
    std::size_t j = i;
    if (j < digits.size() && (digits[j] == '-' || digits[j] == '+'))
        ++j;
    if (j >= digits.size() || !std::isdigit(static_cast<unsigned char>(digits[j])))
        return std::nullopt;
    const long long value = std::strtoll(digits.c_str() + i, nullptr, 10);
    // strtoll saturates on overlong input, so such numbers also fail this range test instead of
    // being cut down to a wrong int.
    if (value > 0x7FFFFFFF || value < -0x7FFFFFFF)
        return std::nullopt;
    return static_cast<int>(value);
}

// Text without a usable number counts as 0, so an emptied time field acts like a typed zero.
int EditNumber(const std::string& text) {
    return ParseEpochText(text).value_or(0);
}

int ClockDelta(int h, int m, int s, int h0, int m0, int s0, int durationSeconds, bool hourEdit) {
    auto delta = [&](int hours) { return ((hours * 60 + m - m0) * 60) + s - s0; };
    int result = delta(h - h0);
    // An hour edit may cross midnight. With 23:30:00 shown, a typed hour 1 gives -79200 s; if the
    // recording lasts 28800 s, that is out of reach, and adding 24 hours makes it +7200. Minute
    // and second edits are never wrapped.
    if (hourEdit) {
        if (result > durationSeconds)
            result = delta(h - h0 - 24);
        else if (result < -durationSeconds)
            result = delta(h - h0 + 24);
    }
    return result;
}

int ElapsedDelta(int h, int m, int s, int positionSeconds) {
    return h * 3600 + m * 60 + s - positionSeconds;
}

namespace {
std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", value);
    return text;
}
} // namespace

TimeTexts ClockTextsAt(int startHour, int startMinute, int startSecond, int positionSeconds) {
    // The clock starts again at midnight: a start of 23:00:00 plus 7200 s is 90000, which leaves
    // 3600 and shows 01:00:00.
    const int total = ((startHour * 60 + startMinute) * 60 + startSecond + positionSeconds) % 86400;
    return {TwoDigits(total / 3600), TwoDigits(total / 60 % 60), TwoDigits(total % 60)};
}

TimeTexts ElapsedTextsAt(int positionSeconds) {
    // Elapsed hours are not wrapped, so 90000 s shows as 25:00:00.
    return {TwoDigits(positionSeconds / 3600), TwoDigits(positionSeconds / 60 % 60),
            TwoDigits(positionSeconds % 60)};
}

TimeSpan MsTextToTimeSpan(const std::string& msText) {
    const long long ms = std::strtoll(msText.c_str(), nullptr, 10);
    TimeSpan span;
    // Each remainder is cut by the next larger unit: 90061000 ms gives 1 day, 1 hour, 1 minute and
    // 1 second. Fractions of a second are dropped.
    span.days = ms / 86400000;
    span.hours = static_cast<int>(ms % 86400000 / 3600000);
    span.minutes = static_cast<int>(ms % 3600000 / 60000);
    span.seconds = static_cast<int>(ms % 60000 / 1000);
    return span;
}

std::string MsTextToMinuteSecond(const std::string& msText) {
    const long long ms = std::strtoll(msText.c_str(), nullptr, 10);
    // Tenths are cut off, not rounded, and nothing is padded: 65430 ms becomes "1:5.4". Whole
    // hours are left out of the text.
    const long long tenths = ms % 60000 / 100;
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%lld.%lld", ms % 3600000 / 60000, tenths / 10, tenths % 10);
    return text;
}

} // namespace PagePosition

using namespace PagePosition;

// Returns 1 only when the move is refused at the end of the recording. The position is then
// unchanged, and the time edits use this answer to put their old texts back. Reaching the start
// counts as a successful move and returns 0.
int CPageMover::MoveBySeconds(int delta) {
    m_host.ClearCurveSelection();
    const int target = m_state.position + delta;
    // A page that would start at the end of the night shows nothing.
    if (target >= m_state.durationSeconds) {
        m_host.SendToMainWindow(UWM_STOP_AUTO_FORWARD);
        return 1;
    }
    // A target of exactly 0 also takes this path, so arriving at the start stops automatic
    // backward turning.
    if (target <= 0) {
        FirstPage();
        m_host.SendToMainWindow(UWM_STOP_AUTO_BACKWARD);
        return 0;
    }
    m_state.position = target;
    m_host.SetEpochText(std::to_string(EpochOf(target)));
    m_host.RefreshTimeEdits(target);
    m_host.MoveRefreshLine(target * 1000);
    m_host.LoadPage(target + 2, m_state.screenSeconds);
    m_host.SendToMainWindow(UWM_UPDATE_NAVIGATION_STATE);
    return 0;
}

void CPageMover::FirstPage() {
    m_state.position = 0;
    m_host.MoveRefreshLine(0);
    m_host.SetEpochText("1");
    m_host.RefreshTimeEdits(0);
    m_host.LoadPage(2, m_state.screenSeconds);
    m_host.SendToMainWindow(UWM_STOP_AUTO_BACKWARD);
    m_host.SeekVideo(2000);
    m_host.ClearCurveSelection();
}

void CPageMover::PreviousPage() {
    m_host.MoveRefreshLine(m_state.position * 1000);
    MoveBySeconds(-m_state.screenSeconds);
    // The position is read again after the move, so the video follows the page really shown, even
    // when the step was cut short at the start.
    m_host.SeekVideo((m_state.position + 2) * 1000);
    m_host.ClearCurveSelection();
}

void CPageMover::NextPage() {
    m_host.MoveRefreshLine(m_state.position * 1000);
    MoveBySeconds(m_state.screenSeconds);
    // If the move was refused, this seeks to the start of the page that stayed on screen.
    m_host.SeekVideo((m_state.position + 2) * 1000);
    m_host.ClearCurveSelection();
}

void CPageMover::LastPage() {
    // Last pages start on a multiple of the screen length counted from second 0, whatever position
    // was shown before.
    m_state.position = LastPageStart(m_state.durationSeconds, m_state.screenSeconds);
    m_host.MoveRefreshLine(m_state.position * 1000);
    m_host.SetEpochText(std::to_string(EpochOf(m_state.position)));
    m_host.RefreshTimeEdits(m_state.position);
    m_host.LoadPage(m_state.position + 2, m_state.screenSeconds);
    m_host.SeekVideo((m_state.position + 2) * 1000);
    m_host.ClearCurveSelection();
}

// Leaves the epoch text alone, so the caller has to set it. The position is not checked here
// either.
void CPageMover::ShowPageAt(int position) {
    m_state.position = position;
    m_host.MoveRefreshLine(position * 1000);
    m_host.RefreshTimeEdits(position);
    m_host.LoadPage(position + 2, m_state.screenSeconds);
    m_host.SeekVideo((position + 2) * 1000);
    m_host.ClearCurveSelection();
}

void CPageMover::GotoEpochText(const std::string& text) {
    const std::optional<int> epoch = ParseEpochText(text);
    const int n = epoch.value_or(0);
    if (epoch && n >= 1 && n <= m_state.epochCount) {
        // Writes the parsed number back, so "1,2" is shown as 12. Epoch n starts at (n - 1) *
        // kEpochSeconds, the reverse of EpochOf.
        m_host.SetEpochText(std::to_string(n));
        ShowPageAt(n * kEpochSeconds - kEpochSeconds);
        return;
    }
    m_host.ShowEpochRangeWarning(m_state.epochCount);
    FirstPage();
}

void CPageMover::ClockEdit(int command, const TimeTexts& typed, const TimeTexts& shown) {
    // Both the typed and the shown clock are needed, because only their difference is applied to
    // the position. Just the hour command allows the midnight correction.
    const int delta = ClockDelta(EditNumber(typed.hour), EditNumber(typed.minute), EditNumber(typed.second),
                                 EditNumber(shown.hour), EditNumber(shown.minute), EditNumber(shown.second),
                                 m_state.durationSeconds, command == kCmdClockHour);
    if (MoveBySeconds(delta) == 1)
        m_host.RestoreTimeEdits();
}

void CPageMover::ElapsedEdit(const TimeTexts& typed) {
    const int delta = ElapsedDelta(EditNumber(typed.hour), EditNumber(typed.minute), EditNumber(typed.second),
                                   m_state.position);
    if (MoveBySeconds(delta) == 1)
        m_host.RestoreTimeEdits();
}

bool CPageMover::SetTimeBase(int command) {
    const int seconds = TimeBaseSeconds(command);
    if (seconds == 0)
        return false;
    // Must be set before ReloadPage, which loads as many seconds as the state holds. The position
    // stays, so the page keeps its start.
    m_state.screenSeconds = seconds;
    m_host.TimeBaseChanged(seconds);
    ReloadPage();
    return true;
}

void CPageMover::ReloadPage() {
    m_host.InvalidateCurveWindow();
    m_host.MoveRefreshLine(m_state.position * 1000);
    m_host.LoadPage(m_state.position + 2, m_state.screenSeconds);
}

void CPageMover::Wheel(Win32::WPARAM wParam, int byScreen, int secondStep) {
    const int step = byScreen == 1 ? m_state.screenSeconds : secondStep;
    // WPARAM is unsigned, so the direction shows only after the cast to a signed type. Negative
    // values move forward; the others, zero included, move backward.
    MoveBySeconds(static_cast<std::intptr_t>(wParam) < 0 ? step : -step);
}

void CPageMover::AutoPageTurn(Win32::WPARAM wParam, int forwardByScreen, int forwardStep,
                              int backwardByScreen, int backwardStep) {
    // Here wParam is a plain flag: nonzero turns forward, zero backward. Each direction has its
    // own choice between a whole screen and a fixed step.
    if (wParam != 0)
        MoveBySeconds(forwardByScreen == 1 ? m_state.screenSeconds : forwardStep);
    else
        MoveBySeconds(-(backwardByScreen == 1 ? m_state.screenSeconds : backwardStep));
}

void CPageMover::GotoEvent(int eventId, int epoch) {
    // The page starts at the beginning of the event's epoch, not at the event. The event is
    // selected only after that page has been loaded.
    m_state.position = epoch * kEpochSeconds - kEpochSeconds;
    m_host.SetEpochText(std::to_string(epoch));
    m_host.RefreshTimeEdits(m_state.position);
    m_host.InvalidateCurveWindow();
    m_host.MoveRefreshLine(m_state.position * 1000);
    m_host.LoadPage(m_state.position + 2, m_state.screenSeconds);
    m_host.SelectEventById(eventId);
    m_host.InvalidateCurveWindow();
}

void CPageMover::GotoMarker(int markerId, int timeMs) {
    // Same rule as EpochOf, applied to milliseconds, so the page starts at or before the marker by
    // less than one epoch.
    const int epoch = timeMs / 1000 / kEpochSeconds + 1;
    m_host.SelectLabelById(markerId);
    m_state.position = epoch * kEpochSeconds - kEpochSeconds;
    m_host.SetEpochText(std::to_string(epoch));
    m_host.RefreshTimeEdits(m_state.position);
    m_host.InvalidateCurveWindow();
    m_host.LoadPage(m_state.position + 2, m_state.screenSeconds);
    m_host.MoveRefreshLine(m_state.position * 1000);
}

void CPageMover::GotoPosition(int oldMs, int newMs) {
    // The division drops part seconds: a drag from 10000 to 12900 ms moves the page by 2 s.
    // MoveBySeconds puts the refresh line at the page start, so the exact newMs has to be set
    // after it.
    MoveBySeconds((newMs - oldMs) / 1000);
    m_host.SetContainerRefreshLine(newMs);
    m_host.InvalidateCurveWindow();
}

} // namespace QEL::VY7::Analysis::View
