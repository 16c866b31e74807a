#pragma once
// The realtime view's flush cycle: each time the sweep reaches the end of the
// window, and at most once per 10 s of sweep time, one file of the night goes
// to the disk: the recorder's time file, then each recorder channel in the
// order of its channel configuration, then the ventilator's time file and
// its channels. Every step is bounded by both channel configurations as they
// are at that moment: a step beyond either list starts the cycle again.

#include "acquisition/frame/acquisitionframe_export.h"

#include <cstdint>

namespace QEL::DAq::Frame {

class ACQUISITIONFRAME_EXPORT CFlushCycle {
public:
    static constexpr int kMinIntervalMs = 10000;

    // What one step flushes; the channel's data id (low 16 bits of its entry).
    class Sink {
    public:
        virtual ~Sink();
        virtual void FlushRecorderTime() = 0;
        virtual void FlushRecorderChannel(std::uint32_t dataId) = 0;
        virtual void FlushVentilatorTime() = 0;
        virtual void FlushVentilatorChannel(std::uint32_t dataId) = 0;
    };

    // One configuration: entries frequency << 16 | data id; null when the
    // recording is not open (or the part does not apply).
    struct Recording {
        const std::uint32_t* config = nullptr;
        int count = 0;
        bool open = false;
    };

    // The sweep reached the end of the window at refresh-line time r (ms).
    // true when a step ran (a file may have been flushed).
    bool OnRefreshLineReachEnd(int r, const Recording& recorder, const Recording& ventilator, Sink& sink);

    int GetStep() const { return m_step; }
    int GetLastFlushLine() const { return m_lastLine; }

private:
    void Step(const Recording& recorder, const Recording& ventilator, Sink& sink, bool again);

    int m_step = 0;
    int m_lastLine = -1;
};

} // namespace QEL::DAq::Frame
