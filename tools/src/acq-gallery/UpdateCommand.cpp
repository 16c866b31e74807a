// acq-gallery update OUT.png: the online update dialog after it checked a
// local HTTPS server (test CA and keys made by openssl) that offers a newer
// version.

#include "GalleryCommands.h"

#include "platform/langpack/CQelLangPack.h"
#include "acquisition/update/COnlineUpdateDlg.h"
#include "acquisition/update/UpdateList.h"
#include "platform/ui/CWindowPicture.h"

#include <QApplication>
#include <QPushButton>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the caller goes on.
void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The test server on a free port of 127.0.0.1; its pid, the port in `port`.
pid_t StartServer(const fs::path& root, int& port) {
    int out[2];
    // Here port keeps the caller's value, which DrawUpdate has set to 0.
    if (::pipe(out) != 0)
        return -1;
    const pid_t pid = ::fork();
    // The child leaves only through exec or _exit, so it never returns into the caller's code or
    // runs its destructors.
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        const std::string script = std::string(UPDATE_TEST_TOOLS) + "/update_server.py";
        ::execlp("python3", "python3", script.c_str(), (root / "www").c_str(), (root / "server.pem").c_str(),
                 (root / "server.key").c_str(), nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    std::FILE* pipe = ::fdopen(out[0], "r");
    // Blocks until the server prints its port: "8443" and a newline give 8443. The parent has
    // closed its own write end, so a child that exits without printing gives end of file and port
    // 0 instead of a hang. The pid is returned even then, so that the caller can reap the child.
    if (pipe == nullptr || std::fscanf(pipe, "%d", &port) != 1)
        port = 0;
    if (pipe != nullptr)
        std::fclose(pipe);
    return pid;
}

int DrawUpdate(const QString& out, const QStringList&) {
    // The English texts of the source tree, as the program shows them.
    QEL::LANGPACK::CQelLangPack language;
    language.LoadFile(std::string(SUITE_SOURCE_DIR) + "/resources/lang/English.lang");
    QEL::LANGPACK::CQelLangPack::SetCurrent(&language);
    struct Reset {
        ~Reset() { QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr); }
    } reset;
    using namespace QEL::DAq::Update;
    // The process id in the name keeps runs at the same time out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("acq-gallery-update-" + std::to_string(::getpid()));
    fs::create_directories(root / "program");
    // The single quotes keep a path with spaces as one argument of the shell.
    const std::string make =
        std::string("sh '") + UPDATE_TEST_TOOLS + "/make_update_fixtures.sh' '" + root.string() + "'";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "acq-gallery update: openssl could not make the fixtures\n");
        return 1;
    }
    // Size and digest describe the same content: "AAAA" is 4 bytes, and its SHA-256 goes into the
    // entry for a.dll.
    const std::string xml = "<?xml version=\"1.0\"?><update version=\"2.1.0\"><file size=\"4\" sha256=\"" +
                            Sha256Hex("AAAA") + "\">a.dll</file></update>";
    // The list is the XML with the 40 hex digits of its own SHA-1 appended. The signature below
    // covers this whole string, so a change to the XML has to be made before both steps.
    const std::string served = xml + Sha1Hex(xml);
    WriteFile(root / "www/QEL/VY7/verinfo", served);
    WriteFile(root / "www/QEL/VY7/verinfo.sig", Sign(ReadFile(root / "sign.key"), served));
    int port = 0;
    const pid_t server = StartServer(root, port);
    // Starts as failure; only a saved picture sets it to 0.
    int status = 1;
    if (port > 0) {
        UpdateSettings settings;
        // The path mirrors the folders under www: www/QEL/VY7/verinfo is asked for as
        // /QEL/VY7/verinfo.
        const std::string base = "https://127.0.0.1:" + std::to_string(port) + "/QEL/VY7";
        settings.listUrl = base + "/verinfo";
        settings.rootUrl = base + "/Acquisition";
        settings.programDir = root / "program";
        settings.downloadDir = root / "download";
        settings.tmpDir = root / "tmp";
        settings.publicKeyFile = root / "sign.pub";
        settings.caFile = root / "ca.pem";
        COnlineUpdateDlg dialog(settings);
        dialog.ShowUpdate();
        dialog.GetFirstButton()->click();
        const auto end = std::chrono::steady_clock::now() + 20s;
        // Waits for both: the dialog no longer working and its state at 1. A check that ends in
        // another state therefore uses up the full 20 seconds before the message below.
        while ((dialog.IsWorking() || dialog.GetState() != 1) && std::chrono::steady_clock::now() < end)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (dialog.GetState() != 1)
            std::fprintf(stderr, "acq-gallery update: the check did not offer the update\n");
        else if (QEL::UI::CWindowPicture::SavePng(&dialog, out.toStdString()) == 1)
            status = 0;
    }
    // The guard matters because kill with -1 would signal every process this user may signal. The
    // wait reaps the server before its folder is removed.
    if (server > 0) {
        ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
    }
    // With an error code remove_all does not throw, and leftovers do not change the exit status.
    std::error_code error;
    fs::remove_all(root, error);
    return status;
}

} // namespace

ACQ_GALLERY_COMMAND("update", "the online update dialog against a local HTTPS server", DrawUpdate);
