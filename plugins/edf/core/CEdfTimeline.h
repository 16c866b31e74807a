#pragma once
// Where each second of an exported EDF file comes from.
//
// The file covers `total` seconds from `skip` seconds after the device start
// to the end of the last stored second: total = (device end - device start)
// in whole seconds (halves away from zero), plus the last second itself (the
// device end is where it starts), minus `skip`. EDF second j holds the stored
// second whose time-index entry
// lies in [skip + j, skip + j + 1) s; a second without such an entry is a gap
// (written as physical 0 and named by a "Data gap" annotation), so later
// samples keep their own second. A channel file cut short leaves the seconds
// beyond it as gaps of that channel alone. Seconds go out in blocks of 60, the
// last block holding the rest.

#include "foundation/utility/COleDate.h"

#include <optional>
#include <vector>

namespace QEL::VY7::EDF {

struct DataGap {
    int firstSecond = 0; // from the start of the file
    int seconds = 0;

    bool operator==(const DataGap&) const = default;
};

class CEdfTimeline {
public:
    static constexpr int kBlockSeconds = 60;

    // `index`: the recording's device-time index (ms per stored second, as
    // stored, rising); `count` entries.
    CEdfTimeline(double deviceStart, double deviceEnd, int skipSeconds, const int* index, int count);

    int TotalSeconds() const { return m_total; }
    int SkipSeconds() const { return m_skip; }
    int BlockCount() const;
    int BlockFirstSecond(int block) const { return block * kBlockSeconds; }
    int BlockSeconds(int block) const;
    // Position of the stored second in the index, or -1 for a gap.
    int StoredPosition(int second) const;
    const std::vector<DataGap>& Gaps() const { return m_gaps; }
    // The seconds, outside Gaps(), of a channel whose file holds only its
    // first `storedSeconds` stored seconds (a cut channel file).
    std::vector<DataGap> GapsBeyond(int storedSeconds) const;
    // Calendar fields of the file's start: the device start plus the skipped
    // seconds, or the start given by StartAt.
    int StartFields(QEL::Util::COleDate::Fields& fields) const;
    // Dates the file's first second on another clock (an OLE date).
    void StartAt(double start) { m_start = start; }

private:
    double m_deviceStart = 0.0;
    std::optional<double> m_start;
    int m_skip = 0;
    int m_total = 0;
    std::vector<int> m_positions;
    std::vector<DataGap> m_gaps;
};

} // namespace QEL::VY7::EDF
