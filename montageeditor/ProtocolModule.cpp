/*
 * Holds the two pointers the library shares across the process and puts the shipped montage file
 * in place at start-up. InitProtocolModule stores both pointers and then, given an application
 * path object, runs the installation. The getters and path functions read the pointers back later
 * and give null or an empty path while nothing is registered. The installation makes a hidden
 * copy, syncs it and only then publishes it under its final name with a hard link.
 */
#include "montageeditor/ProtocolModule.h"

#include "montageeditor/ProtocolLabels.h"
#include "platform/log/CQelLog.h"
#include "suitecommon/CAppPath.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace QEL::VY7::Montage {

namespace {

// Atomic, so a thread that reads while another registers sees either the old or the new pointer.
std::atomic<QEL::LANGPACK::CQelLangPack*> g_langPack{nullptr};
std::atomic<QEL::VY7::Common::CAppPath*> g_appPath{nullptr};

// The copy reaches the disk before it gets its name.
void SyncFile(const fs::path& file) {
    // fsync acts on the file itself, so a second, read-only descriptor is enough after copy_file
    // has closed its own.
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void InitProtocolModule(QEL::LANGPACK::CQelLangPack* langPack, QEL::VY7::Common::CAppPath* appPath) {
    g_langPack.store(langPack);
    g_appPath.store(appPath);
    if (appPath)
        InstallProtocolFile(GetShippedProtocolFile(appPath->GetAppDir()), appPath->GetProtocolDir());
}

QEL::LANGPACK::CQelLangPack* GetProtocolLangPack() {
    return g_langPack.load();
}

QEL::VY7::Common::CAppPath* GetProtocolAppPath() {
    return g_appPath.load();
}

fs::path GetProtocolFilePath() {
    const QEL::VY7::Common::CAppPath* appPath = g_appPath.load();
    // An empty folder would otherwise give the bare file name, which would then be looked up in
    // the working directory.
    if (!appPath || appPath->GetProtocolDir().empty())
        return {};
    return appPath->GetProtocolDir() / kProtocolFileName;
}

fs::path GetProtocolSysDBPath() {
    const QEL::VY7::Common::CAppPath* appPath = g_appPath.load();
    return appPath ? appPath->GetSysDBPath() : fs::path();
}

fs::path GetShippedProtocolFile(const fs::path& appDir) {
    return appDir / "protocol" / kProtocolFileName;
}

int InstallProtocolFile(const fs::path& shippedFile, const fs::path& protocolFolder) {
    const fs::path target = protocolFolder / kProtocolFileName;
    std::error_code error;
    // Checked before the shipped file, so a folder that already has its montages counts as success
    // even when there is nothing to install.
    if (fs::exists(target, error))
        return 1;
    if (!fs::is_regular_file(shippedFile, error)) {
        QEL_LOG_WARN("no montage file to install at %s", shippedFile.string().c_str());
        return 0;
    }
    // Copy beside the target, then link it in: link() never replaces a file
    // that appeared meanwhile, so a user's montages are never overwritten.
    const fs::path temporary = protocolFolder / ("." + std::string(kProtocolFileName) + ".install");
    // copy_file refuses an existing destination, so a copy left by an interrupted run has to go
    // first.
    fs::remove(temporary, error);
    if (!fs::copy_file(shippedFile, temporary, error)) {
        QEL_LOG_ERROR("cannot install the montage file into %s: %s", protocolFolder.string().c_str(),
                      error.message().c_str());
        return 0;
    }
    SyncFile(temporary);
    const bool linked = ::link(temporary.c_str(), target.c_str()) == 0;
    // Saved at once, because the removal below may change errno.
    const int linkError = errno;
    // Right in both cases: after a successful link the target is a second name of the same data
    // and stays.
    fs::remove(temporary, error);
    // EEXIST means another program installed the file first, which is as good as a copy of our
    // own.
    if (!linked && linkError != EEXIST) {
        QEL_LOG_ERROR("cannot install the montage file into %s: %s", protocolFolder.string().c_str(),
                      std::strerror(linkError));
        return 0;
    }
    if (linked)
        QEL_LOG_INFO("installed the suite's montage file into %s", protocolFolder.string().c_str());
    return 1;
}

} // namespace QEL::VY7::Montage
