// plugin-host: the outside host of the plug-in libraries for tests and by
// hand. Loads a plug-in with dlopen, binds its names with dlsym and runs one
// job from the command line; see the usage text. Not shipped.
// Exit codes: 0 the job succeeded, 1 it did not, 2 usage.

#include "tools/src/plugin-host/CConverterDriver.h"
#include "tools/src/plugin-host/CEdfLibraryDriver.h"
#include "tools/src/plugin-host/CHostCallback.h"
#include "tools/src/plugin-host/CHostCommandLine.h"
#include "platform/download/CPluginLibrary.h"
#include "tools/src/plugin-host/CSdCardDriver.h"
#include "platform/log/CQelLog.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/layout.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

using namespace QEL::Tools::PluginHost;
using QEL::Download::CPluginLibrary;
namespace fs = std::filesystem;

namespace {

fs::path HostFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path(".") : self.parent_path();
}

// The plug-ins tell why a job failed (a database refused, a folder that
// cannot be made) in the log: its warnings and errors reach the terminal as
// this tool's own words, without a log line's time, thread and source.
void TellTheLogAsOwnWords() {
    log4cplus::Logger logger = QEL::Log::CQelLog::GetLogger();
    logger.removeAllAppenders();
    log4cplus::SharedAppenderPtr console(new log4cplus::ConsoleAppender(true /*stderr*/));
    console->setLayout(std::make_unique<log4cplus::PatternLayout>(LOG4CPLUS_TEXT("plugin-host: %m%n")));
    console->setThreshold(log4cplus::WARN_LOG_LEVEL);
    logger.addAppender(console);
}

} // namespace

int main(int argc, char** argv) {
    HostOptions options;
    const int parsed = CHostCommandLine::Parse(argc, argv, options);
    if (parsed < 0) {
        std::fputs(CHostCommandLine::Usage(), stdout);
        return 0;
    }
    if (parsed == 0) {
        std::fputs(CHostCommandLine::Usage(), stderr);
        return 2;
    }
    TellTheLogAsOwnWords();
    const fs::path folder = options.pluginDir.empty() ? HostFolder() : options.pluginDir;
    if (options.command == "legacy-import") {
        // The plug-in takes its reader from the setting; the host names it.
        ::setenv("DEVICEBRIDGE_READER", options.bridge.c_str(), 1);
        CPluginLibrary legacy;
        if (!legacy.Load(folder / "libLegacyImport.so")) {
            std::fprintf(stderr, "plugin-host: %s\n", legacy.LastError().c_str());
            return 1;
        }
        CLegacyDriver driver;
        CHostCallback host(options.stopAt);
        return driver.Bind(legacy) ? driver.Run(options, host) : 1;
    }
    if (options.command.rfind("tf-", 0) == 0) {
        CPluginLibrary tf;
        if (!tf.Load(folder / "libTfCardReader.so")) {
            std::fprintf(stderr, "plugin-host: %s\n", tf.LastError().c_str());
            return 1;
        }
        CTfCardDriver driver;
        CHostCallback host(options.stopAt);
        return driver.Bind(tf) ? driver.Run(options, host) : 1;
    }
    if (options.command.rfind("sd-", 0) == 0) {
        CPluginLibrary sd;
        if (!sd.Load(folder / "libSdCardReader.so")) {
            std::fprintf(stderr, "plugin-host: %s\n", sd.LastError().c_str());
            return 1;
        }
        CSdCardDriver driver;
        CHostCallback host(options.stopAt);
        return driver.Bind(sd) ? driver.Run(options, host) : 1;
    }
    const bool converter = options.command == "edf-convert";
    CPluginLibrary library;
    if (!library.Load(folder / (converter ? "libEdfConverter.so" : "libEDF.so"))) {
        std::fprintf(stderr, "plugin-host: %s\n", library.LastError().c_str());
        return 1;
    }
    if (converter) {
        CConverterDriver driver;
        return driver.Bind(library) ? driver.Convert(options) : 1;
    }
    CEdfLibraryDriver driver;
    if (!driver.Bind(library))
        return 1;
    CHostCallback host(options.stopAt);
    if (options.command == "edf-info")
        return driver.Info(options, host);
    if (options.command == "edf-import")
        return driver.Import(options, host);
    return driver.Export(options, host);
}
