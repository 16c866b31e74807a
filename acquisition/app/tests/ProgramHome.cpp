#include "ProgramHome.h"

#include "acquisition/app/CConnSettingModel.h"
#include "suitecommon/CAppConfig.h"
#include "suitecommon/CInitDatabase.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace AcqAppTest {

std::uint16_t FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t length = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    close(s);
    return ntohs(a.sin_port);
}

std::uint16_t PrepareProgramSettings(const std::filesystem::path& sysDb,
                                     const std::filesystem::path& programDir) {
    if (QEL::VY7::Common::CInitDatabase::InitSysDB(sysDb) != 1)
        return 0;
    QEL::DAq::CConnSettingStore store(sysDb, programDir);
    QEL::DAq::ConnSettings settings;
    if (store.LoadDefaults(settings) != 1)
        return 0;
    const std::uint16_t port = FreePort();
    settings.conn.J8Port = port;
    settings.conn.TitrationEnabled = false;
    settings.listenAddress = "127.0.0.1";
    if (store.Save(settings) != 1)
        return 0;
    // The start-up's update check finds nobody.
    if (QEL::VY7::Common::CAppConfig(sysDb).SaveUpdateServerUrl("https://127.0.0.1:" +
                                                                std::to_string(FreePort())) != 1)
        return 0;
    return port;
}

} // namespace AcqAppTest
