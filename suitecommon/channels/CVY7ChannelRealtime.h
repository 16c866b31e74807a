#pragma once
// The channel set of a live recording: one CChannelBuf<int> per channel of
// the recorder model, into which the acquisition's device listener appends
// raw samples. Each buffer's handler compensates, removes DC, converts to 16
// bits, writes to the channel file and draws every batch. The set switches
// recording and display of all channels at once, restarts their time line
// and tells when every channel has delivered its first batch.
//
// Buffers by sample rate r: below 50 one sample handed over at once, stored
// raw; exactly 50 batches of 30 with DC removal and conversion; above 50 the
// 33-tap compensation FIR too, 33 samples of history and batches of
// r * 6 / 10. The host sets each handler's curve and file and resets them to
// null when the window or the recording goes away. UI thread only.

#include "suitecommon/channels/CChannelBuf.h"
#include "suitecommon/channels/CVY7Channel.h"
#include "suitecommon/suitecommon_export.h"

#include <cstdint>
#include <map>
#include <memory>

class SUITECOMMON_EXPORT CVY7ChannelRealtime : public CVY7Channel {
public:
    using Buffer = QEL::VY7::Common::Filter::CChannelBuf<int>;

    CVY7ChannelRealtime();
    ~CVY7ChannelRealtime() override;

    int LoadAllChannel(unsigned int deviceModel) override;
    int FilterChannelByProtocol(const std::uint32_t* codes, int count) override;
    void OnViewFilterChange(unsigned int code, const double* lowPass, const double* highPass, int notch,
                            int mains) override;

    // The buffer of a code, null when there is none.
    Buffer* GetChannelByID(std::uint32_t code) const;
    // 1 when every buffer has handed over a batch (also with no buffer).
    int IsAllReady() const;
    // Hands pending samples over, then starts every buffer afresh: not ready,
    // no sequence known, empty, and the next point starts a new line.
    void Reset();
    // The first sample of the next block of every channel belongs to `ms`.
    void SetTime(int ms);
    // Samples by which the time a stored sample of `code` was taken lies
    // after its place in the recording, for its channel head: every start
    // (and Reset) gives the compensation FIR the channel's first samples as
    // its history, so its first output is the sample half its order in. 0
    // for a channel without compensation or without a buffer.
    int GetStoredSampleShift(std::uint32_t code) const;
    void EnableRecord(int on);
    int IsRecordEnabled() const { return m_recordEnabled; }
    void EnableDisplay(int on);
    int IsDisplayEnabled() const { return m_displayEnabled; }

protected:
    void Clear() override;
    void BuildBuffers() override;

private:
    int m_displayEnabled = 0;
    int m_recordEnabled = 0;
    std::map<std::uint32_t, std::unique_ptr<Buffer>> m_buffers;
};
