#pragma once
// How the acquisition program reaches the recorder, the ventilator link and
// the camera recorder: the row of "ConnSetting" (system database).

#include <cstdint>
#include <string>

namespace QEL::VY7::Entity {

struct ConnSetting {
    // TCP port of the recorder link.
    std::int32_t J8Port = 0;
    // true: the recorder is reached over a serial link instead of TCP.
    bool J8SerialEnabled = false;
    bool TitrationEnabled = false;
    std::int32_t TitrationPort = 0;
    bool CameraEnabled = false;
    std::string CameraIP;
    std::int32_t CameraPort = 0;
    std::string CameraUsername;
    // Clear text in memory only; the table holds it enciphered.
    std::string CameraPassword;
};

} // namespace QEL::VY7::Entity
