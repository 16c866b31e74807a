/*
 * Runs CUrlFileDownload against small servers on the loopback interface, each with its own thread.
 * A test asks for a path, LoopbackServer answers by that path with a complete, cut short, unsized,
 * redirected or missing body, and the test compares the file or buffer, the folder's content and
 * the progress values. Progress arrives as window messages at a window made by the fixture, which
 * records them in m_progress. The TLS server has a certificate of its own making, to show that the
 * download refuses it before sending a request.
 */
#include "foundation/uitoolkit/CUrlFileDownload.h"

#include "platform/win32/CPartialFile.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using QEL::Util::CUrlFileDownload;

namespace {

// Since 31 is odd, the bytes run through all 256 values before they repeat: 7, 38, 69 and so on. A
// shift by fewer than 256 bytes therefore changes the content, and zero bytes are included.
std::string Body(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 31 + 7) % 256);
    return body;
}

// A tiny HTTP/1.1 server on 127.0.0.1, one connection at a time, answering by path.
class LoopbackServer {
public:
    LoopbackServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname reads back below for Url.
        address.sin_port = 0;
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listener, 8), 0);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, when the socket listens and the port is known. A client can connect as
        // soon as the constructor returns, even if the thread has not reached accept4 yet.
        m_thread = std::thread([this] { Serve(); });
    }
    // The shutdown wakes a thread blocked in accept4, which then fails and ends Serve. Without it
    // the join could wait forever.
    ~LoopbackServer() {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Returns a copy made under the lock, because the server thread may append while the caller
    // reads.
    std::vector<std::string> Requests() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    // Shared by both servers and by the tests, which compare downloads with it. Its size has to
    // agree with the 40000 written into the response headers.
    static inline const std::string kFile = Body(40000);

private:
    static void SendAll(int fd, const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
            // closed by the client into an error return; otherwise SIGPIPE would end the test
            // process.
            const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

    void Serve() {
        while (!m_stop) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            std::string request;
            char buffer[4096];
            // A request can arrive in several pieces. The empty line ends the headers, and a GET
            // has no body after it.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            {
                // Stored before the answer goes out, so a test finds the request in the list once
                // its download has returned.
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            // Skips the four characters of "GET " and reads up to the next space. In "GET /file
            // HTTP/1.1" that space is at 9, so 9 - 4 = 5 characters give "/file".
            const std::string path = request.substr(4, request.find(' ', 4) - 4);
            Answer(fd, path);
            ::shutdown(fd, SHUT_WR);
            // Reads until the client closes. Closing a socket with unread input can reset the
            // connection and destroy an answer still on its way.
            while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(fd);
        }
    }

    void Answer(int fd, const std::string& path) {
        const std::string ok = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        if (path == "/file") {
            SendAll(fd, ok + "Content-Length: 40000\r\n\r\n" + kFile);
        } else if (path == "/short") {
            // Announces 40000 bytes and sends half of them, so only a client that compares the two
            // notices the loss.
            SendAll(fd, ok + "Content-Length: 40000\r\n\r\n" + kFile.substr(0, 20000));
        } else if (path == "/nolength") {
            // Without a length, the end of the connection marks the end of the body.
            SendAll(fd, ok + "\r\n" + kFile.substr(0, 1000));
        } else if (path == "/redirect") {
            // The target /file exists, so a client that followed the redirect would succeed and
            // the test would notice.
            SendAll(
                fd,
                "HTTP/1.1 302 Found\r\nLocation: /file\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else {
            // The error page has a body, so a client that ignored the status would leave this text
            // in the target file.
            const std::string page = "<html>not found</html>";
            SendAll(fd, "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: " +
                            std::to_string(page.size()) + "\r\n\r\n" + page);
        }
    }

    int m_listener = -1;
    unsigned short m_port = 0;
    // Written by the test's thread and read by the server's, hence atomic.
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// A TLS server on loopback whose self-signed certificate nobody trusts; it
// answers any request it gets with the 40,000-byte file.
class UntrustedTlsServer {
public:
    // Makes a new key and certificate for each object, so no key file is needed and no certificate
    // store can know it.
    UntrustedTlsServer() {
        m_key = EVP_EC_gen("P-256");
        m_cert = X509_new();
        // The version field counts from zero, so 2 stands for X.509 version 3.
        X509_set_version(m_cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(m_cert), 0);
        // Valid for an hour from now, so expiry is not what makes the client refuse it.
        X509_gmtime_adj(X509_getm_notAfter(m_cert), 3600);
        X509_set_pubkey(m_cert, m_key);
        X509_NAME* name = X509_get_subject_name(m_cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer equal to subject, together with signing by its own key, makes the certificate
        // self-signed. The signature covers the other fields, so signing comes after they are set.
        X509_set_issuer_name(m_cert, name);
        X509_sign(m_cert, m_key, EVP_sha256());
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_context, m_cert);
        SSL_CTX_use_PrivateKey(m_context, m_key);

        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listener, 4), 0);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~UntrustedTlsServer() {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        // Serve creates its connections from m_context, so the thread must have ended before the
        // context is freed.
        m_thread.join();
        SSL_CTX_free(m_context);
        X509_free(m_cert);
        EVP_PKEY_free(m_key);
    }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(m_port) + path;
    }
    bool Served() const { return m_served; }

private:
    void Serve() {
        for (;;) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            SSL* ssl = SSL_new(m_context);
            SSL_set_fd(ssl, fd);
            // Fails when the client breaks off the handshake over the certificate. The connection
            // is then just closed and the loop goes on.
            if (SSL_accept(ssl) == 1) {
                char buffer[4096];
                if (SSL_read(ssl, buffer, sizeof buffer) > 0) {
                    // Set only after a finished handshake and at least one byte of request data,
                    // so false means that no request was read.
                    m_served = true;
                    const std::string reply =
                        "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 40000\r\n\r\n" +
                        LoopbackServer::kFile;
                    SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
                }
                SSL_shutdown(ssl);
            }
            // SSL_set_fd does not hand over the socket, so it is closed separately after this.
            SSL_free(ssl);
            ::close(fd);
        }
    }

    EVP_PKEY* m_key = nullptr;
    X509* m_cert = nullptr;
    SSL_CTX* m_context = nullptr;
    int m_listener = -1;
    unsigned short m_port = 0;
    std::atomic<bool> m_served{false};
    std::thread m_thread;
};

