#pragma once
// A private home in which the real Acquisition program starts up to its
// device list: no recorder TCP link (port 0 turns it off), the ventilator
// link listening on a loopback port the system picks, and an update server
// on a loopback port that refuses connections, in the system database of the
// home's documents folder. And the TCP ports a process listens on.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <set>

namespace AcqAppTest {

// A loopback port that refuses every connection for the rest of this test
// program's life (bound, never listening).
std::uint16_t RefusingPort();

// The TCP ports process `pid` listens on, read from the kernel's tables: a
// probing connection would itself become a link the program has to deal with.
std::set<std::uint16_t> ListeningPorts(pid_t pid);

// Writes those settings into `sysDb` (made when missing), with the default
// settings of the program in `programDir`; false on failure.
bool PrepareProgramSettings(const std::filesystem::path& sysDb, const std::filesystem::path& programDir);

} // namespace AcqAppTest
