#pragma once
// The fixed sorting of channel codes into zoom groups and the process-wide
// divisor of each group.

namespace QEL::SignalPrep {

enum class ZoomGroup { Other = 0, Eeg = 1, Ecg = 2, Eog = 3, Emg = 4, LegEmg = 5 };

class CZoomGroups {
public:
    static ZoomGroup GroupOf(int channelCode);
    static int Zoom(ZoomGroup group);
    // Stores max(zoom, 1).
    static void SetZoom(ZoomGroup group, int zoom);
};

} // namespace QEL::SignalPrep
