#pragma once
// Page position and time base of the review window: plain functions of the
// recording's start, length, the time base and the texts of the ribbon
// edits, and the paging commands (CPageMover) that use them. The window,
// the ribbon and the keys call these; what a move does to the screen goes
// through CIPageHost. Positions are whole seconds on the review axis.

#include "analysis/view/analysisview_export.h"

#include "platform/win32/Win32Types.h"

#include <optional>
#include <string>

namespace QEL::VY7::Analysis::View {

namespace PagePosition {

inline constexpr int kEpochSeconds = 30;
// The page commands of the ribbon.
inline constexpr int kCmdFirstPage = 32873;
inline constexpr int kCmdPreviousPage = 32874;
inline constexpr int kCmdNextPage = 32875;
inline constexpr int kCmdLastPage = 32876;
inline constexpr int kCmdEpochEdit = 32877;
inline constexpr int kCmdClockHour = 32878;
inline constexpr int kCmdClockMinute = 32879;
inline constexpr int kCmdClockSecond = 32880;
inline constexpr int kCmdElapsedHour = 32881;
inline constexpr int kCmdElapsedMinute = 32882;
inline constexpr int kCmdElapsedSecond = 32883;
// Time-base commands 1034-1050 (1040 = 30 s, the default).
inline constexpr int kCmdTimeBaseFirst = 1034;
inline constexpr int kCmdTimeBaseLast = 1050;
inline constexpr int kDefaultTimeBase = 30;

// Epoch (from 1) of a position.
ANALYSISVIEW_EXPORT int EpochOf(int positionSeconds);
// Start of the last page: S x ((duration - 1) / S), 0 for an empty recording,
// so a recording of whole pages never ends on an empty page.
ANALYSISVIEW_EXPORT int LastPageStart(int durationSeconds, int screenSeconds);
// Seconds of a time-base command, 0 for any other command.
ANALYSISVIEW_EXPORT int TimeBaseSeconds(int command);
// The epoch edit's text with its commas removed, read as a number ("1,200"
// gives 1200); nothing when no digit leads the text.
ANALYSISVIEW_EXPORT std::optional<int> ParseEpochText(const std::string& text);
// A number edit ("07" gives 7); 0 for a text without leading digits.
ANALYSISVIEW_EXPORT int EditNumber(const std::string& text);
// Move of a clock edit: h:m:s typed against the last shown h0:m0:s0. For
// the hour edit a delta beyond the recording's length is taken on the
// previous or next day.
ANALYSISVIEW_EXPORT int ClockDelta(int h, int m, int s, int h0, int m0, int s0, int durationSeconds,
                                   bool hourEdit);
// Move of an elapsed-time edit from position p.
ANALYSISVIEW_EXPORT int ElapsedDelta(int h, int m, int s, int positionSeconds);

struct TimeTexts {
    std::string hour;
    std::string minute;
    std::string second;
};
// "%.2d" texts of the clock time at position p after the start h:m:s.
ANALYSISVIEW_EXPORT TimeTexts ClockTextsAt(int startHour, int startMinute, int startSecond,
                                           int positionSeconds);
// "%.2d" texts of the elapsed time at position p (hours may pass 24).
ANALYSISVIEW_EXPORT TimeTexts ElapsedTextsAt(int positionSeconds);

// Date-time span of a text holding ms.
struct TimeSpan {
    long long days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};
ANALYSISVIEW_EXPORT TimeSpan MsTextToTimeSpan(const std::string& msText);
// "m:s.t" of a text holding ms: minutes in the hour, seconds and tenths.
ANALYSISVIEW_EXPORT std::string MsTextToMinuteSecond(const std::string& msText);

} // namespace PagePosition

// What a page move does outside the position: the window, the ribbon, the
// main frame and the video pane.
class CIPageHost {
public:
    virtual ~CIPageHost() = default;
    // A message to the main window, wParam and lParam 0.
    virtual void SendToMainWindow(Win32::UINT message) = 0;
    // UWM_VIDEO_SEEK to the video pane with the device time in ms.
    virtual void SeekVideo(int deviceMs) = 0;
    virtual void ClearCurveSelection() = 0;
    // The position line through the curve handler.
    virtual void MoveRefreshLine(int ms) = 0;
    // Loads the page from device second `startSecond` (UpdateWaveData).
    virtual void LoadPage(int startSecond, int lengthSeconds) = 0;
    // The epoch edit and the frame's stored epoch text.
    virtual void SetEpochText(const std::string& text) = 0;
    // The clock and elapsed edits and their stored texts for position p.
    virtual void RefreshTimeEdits(int positionSeconds) = 0;
    // The six time edits get back the frame's stored texts.
    virtual void RestoreTimeEdits() = 0;
    // Warning of an epoch outside [1, epochCount].
    virtual void ShowEpochRangeWarning(int epochCount) = 0;
    virtual void SelectEventById(int id) = 0;
    virtual void SelectLabelById(int id) = 0;
    virtual void InvalidateCurveWindow() = 0;
    // The container's own position line (no handler).
    virtual void SetContainerRefreshLine(int ms) = 0;
    // The time base chosen from the menu: the menu's default item and the label.
    virtual void TimeBaseChanged(int seconds) = 0;
};

// The position and time base of the main frame, with the recording's length.
struct PageState {
    int position = 0;
    int screenSeconds = PagePosition::kDefaultTimeBase;
    int durationSeconds = 0;
    int epochCount = 0;
};

class ANALYSISVIEW_EXPORT CPageMover {
public:
    CPageMover(CIPageHost& host, PageState& state) : m_host(host), m_state(state) {}

    // 1 when refused at the end (UWM_STOP_AUTO_FORWARD sent, position kept), else 0.
    int MoveBySeconds(int delta);
    void FirstPage();
    void PreviousPage();
    void NextPage();
    void LastPage();
    // The epoch edit's command; the text is rewritten as "%d" of its number.
    void GotoEpochText(const std::string& text);
    // A clock or elapsed edit's command with the three texts of its group
    // and, for the clock, the last shown texts.
    void ClockEdit(int command, const PagePosition::TimeTexts& typed, const PagePosition::TimeTexts& shown);
    void ElapsedEdit(const PagePosition::TimeTexts& typed);
    // Time-base command; false for a command outside 1034-1050.
    bool SetTimeBase(int command);
    void ReloadPage();
    // UWM_WHEEL_SCROLL: a negative wParam moves forward.
    void Wheel(Win32::WPARAM wParam, int byScreen, int secondStep);
    // UWM_AUTO_PAGE_TURN: non-zero wParam forward.
    void AutoPageTurn(Win32::WPARAM wParam, int forwardByScreen, int forwardStep, int backwardByScreen,
                      int backwardStep);
    void GotoEvent(int eventId, int epoch);
    void GotoMarker(int markerId, int timeMs);
    void GotoPosition(int oldMs, int newMs);

private:
    void ShowPageAt(int position);

    CIPageHost& m_host;
    PageState& m_state;
};

} // namespace QEL::VY7::Analysis::View
