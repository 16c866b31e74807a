/*
 * Prepares the settings for a program under test and reports the TCP ports a process listens on.
 * The settings start from the program's defaults, get the two link ports and the listening address
 * replaced, and are saved to the system database, followed by an update address that points at the
 * refusing port. The port lookup is independent of this: it collects the process's socket inodes
 * and matches them against the kernel's socket tables.
 */
#include "ProgramHome.h"

#include "acquisition/app/CConnSettingModel.h"
#include "comm/tcplink/tests/TcpTestSupport.h"
#include "suitecommon/CAppConfig.h"
#include "suitecommon/CInitDatabase.h"

#include <fstream>
#include <sstream>
#include <string>

namespace AcqAppTest {

std::uint16_t RefusingPort() {
    // Static, so the port is bound on the first call and each later call returns the same one.
    static const QEL::Comm::Test::CRefusingPort held;
    return held.Port();
}

std::set<std::uint16_t> ListeningPorts(pid_t pid) {
    // The process's sockets by inode...
    std::set<std::string> inodes;
    // With an error code, a process that has gone gives an empty range instead of an exception.
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        // For "socket:[12345]", 14 characters long, substr(8, 5) leaves 12345.
        if (!error && target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    // ...and the listening ones among them.
    std::set<std::uint16_t> ports;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
                inode;
            const auto colon = local.rfind(':');
            // The port is in hexadecimal: a local address ending in :1F90 gives 8080.
            if (state == "0A" && colon != std::string::npos && inodes.count(inode) != 0)
                ports.insert(static_cast<std::uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16)));
        }
    }
    return ports;
}

bool PrepareProgramSettings(const std::filesystem::path& sysDb, const std::filesystem::path& programDir) {
    if (QEL::VY7::Common::CInitDatabase::InitSysDB(sysDb) != 1)
        return false;
    QEL::DAq::CConnSettingStore store(sysDb, programDir);
    QEL::DAq::ConnSettings settings;
    if (store.LoadDefaults(settings) != 1)
        return false;
    settings.conn.J8Port = 0;
    settings.conn.TitrationEnabled = true;
    settings.conn.TitrationPort = 0;
    settings.listenAddress = "127.0.0.1";
    if (store.Save(settings) != 1)
        return false;
    // The start-up's update check finds nobody.
    const std::uint16_t refusing = RefusingPort();
    return refusing != 0 && QEL::VY7::Common::CAppConfig(sysDb).SaveUpdateServerUrl(
                                "https://127.0.0.1:" + std::to_string(refusing)) == 1;
}

} // namespace AcqAppTest