// A missing file also reads as an empty string, so tests that expect no file look at the folder
// instead.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// GoogleTest builds a new fixture for each test, so the request list, the progress list and the
// run flag start fresh every time.
class CUrlFileDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("download-test-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        // The handler records the value of a progress message before it calls m_onProgress, so a
        // hook that stops the download still leaves that value in the list. No test pumps m_loop,
        // and the lists are read right after DownloadFile returns, so messages have to arrive
        // during the call.
        m_window = QEL::Win32::CreateWindowHandle(m_loop, [this](QEL::Win32::HWND, QEL::Win32::UINT message,
                                                                 QEL::Win32::WPARAM wParam,
                                                                 QEL::Win32::LPARAM lParam) {
            if (message == QEL::Util::WM_URL_DOWNLOAD_PROGRESS && wParam == 0)
                m_progress.push_back(lParam);
            if (m_onProgress)
                m_onProgress();
            return QEL::Win32::LRESULT{0};
        });
    }
    void TearDown() override {
        // The handler captures this, so the window goes before the fixture's members do.
        QEL::Win32::DestroyWindow(m_window);
        fs::remove_all(m_folder);
    }
    // Only the target itself may be left in the folder: no temporary files.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    LoopbackServer m_server;
    QEL::Win32::CQueueMessageLoop m_loop;
    QEL::Win32::HWND m_window = nullptr;
    std::vector<QEL::Win32::LPARAM> m_progress;
    std::function<void()> m_onProgress;
    // The download gets the address of this flag. 1 lets it run, and clearing it during a transfer
    // stops it.
    std::atomic<int> m_run{1};
    fs::path m_folder;
};

