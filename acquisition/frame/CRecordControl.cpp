/*
 * Turns the recorder's state into what the record button shows and what a press, a close request
 * or a timer tick makes the host do. Nothing is kept between calls: the state is read from the
 * host, and the host calls then follow in a fixed order. A start that cannot open the review arms
 * the timer, whose ticks retry until the review opens or the recorder is no longer recording.
 */
#include "acquisition/frame/CRecordControl.h"

#include "acquisition/frame/FrameIds.h"

namespace QEL::DAq::Frame {

CIRecordHost::~CIRecordHost() = default;

const char* CRecordControl::ButtonKey(int state) {
    if (state == kStateReady)
        return "daq_ribbon_button_record_start";
    if (state == kStateRecording)
        return "daq_ribbon_button_record_stop";
    return "daq_ribbon_button_record_error";
}

int CRecordControl::ButtonImage(int state) {
    return state == kStateRecording ? 2 : 1;
}

bool CRecordControl::ButtonEnabled(int state, bool mainFamily) {
    return mainFamily && (state == kStateReady || state == kStateRecording);
}

void CRecordControl::OnRecord(CIRecordHost& host) {
    const int state = host.GetRecorderState();
    if (state == kStateReady) {
        if (host.OpenHistory() == 0)
            host.StartHistoryTimer();
        // Sent whether or not the review opened: the recorder decides on its own.
        host.SendRecordCommand(1);
    } else if (state == kStateRecording) {
        if (!host.ConfirmStop())
            return;
        // Cleared before CloseFrame so that closing does not ask the stop question a second time.
        host.ClearConfirmOnExit();
        host.SendRecordCommand(0);
        host.CloseFrame();
    }
}

void CRecordControl::OnCloseRequest(CIRecordHost& host) {
    if (host.GetRecorderState() == kStateRecording)
        host.SendRecordCommand(0);
    host.ClearConfirmOnExit();
    host.CloseFrame();
}

void CRecordControl::OnTimer(CIRecordHost& host, int timerId) {
    if (timerId != kHistoryTimer)
        return;
    if (host.GetRecorderState() != kStateRecording || host.OpenHistory() == 1)
        host.KillHistoryTimer();
}

int CRecordControl::IsTimeContinuous(const int* deviceTimes, int count, double now, double localEnd) {
    if (deviceTimes == nullptr || count < 2)
        return 0;
    if (now - localEnd > kMaxAgeDays)
        return 0;
    // With two stored seconds there is one gap; never read before the first.
    const int gaps = count >= 3 ? 2 : 1;
    // Times of 0, 1000 and 2500 fail on the first pass, since 2500 - 1000 is over 1000.
    for (int i = 0; i < gaps; ++i) {
        const int newer = deviceTimes[count - 1 - i];
        const int older = deviceTimes[count - 2 - i];
        if (newer - older > kMaxGapMs)
            return 0;
    }
    return 1;
}

} // namespace QEL::DAq::Frame
