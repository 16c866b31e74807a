#pragma once
// The settings row of the review windows ("SysSettingTable" of the system
// database). Colours are COLORREF values (red in the low byte).

#include <cstdint>

namespace QEL::VY7::Entity {

struct SysInfo {
    std::int32_t SignalWndBkColor = 0;
    std::int32_t TrendWndBkColor = 0;
    std::int32_t SleepStageNavigatorWndBkColor = 0;
    std::int32_t TrendNavigatorWndBkColor = 0;
    // true: the wheel moves by whole screens; false: by MouseWheelBySecondStep seconds.
    bool MouseWheelByScreenFlag = false;
    std::int32_t MouseWheelBySecondStep = 0;
    // Mains frequency in Hz.
    std::int32_t PowerFre = 0;
    bool OpenVoltmeterFlag = false;
    bool AutoForwardByScreenFlag = false;
    std::int32_t AutoForwardBySecondStep = 0;
    bool AutoBackwardByScreenFlag = false;
    std::int32_t AutoBackwardBySecondStep = 0;
};

} // namespace QEL::VY7::Entity