TEST_F(CUrlFileDownloadTest, DownloadsAFileInBlocksWithProgress) {
    CUrlFileDownload download(m_window, 0, 100, &m_run);
    const fs::path target = m_folder / "update.bin";
    ASSERT_EQ(download.DownloadFile(m_server.Url("/file"), target), 1);
    EXPECT_EQ(ReadFile(target), LoopbackServer::kFile);
    // The values match steps of 16384 bytes, rounded down: 16384 of 40000 is 40.96 percent, 32768
    // is 81.92, and the rest completes 100.
    EXPECT_EQ(m_progress, (std::vector<QEL::Win32::LPARAM>{40, 81, 100}));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"update.bin"});

    const std::string request = m_server.Requests().at(0);
    // rfind with position 0 can only match at the start, so this tests a prefix.
    EXPECT_EQ(request.rfind("GET /file HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(request.find("Cache-Control: no-cache"), std::string::npos);
}

// A download killed halfway left its partial file: the next download of the
// same file removes it; one whose writer still runs stays.
TEST_F(CUrlFileDownloadTest, RemovesWhatAKilledDownloadLeftAndKeepsARunningOnes) {
    const int folder = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string dead;
    std::string running;
    ::close(QEL::Win32::CPartialFile::Create(folder, "update.bin", 0600, dead));
    // This descriptor stays open during the download and stands for a writer still at work. The
    // one above is closed at once, like that of a killed process.
    const int held = QEL::Win32::CPartialFile::Create(folder, "update.bin", 0600, running);
    ::close(folder);
    ASSERT_GE(held, 0);
    CUrlFileDownload download(m_window, 0, 100, &m_run);
    ASSERT_EQ(download.DownloadFile(m_server.Url("/file"), m_folder / "update.bin"), 1);
    ::close(held);
    auto entries = FolderEntries();
    // Directory iteration has no fixed order, and the partial file's name is only known at run
    // time, so both lists are sorted.
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> expected{running, "update.bin"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(ReadFile(m_folder / "update.bin"), LoopbackServer::kFile);
}

TEST_F(CUrlFileDownloadTest, ProgressRangeIsScaledAndComputedWithoutOverflow) {
    CUrlFileDownload download(m_window, 0, 0, &m_run);
    // Replaces the range 0 to 0 given to the constructor.
    download.SetDownloadInfo(1000000, 4000000000u);
    ASSERT_EQ(download.DownloadFile(m_server.Url("/file"), m_folder / "a.bin"), 1);
    // 1e6 + 3.999e9 x received / 40000
    EXPECT_EQ(m_progress, (std::vector<QEL::Win32::LPARAM>{1638990400, 3276980800, 4000000000}));
}

TEST_F(CUrlFileDownloadTest, FailuresLeaveAnExistingTargetUntouched) {
    struct Case {
        const char* path;
        const char* why;
    };
    // Each answer is tried twice: first with a target that must keep its content, then with no
    // target, where none may appear.
    for (const Case& c : {Case{"/missing", "404"}, Case{"/short", "body shorter than its length"},
                          Case{"/redirect", "redirects are not followed"}}) {
        SCOPED_TRACE(c.why);
        const fs::path target = m_folder / "keep.bin";
        // The temporary stream closes at the end of this statement, so the content is in the file
        // before the download starts.
        std::ofstream(target, std::ios::binary) << "previous content";
        CUrlFileDownload download(m_window, 0, 100, &m_run);
        EXPECT_EQ(download.DownloadFile(m_server.Url(c.path), target), 0);
        EXPECT_EQ(ReadFile(target), "previous content");
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"keep.bin"});

        fs::remove(target);
        EXPECT_EQ(download.DownloadFile(m_server.Url(c.path), target), 0);
        EXPECT_FALSE(fs::exists(target)) << "no file is created";
        EXPECT_TRUE(FolderEntries().empty());
    }
}

