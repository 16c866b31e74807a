/*
 * Runs a scripted HTTPS server as a child process and talks to it through two files and a pipe.
 * The constructor spawns Python and blocks until the child prints its port on the pipe, so a
 * finished constructor means either a usable port or a recorded test failure with port 0. From
 * then on Script replaces the reply file, and Requests parses the log file that the server was
 * told to write. The destructor ends the child before it deletes the folder holding both files.
 * Certificates come from a shell script that runs once per process, on the first call of
 * CTestCertificates::Get.
 */
#include "cloudlink/tests/CCloudTestServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace QEL::Cloud::Test {

namespace {

const std::string kTestDir = SUITE_SOURCE_DIR "/cloudlink/tests";

// Returns the child's pid, or -1 when it could not be started; the caller must reap it with
// WaitFor. A negative stdoutFd leaves the child on the parent's own output.
pid_t Spawn(const std::vector<std::string>& args, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0) {
        // dup2 clears close-on-exec on the copy, so the child keeps its stdout while the pipe ends
        // opened with O_CLOEXEC close by themselves.
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns an error number instead of -1, and pid is unspecified after a failure,
    // hence the explicit reset.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Gives the exit code, or -1 for a child ended by a signal; a wait interrupted by a signal is
// repeated.
int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

const CTestCertificates& CTestCertificates::Get() {
    static const CTestCertificates certificates = [] {
        CTestCertificates made;
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // literal.
        char pattern[] = "/tmp/cloudlink-tls-XXXXXX";
        made.dir = mkdtemp(pattern) ? pattern : "";
        const pid_t pid = Spawn({"sh", kTestDir + "/make_test_certs.sh", made.dir}, -1);
        if (pid < 0 || WaitFor(pid) != 0) {
            ADD_FAILURE() << "openssl could not make the test certificates";
        }
        made.caFile = made.dir + "/ca.pem";
        made.rogueCaFile = made.dir + "/rogue-ca.pem";
        made.serverCert = made.dir + "/server.pem";
        made.serverKey = made.dir + "/server.key";
        made.wrongNameCert = made.dir + "/wrongname.pem";
        made.wrongNameKey = made.dir + "/wrongname.key";
        return made;
    }();
    return certificates;
}

CCloudTestServer::CCloudTestServer(const std::string& cert, const std::string& key) {
    char pattern[] = "/tmp/cloudlink-server-XXXXXX";
    const std::string dir = mkdtemp(pattern) ? pattern : "/tmp";
    m_scriptFile = dir + "/script.json";
    m_logFile = dir + "/requests.log";
    // The script exists before the child starts, so the path passed on its command line names
    // valid JSON from the beginning.
    WriteFile(m_scriptFile, "{}");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return;
    }
    m_pid = Spawn({"python3", kTestDir + "/cloud_server.py", "--cert", cert, "--key", key, "--script",
                   m_scriptFile, "--log", m_logFile},
                  fds[1]);
    // While the parent held this write end open, fgets below would wait forever for a child that
    // died without printing.
    close(fds[1]);
    // The server's first line is "port N"; it closes nothing before that,
    // so a blocking read either gets it or sees the server end.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(fdopen(fds[0], "r"), &std::fclose);
    char line[64] = {};
    if (m_pid < 0 || !out || std::fgets(line, sizeof line, out.get()) == nullptr ||
        std::sscanf(line, "port %d", &m_port) != 1) {
        m_port = 0;
        ADD_FAILURE() << "the test HTTPS server did not start";
    }
}

CCloudTestServer::~CCloudTestServer() {
    // The check matters: kill with pid -1 would signal every process this user may signal.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        WaitFor(m_pid);
    }
    // With an error_code the removal reports trouble there instead of throwing a filesystem_error
    // out of a destructor.
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(m_scriptFile).parent_path(), error);
}

std::string CCloudTestServer::Url(const std::string& host) const {
    return "https://" + host + ":" + std::to_string(m_port);
}

void CCloudTestServer::Script(const Json::Value& script) {
    Json::StreamWriterBuilder builder;
    // Written to a new file and renamed, so the server never reads half of it.
    WriteFile(m_scriptFile + ".new", Json::writeString(builder, script));
    std::filesystem::rename(m_scriptFile + ".new", m_scriptFile);
}

Json::Value CCloudTestServer::Reply(const std::string& body, int status) {
    Json::Value reply;
    reply["status"] = status;
    reply["body"] = body;
    return reply;
}

void CCloudTestServer::ClearLog() {
    std::error_code error;
    std::filesystem::remove(m_logFile, error);
}

// The log holds one JSON object per line. Lines that do not parse are skipped, and a missing log
// gives an empty list.
std::vector<Json::Value> CCloudTestServer::Requests() const {
    std::vector<Json::Value> requests;
    std::istringstream lines(ReadFile(m_logFile));
    std::string line;
    Json::CharReaderBuilder builder;
    while (std::getline(lines, line)) {
        Json::Value value;
        std::string errors;
        std::istringstream in(line);
        if (Json::parseFromStream(builder, in, &value, &errors)) {
            requests.push_back(value);
        }
    }
    return requests;
}

} // namespace QEL::Cloud::Test
