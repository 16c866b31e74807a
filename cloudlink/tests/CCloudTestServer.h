#pragma once
// A scripted HTTPS server (tests/cloud_server.py) in a child process on a
// free loopback port, with TLS fixtures made by openssl for this test run.

#include <json/json.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace QEL::Cloud::Test {

// The TLS fixtures of the run, made once in a temporary folder.
struct CTestCertificates {
    std::string dir;
    std::string caFile;                      // the test CA
    std::string rogueCaFile;                 // a CA that signed nothing we serve
    std::string serverCert, serverKey;       // for 127.0.0.1 and localhost
    std::string wrongNameCert, wrongNameKey; // for another name

    static const CTestCertificates& Get();
};

class CCloudTestServer {
public:
    // Starts the server with a certificate and key; fails the test on error.
    CCloudTestServer(const std::string& cert, const std::string& key);
    ~CCloudTestServer();
    CCloudTestServer(const CCloudTestServer&) = delete;
    CCloudTestServer& operator=(const CCloudTestServer&) = delete;

    int Port() const { return m_port; }
    bool Running() const { return m_port > 0; }
    // "https://HOST:PORT".
    std::string Url(const std::string& host = "127.0.0.1") const;

    // Replaces the replies: key "METHOD /path[?query]" → status and body.
    void Script(const Json::Value& script);
    static Json::Value Reply(const std::string& body, int status = 200);
    // Forgets the recorded requests.
    void ClearLog();
    // Every request recorded since the last ClearLog, in order.
    std::vector<Json::Value> Requests() const;

private:
    std::string m_scriptFile;
    std::string m_logFile;
    pid_t m_pid = -1;
    int m_port = 0;
};

// Reads a file whole ("" when it is missing).
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

} // namespace QEL::Cloud::Test