TEST_F(CUrlFileDownloadTest, ClearingTheRunFlagStopsWithoutATargetFile) {
    // Clears the flag from within the first progress message, so the one recorded value shows that
    // the transfer ended there and not after the full three steps.
    m_onProgress = [this] { m_run = 0; };
    CUrlFileDownload download(m_window, 0, 100, &m_run);
    const fs::path target = m_folder / "stopped.bin";
    EXPECT_EQ(download.DownloadFile(m_server.Url("/file"), target), 0);
    EXPECT_EQ(m_progress.size(), 1u);
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(CUrlFileDownloadTest, RefusesOtherSchemesAndBadUrlsWithoutConnecting) {
    CUrlFileDownload download(m_window, 0, 100, &m_run);
    for (const std::string& url : {std::string("ftp://127.0.0.1/file"), std::string("file:///etc/passwd"),
                                   std::string("not a url"), std::string("")}) {
        EXPECT_EQ(download.DownloadFile(url, m_folder / "x.bin"), 0) << url;
    }
    // Made without a window, a range or a run flag. The URL is a good one that points at m_server,
    // so the empty request list below shows that this call did not connect.
    CUrlFileDownload withoutFlag;
    EXPECT_EQ(withoutFlag.DownloadFile(m_server.Url("/file"), m_folder / "x.bin"), 0);
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(CUrlFileDownloadTest, HttpsRefusesACertificateThatDoesNotVerify) {
    // Would serve the whole file to any client that completes the handshake, so skipping
    // verification would show as a result of 1 and a file in the folder.
    UntrustedTlsServer tls;
    CUrlFileDownload download(m_window, 0, 100, &m_run);
    EXPECT_EQ(download.DownloadFile(tls.Url("/file"), m_folder / "update.bin"), 0);
    EXPECT_FALSE(tls.Served()) << "no request goes to an unverified server";
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(CUrlFileDownloadTest, DownloadsIntoMemory) {
    CUrlFileDownload download(m_window, 0, 100, &m_run);
    unsigned length = 0;
    // A null buffer of size 0 only asks for the length: it is reported, and no progress is sent.
    EXPECT_EQ(download.DownloadFile(m_server.Url("/file"), nullptr, 0, length), 1);
    EXPECT_EQ(length, 40000u);
    EXPECT_TRUE(m_progress.empty());

    std::vector<char> buffer(40000);
    length = 0;
    ASSERT_EQ(download.DownloadFile(m_server.Url("/file"), buffer.data(), 40000, length), 1);
    EXPECT_EQ(length, 40000u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), LoopbackServer::kFile);
    EXPECT_EQ(m_progress, (std::vector<QEL::Win32::LPARAM>{40, 81, 100}));

    // One byte less than the announced length, so the call can fail before any data is copied.
    std::vector<char> small(39999, 'z');
    EXPECT_EQ(download.DownloadFile(m_server.Url("/file"), small.data(), 39999, length), 0);
    EXPECT_EQ(small[0], 'z') << "nothing is written into a buffer that is too small";

    // The /nolength body has 1000 bytes: too many for the limit of 500, few enough for 5000.
    std::vector<char> roomy(5000);
    EXPECT_EQ(download.DownloadFile(m_server.Url("/nolength"), roomy.data(), 500, length), 0)
        << "a body without length that outgrows the buffer";
    EXPECT_EQ(download.DownloadFile(m_server.Url("/nolength"), roomy.data(), 5000, length), 1);
    // length reports what the server announced and not the bytes received, so it is 0 here
    // although 1000 bytes arrived.
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(std::string(roomy.begin(), roomy.begin() + 1000), LoopbackServer::kFile.substr(0, 1000));
}

} // namespace
