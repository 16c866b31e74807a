#include "ProgramHome.h"

#include "acquisition/app/CConnSettingModel.h"
#include "comm/tcplink/tests/TcpTestSupport.h"
#include "suitecommon/CAppConfig.h"
#include "suitecommon/CInitDatabase.h"

#include <unistd.h>

#include <string>

namespace AcqAppTest {

std::uint16_t FreePort() {
    return QEL::Comm::Test::FreePort();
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
