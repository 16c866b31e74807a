#pragma once
// The record button's decisions, without a window: what the button shows for
// a recorder state, what pressing it does (start: open the history review or
// arm the retry timer, and tell the recorder ten times; stop: ask, then tell
// it ten times and close), what the retry timer does, and the test that the
// device time runs without gaps before the history review opens.

#include "acquisition/frame/acquisitionframe_export.h"

namespace QEL::DAq::Frame {

// What the record control asks of the main window.
class ACQUISITIONFRAME_EXPORT CIRecordHost {
public:
    virtual ~CIRecordHost();
    virtual int GetRecorderState() const = 0;
    // 1 when the history review is (or already was) open.
    virtual int OpenHistory() = 0;
    virtual void StartHistoryTimer() = 0;
    virtual void KillHistoryTimer() = 0;
    // Tells the active recorder (if any) to record (1) or stop (0), ten times.
    virtual void SendRecordCommand(int on) = 0;
    // The stop question; true on OK.
    virtual bool ConfirmStop() = 0;
    virtual void ClearConfirmOnExit() = 0;
    virtual void CloseFrame() = 0;
};

class ACQUISITIONFRAME_EXPORT CRecordControl {
public:
    static constexpr int kMaxGapMs = 1000;
    static constexpr double kMaxAgeDays = 1.0 / 86400.0;

    // The record button for a recorder state: language key, large image, enabled.
    static const char* ButtonKey(int state);
    static int ButtonImage(int state);
    static bool ButtonEnabled(int state, bool mainFamily);

    static void OnRecord(CIRecordHost& host);
    // Another program's close request (or a stop signal): a running recording
    // is told to stop as a confirmed stop would, then the window closes
    // without a question.
    static void OnCloseRequest(CIRecordHost& host);
    static void OnTimer(CIRecordHost& host, int timerId);

    // 1 when the newest stored second is at most one second old by the PC
    // clock (OLE dates) and the last gaps between stored device times (ms)
    // are at most 1000 ms each: two gaps, or the one gap of two stored
    // seconds. Nothing outside [times, times + count) is read.
    static int IsTimeContinuous(const int* deviceTimes, int count, double now, double localEnd);
};

} // namespace QEL::DAq::Frame
