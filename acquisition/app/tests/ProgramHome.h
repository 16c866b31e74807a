#pragma once
// A private home in which the real Acquisition program starts up to its
// device list: a free loopback port for the recorder, no ventilator link, and
// an update server on a loopback port nobody serves, in the system database
// of the home's documents folder.

#include <cstdint>
#include <filesystem>

namespace AcqAppTest {

// A TCP port on 127.0.0.1 that nothing listens on now.
std::uint16_t FreePort();

// Writes those settings into `sysDb` (made when missing), with the default
// settings of the program in `programDir`; the recorder's port, 0 on failure.
std::uint16_t PrepareProgramSettings(const std::filesystem::path& sysDb,
                                     const std::filesystem::path& programDir);

} // namespace AcqAppTest
