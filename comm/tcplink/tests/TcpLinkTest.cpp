/*
 * Drives the TCP manager and its clients over real loopback sockets, with the test playing both
 * the device and the owner window. A typical test starts the manager on a port the system picks,
 * connects a peer, waits for the connected message and takes the client pointer from it. Data then
 * runs from the peer's socket to the worker thread and the client, and results come back as window
 * messages, echoed bytes or counters. Who may still use the client pointer matters throughout:
 * after a close message that names it, the owner must release it, while the manager's Exit
 * destroys clients that are still open.
 */
#include "comm/devproto/CIVY7Client.h"
#include "comm/tcplink/CTcpBridge.h"
#include "comm/tcplink/CTcpManager.h"
#include "comm/tcplink/TcpMessages.h"
#include "comm/tcplink/tests/TcpTestSupport.h"
#include "comm/tcplink/tests/TestOwner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace QEL::Comm;
using namespace QEL::Comm::Tcp;
using namespace QEL::Comm::Test;
using namespace std::chrono_literals;

namespace {

// Every wait below ends on its state; this only ends a test that hangs.
constexpr auto kLong = 60s;

// A socket listening on a free loopback port, its address in `address`; -1 on failure.
int ListenOnLoopback(sockaddr_in& address) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    address = Loopback(0);
    socklen_t length = sizeof(address);
    // Binding to port 0 lets the system choose a free port; getsockname then writes the chosen
    // port back into the address, so that callers can hand it to the manager.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener);
        return -1;
    }
    return listener;
}

// A device on the far side of the link.
struct Peer {
    Peer() = default;
    // Tried again until the manager's accept thread listens.
    explicit Peer(std::uint16_t port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = Loopback(port);
        for (const auto end = std::chrono::steady_clock::now() + kLong;
             std::chrono::steady_clock::now() < end;) {
            // A socket is not reused after a failed connect, as its state is then unspecified; it
            // is closed and a fresh one tried 5 ms later. If the time runs out, fd holds an
            // unconnected socket, so a valid fd does not prove a connection: the tests wait for
            // the connected message instead.
            if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0)
                return;
            close(fd);
            fd = socket(AF_INET, SOCK_STREAM, 0);
            std::this_thread::sleep_for(5ms);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    Peer& operator=(Peer&& other) noexcept {
        // Swapping hands the old descriptor to the source, whose destructor closes it. Assigning a
        // temporary to an empty peer leaves the temporary with -1, so the new connection stays
        // open.
        std::swap(fd, other.fd);
        return *this;
    }
    ~Peer() {
        // A test that closes the descriptor itself must set fd to -1, or this would close the same
        // number again, which may belong to another socket by then.
        if (fd >= 0)
            close(fd);
    }
    void Send(const std::string& text) const {
        // A failed assertion returns from this function only; the calling test is marked as failed
        // but goes on.
        ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    }
    // Bytes until `count` arrived, the link closed or the time is up.
    std::string Read(size_t count, std::chrono::milliseconds within) const {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + within;
        // Polling in slices of 10 ms keeps the deadline in force on a silent link. The count is a
        // minimum: one read takes up to 4096 bytes, so surplus bytes are returned as well and make
        // an exact comparison fail.
        while (out.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                char buffer[4096];
                const ssize_t n = read(fd, buffer, sizeof(buffer));
                if (n <= 0)
                    break;
                out.append(buffer, static_cast<size_t>(n));
            }
        }
        return out;
    }
    // True once the link reports end of file.
    bool SeesClose(std::chrono::milliseconds within) const {
        const auto end = std::chrono::steady_clock::now() + within;
        // Data that arrives before the close is read and dropped, so nothing can be read from the
        // peer afterwards. A read error, such as a reset, counts as a close too.
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                char buffer[4096];
                if (read(fd, buffer, sizeof(buffer)) <= 0)
                    return true;
            }
        }
        return false;
    }
    int fd = -1;
};

CTcpClient* ClientOf(const QEL::Win32::MSG& m) {
    // The integer must be turned back into exactly the pointer type that was posted. A cast
    // straight to a derived or family class would skip the pointer adjustment that several base
    // classes can require; dynamic_cast from here does it.
    return reinterpret_cast<CTcpClient*>(m.lParam);
}

// A protocol family that notes the blocks it is handed.
class CBlockFamily : public CICommClient {
public:
    void OnConnected() override {}
    void OnReceive(QEL::Util::CByteBuf& block) override {
        // Blocks arrive on the worker thread while the test thread reads the notes, so both sides
        // take the lock and the getters return copies. The bytes are copied out without moving the
        // block's reader index.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_blocks.push_back(block.ReadableBytes());
        m_bytes.append(reinterpret_cast<const char*>(block.GetBuffer() + block.GetReaderIndex()),
                       static_cast<size_t>(block.ReadableBytes()));
        // The callback runs with the lock held, so it must not call Blocks() or Bytes(): the mutex
        // is not recursive and the thread would block on itself.
        if (onBlock)
            onBlock();
    }
    void OnClosed() override {}
    std::vector<int> Blocks() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks;
    }
    std::string Bytes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bytes;
    }
    // Has no lock of its own, so it must be set before the client can receive, as in the factory
    // that creates it.
    std::function<void()> onBlock;

private:
    std::mutex m_mutex;
    std::vector<int> m_blocks;
    std::string m_bytes;
};

class CBlockTcpClient : public CTcpBridge<CBlockFamily> {
public:
    CBlockTcpClient(CWorkerThread* worker, int socket, const sockaddr* peer)
        : CTcpBridge(worker, socket, peer, 0) {}
};

// User data that makes its own deletion visible: the counter outlives the object, so a test can
// tell that the last reference was given up, and that it happened once.
class CCountedData : public QEL::Util::CReferenceCounted {
public:
    explicit CCountedData(std::atomic<int>& gone) : m_deleted(gone) {}

protected:
    void Deallocate() override {
        ++m_deleted;
        delete this;
    }

private:
    std::atomic<int>& m_deleted;
};

// A parameter that is not a TCP one, for Init to refuse by its type.
class COtherParameter : public CICommParameter {};

// SIGPIPE at its default action, which ends the program, while this lives;
// what was set before comes back after. Under a runner that ignores SIGPIPE
// a write raising it would pass unnoticed.
class CDefaultSigpipe {
public:
    CDefaultSigpipe() {
        // The action belongs to the whole process, not to a thread, so it also governs writes made
        // by the manager's worker.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPIPE, &action, &m_before);
    }
    ~CDefaultSigpipe() { sigaction(SIGPIPE, &m_before, nullptr); }
    CDefaultSigpipe(const CDefaultSigpipe&) = delete;
    CDefaultSigpipe& operator=(const CDefaultSigpipe&) = delete;

private:
    struct sigaction m_before {};
};

} // namespace

TEST(TcpCommParameter, DefaultsListenOnAllInterfacesAndPortsAreKeptInNetworkOrder) {
    CTcpCommParameter p;
    EXPECT_EQ(p.IsServer(), 1);
    EXPECT_EQ(p.GetAddress(), "0.0.0.0");
    EXPECT_EQ(p.GetPort(), 0);
    EXPECT_EQ(p.GetProtocol(), 0);
    EXPECT_EQ(p.GetTimeout(), 0);
    p.SetPort(CTcpCommParameter::kRecorderPort);
    EXPECT_EQ(p.GetPort(), 8081);
    // The raw field is compared with htons, while GetPort gives host order. 8081 is 0x1F91, so on
    // a little-endian machine the field reads as 0x911F.
    EXPECT_EQ(reinterpret_cast<const sockaddr_in*>(p.GetSockAddr())->sin_port, htons(8081));
    const sockaddr_in other = Loopback(8090);
    p.SetSockAddr(reinterpret_cast<const sockaddr*>(&other));
    EXPECT_EQ(p.GetPort(), 8090);
    EXPECT_EQ(p.GetAddress(), "127.0.0.1");
    // Text that does not parse returns 0 and must leave the earlier address in place, not a
    // half-written or empty one.
    EXPECT_EQ(p.SetAddress("not an address"), 0);
    EXPECT_EQ(p.GetAddress(), "127.0.0.1");
}

TEST(TcpManager, InitRefusesWhatItCannotServe) {
    CTcpManager manager;
    EXPECT_EQ(manager.Init(nullptr), 0);
    COtherParameter other;
    EXPECT_EQ(manager.Init(&other), 0);
    // ServerOn gives a listening parameter, which is the mode this protocol is refused in.
    CTcpCommParameter service = ServerOn(0, COMM_PROTOCOL_SERVICE, nullptr);
    EXPECT_EQ(manager.Init(&service), 0) << "the file service is client mode only";
    CTcpCommParameter echo = ServerOn(0, 7, nullptr);
    EXPECT_EQ(manager.Init(&echo), 1);
    EXPECT_EQ(manager.Init(&echo), 0) << "second Init";
    // The second Exit finds nothing to end and must not spoil the manager for the Init that
    // follows.
    manager.Exit();
    manager.Exit();
    EXPECT_EQ(manager.Init(&echo), 1) << "Init again after Exit";
}

// A peer told of the port as Init returns connects at its first try: no
// retry hides a listener that binds later. Several rounds, as a late bind
// loses only a race.
TEST(TcpManager, APortListensWhenInitReturns) {
    for (int round = 0; round < 20; ++round) {
        CTcpManager manager;
        CTcpCommParameter p = ServerOn(0, 7, nullptr);
        ASSERT_EQ(manager.Init(&p), 1) << manager.GetInitError();
        const std::uint16_t port = manager.GetListenPort();
        ASSERT_NE(port, 0);
        const int peer = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = Loopback(port);
        // The kernel completes the connection as soon as the socket listens, before anyone accepts
        // it. The check therefore depends on bind and listen being done, not on how quickly the
        // accept thread runs.
        EXPECT_EQ(connect(peer, reinterpret_cast<const sockaddr*>(&a), sizeof(a)), 0)
            << "round " << round << ": " << std::strerror(errno);
        close(peer);
        manager.Exit();
    }
}

TEST(TcpManager, AHeldPortFailsInitAtOnceNamingThePort) {
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    // The holder keeps the port for as long as it is open, so the manager's bind to the same
    // address has to fail.
    socklen_t length = sizeof(a);
    getsockname(holder, reinterpret_cast<sockaddr*>(&a), &length);
    const std::uint16_t port = ntohs(a.sin_port);

    CTestOwner owner;
    CTcpManager manager;
    CTcpCommParameter p = ServerOn(port, COMM_PROTOCOL_VY7, owner.Hwnd());
    EXPECT_EQ(manager.Init(&p), 0);
    const std::string error = manager.GetInitError();
    EXPECT_NE(error.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(EADDRINUSE)), std::string::npos) << error;
    EXPECT_EQ(manager.GetListenPort(), 0);
    // The owner hears it too, as before.
    ASSERT_EQ(owner.WaitFor(WM_TCP_BIND_FAIL, 1, kLong), 1);
    // The port in the message is in host order, so it compares directly with the value from ntohs.
    EXPECT_EQ(owner.Messages(WM_TCP_BIND_FAIL)[0].wParam, port);
    close(holder);
    // A failed Init leaves the manager usable: the same object takes the same parameter once the
    // port is free, and success clears the earlier error text.
    EXPECT_EQ(manager.Init(&p), 1) << "the port once free: " << manager.GetInitError();
    EXPECT_EQ(manager.GetInitError(), "");
    manager.Exit();
}

TEST(TcpManager, ClientModeGivesUpAfterThreeAttemptsAndReleasesItsUserData) {
    // A port bound and not listening refuses every connection, and nobody
    // else is given it while it is held.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    socklen_t length = sizeof(a);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&a), &length), 0);
    CTestOwner owner;
    CTcpManager manager;
    CTcpCommParameter p = ServerOn(ntohs(a.sin_port), 7, owner.Hwnd());
    p.SetServer(0);
    std::atomic<int> deleted{0};
    // The object is expected to be gone while p is still in scope, so the parameter must not be
    // what keeps it alive. The count is read right after the failure message, so the release has
    // to come before the message is posted.
    p.SetUserData(new CCountedData(deleted));
    // Taken before Init, so that no pause is missed. Three attempts with 2 s after each make 6 s;
    // the bound of 5500 ms leaves half a second of room, yet two pauses (4 s) would fail it.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(manager.Init(&p), 1);
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONN_FAIL, 1, kLong), 1);
    // A pause of 2 s after each attempt (a loaded machine only adds to it).
    EXPECT_GE(std::chrono::steady_clock::now() - start, 5500ms);
    EXPECT_EQ(deleted.load(), 1);
    EXPECT_EQ(owner.Count(WM_TCP_CONNECTED), 0);
    close(holder);
}

TEST(TcpManager, ClientModeConnectsToTheAddressSetLast) {
    sockaddr_in a{};
    const int listener = ListenOnLoopback(a);
    ASSERT_GE(listener, 0);

    CTestOwner owner;
    CTcpManager manager;
    CTcpCommParameter p = ServerOn(0, 7, owner.Hwnd());
    p.SetServer(0);
    // Replaces both the address and the port 0 that ServerOn put in, so the connection goes to the
    // listener above.
    p.SetSockAddr(reinterpret_cast<const sockaddr*>(&a));
    ASSERT_EQ(manager.Init(&p), 1);
    Peer device;
    device.fd = accept(listener, nullptr, nullptr);
    ASSERT_GE(device.fd, 0);
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONNECTED, 1, kLong), 1);
    device.Send("ping");
    // The echo shows that a connected client is served by the same protocol as an accepted one.
    EXPECT_EQ(device.Read(4, kLong), "ping");
    manager.Exit();
    close(listener);
}

// Request and reply over small chunks: neither side may hold a write back
// for the acknowledgement of the one before (Nagle's algorithm), whether the
// suite listened or connected.
TEST(TcpClient, BothModesSendWithoutWaitingForAcknowledgements) {
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server ? "listening" : "connecting");
        sockaddr_in a{};
        // Opened in both rounds, though just the connecting one uses it; this keeps the clean-up
        // at the end of the loop the same for both.
        const int listener = ListenOnLoopback(a);
        ASSERT_GE(listener, 0);
        CTestOwner owner;
        CTcpManager manager;
        CTcpCommParameter p = ServerOn(0, 7, owner.Hwnd());
        if (!server) {
            p.SetServer(0);
            p.SetSockAddr(reinterpret_cast<const sockaddr*>(&a));
        }
        ASSERT_EQ(manager.Init(&p), 1);
        const std::uint16_t port = manager.GetListenPort();
        // A Peer can be neither copied nor move-constructed. This compiles because both branches
        // are temporaries of the same type, which C++17 builds directly in the variable.
        Peer device = server ? Peer(port) : Peer();
        if (!server)
            device.fd = accept(listener, nullptr, nullptr);
        ASSERT_EQ(owner.WaitFor(WM_TCP_CONNECTED, 1, kLong), 1);
        CTcpClient* client = ClientOf(owner.Messages(WM_TCP_CONNECTED)[0]);
        const int fd = client->GetSocket();
        ASSERT_GE(fd, 0);
        // Starts at 0, so the check below passes only if the option is reported as set.
        int noDelay = 0;
        socklen_t size = sizeof(noDelay);
        ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
        EXPECT_NE(noDelay, 0);
        // The echo client answers each small request at once.
        for (int round = 0; round < 20; ++round) {
            // Each round waits for its five bytes before the next is sent, so a reply cannot merge
            // with a later one.
            device.Send("chunk");
            ASSERT_EQ(device.Read(5, kLong), "chunk") << round;
        }
        manager.Exit();
        close(listener);
    }
}

TEST(TcpClient, ThreeThousandBytesArriveInBlocksOfAtMost1024) {
    CTestOwner owner;
    CTcpManager manager;
    // The factory replaces the client that the protocol number would otherwise give, here the echo
    // client, with one that notes its blocks.
    manager.SetClientFactory([](CWorkerThread* worker, int socket, const sockaddr* peer,
                                QEL::Util::CReferenceCounted*) -> CTcpClient* {
        return new CBlockTcpClient(worker, socket, peer);
    });
    CTcpCommParameter p = ServerOn(0, 7, owner.Hwnd());
    ASSERT_EQ(manager.Init(&p), 1);
    const std::uint16_t port = manager.GetListenPort();
    Peer device(port);
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONNECTED, 1, kLong), 1);
    auto* client = dynamic_cast<CBlockTcpClient*>(ClientOf(owner.Messages(WM_TCP_CONNECTED)[0]));
    ASSERT_NE(client, nullptr);
    device.Send(std::string(3000, 'x'));
    // No window message announces received data, so the test watches the client's byte counter,
    // and the deadline ends the loop if bytes go missing.
    for (const auto end = std::chrono::steady_clock::now() + kLong;
         client->GetRecvBytes() < 3000 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(client->GetRecvBytes(), 3000u);
    // The 3000 bytes go out in one write, so the borders come from the reading side: 1024 + 1024 =
    // 2048, which leaves 952 for the last block.
    EXPECT_EQ(client->Blocks(), (std::vector<int>{1024, 1024, 952}));
    manager.Exit();
}

// A manager whose clients note their blocks, with one device connected.
struct BlockLink {
    BlockLink() {
        manager.SetClientFactory([](CWorkerThread* worker, int socket, const sockaddr* peer,
                                    QEL::Util::CReferenceCounted*) -> CTcpClient* {
            return new CBlockTcpClient(worker, socket, peer);
        });
        CTcpCommParameter p = ServerOn(0, 7, owner.Hwnd());
        // The ASSERT macros cannot be used in a constructor. A step that fails leaves the client
        // null instead, and each test checks that before it uses the link.
        if (manager.Init(&p) != 1)
            return;
        const std::uint16_t port = manager.GetListenPort();
        device = Peer(port);
        if (owner.WaitFor(WM_TCP_CONNECTED, 1, kLong) == 1)
            client = dynamic_cast<CBlockTcpClient*>(ClientOf(owner.Messages(WM_TCP_CONNECTED)[0]));
    }
    // Waits until the client was handed `count` bytes in all.
    void AwaitBytes(std::size_t count) const {
        // The count runs from the connection on, not from this call. When the time is up it simply
        // returns, and the caller's own checks then fail.
        for (const auto end = std::chrono::steady_clock::now() + kLong;
             client->GetRecvBytes() < count && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(10ms);
    }
    // Reading pauses for `paceMs` once `first` was read.
    void PauseAfter(const std::string& first, int paceMs) const {
        // The pace has to be set before the data is sent: reading the first bytes then begins the
        // pause, and whatever the device sends next waits in the socket.
        client->SetReadPace(paceMs);
        device.Send(first);
        AwaitBytes(first.size());
    }
    // Members are destroyed in reverse order: the device closes first, then the manager goes, and
    // the owner window it posts to goes last.
    CTestOwner owner;
    CTcpManager manager;
    Peer device;
    CBlockTcpClient* client = nullptr;
};

TEST(TcpClient, PacedReadsTakeManySegmentsAtOnceAndKeepEveryByteInOrder) {
    constexpr int kPaceMs = 50;
    BlockLink link;
    ASSERT_NE(link.client, nullptr);
    link.client->SetReadPace(kPaceMs);
    const int on = 1;
    // Without this the device's own kernel could merge the small segments while waiting for
    // acknowledgements, and fewer reads would prove nothing about the pace.
    setsockopt(link.device.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // 150 segments a few ms apart, as a recorder sends its frames.
    std::string sent;
    const auto begun = std::chrono::steady_clock::now();
    for (int i = 0; i < 150; ++i) {
        // Numbers from 1000 to 1149 make every segment five bytes long and different, 750 bytes in
        // all, so a lost, repeated or swapped segment shows in the comparison.
        const std::string segment = std::to_string(1000 + i) + ";";
        link.device.Send(segment);
        sent += segment;
        std::this_thread::sleep_for(2ms);
    }
    link.AwaitBytes(sent.size());
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun)
            .count();
    EXPECT_EQ(link.client->Bytes(), sent);
    // About one read a pace, whatever the load: a segment that lands just as
    // a read ends is read at once (more waiting), so at most two a pace.
    const auto reads = link.client->Blocks().size();
    // The 2 ms sleeps alone take 300 ms. For 320 ms the bound is 2 * (320 / 50 + 1) = 2 * 7 = 14
    // reads, far below the 150 that one read a segment would make.
    EXPECT_LE(reads, static_cast<std::size_t>(2 * (elapsedMs / kPaceMs + 1))) << elapsedMs << " ms";
    link.manager.Exit();
}

// While reading pauses, the peer's last bytes and its close still arrive, and
// the pause's timer goes with the connection.
TEST(TcpClient, APausedLinkStillReportsThePeersLastBytesAndClose) {
    BlockLink link;
    ASSERT_NE(link.client, nullptr);
    link.PauseAfter("first", 300);
    // Sent within the 300 ms pause, so these bytes and the close are both waiting when the client
    // next looks at the socket.
    link.device.Send("last");
    close(link.device.fd);
    // The peer's destructor must not close the descriptor a second time.
    link.device.fd = -1;
    ASSERT_EQ(link.owner.WaitFor(WM_TCP_CONN_CLOSE, 1, kLong), 1);
    // Read before the Release below, which ends the owner's use of the client. The bytes sent
    // during the pause must have been handed over before the close is reported.
    EXPECT_EQ(link.client->Bytes(), "firstlast");
    EXPECT_EQ(ClientOf(link.owner.Messages(WM_TCP_CONN_CLOSE)[0]), link.client);
    link.client->Release();
    link.manager.Exit();
}

TEST(TcpClient, ExitWhileReadingPausesEndsCleanly) {
    BlockLink link;
    ASSERT_NE(link.client, nullptr);
    // A pause of 5 s is still running when Exit is called, so the teardown meets a pending timer
    // and unread data.
    link.PauseAfter("x", 5000);
    link.device.Send("y"); // waits in the socket
    link.manager.Exit();
    EXPECT_EQ(link.owner.Count(WM_TCP_CONN_CLOSE), 0);
}

TEST(TcpClient, SilenceBeyondTheTimeoutIsReportedOnce) {
    CTestOwner owner;
    CTcpManager manager;
    CTcpCommParameter p = ServerOn(0, COMM_PROTOCOL_VY7, owner.Hwnd(), 300);
    ASSERT_EQ(manager.Init(&p), 1);
    const std::uint16_t port = manager.GetListenPort();
    // Taken before the connection: the time-out is armed after it.
    const auto connecting = std::chrono::steady_clock::now();
    // The peer stays connected but sends nothing: the time-out is about data received, and the
    // connect chain the client itself sends does not hold it off.
    Peer recorder(port); // answers nothing
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONNECTED, 1, kLong), 1);
    CTcpClient* client = ClientOf(owner.Messages(WM_TCP_CONNECTED)[0]);
    EXPECT_NE(dynamic_cast<QEL::Comm::VY7::CIVY7Client*>(client), nullptr);
    EXPECT_EQ(client->GetCommType(), COMM_TYPE_TCP);
    ASSERT_EQ(owner.WaitFor(WM_TCP_TIMEOUT, 1, kLong), 1);
    // Not early: a timer's rounding is the only room (a loaded machine only adds).
    EXPECT_GE(std::chrono::steady_clock::now() - connecting, 300ms - 20ms);
    // More than three further periods of 300 ms, so a timer that kept firing would be seen.
    owner.PumpFor(1000ms);
    ASSERT_EQ(owner.Count(WM_TCP_TIMEOUT), 1);
    EXPECT_EQ(ClientOf(owner.Messages(WM_TCP_TIMEOUT)[0]), client);
    EXPECT_EQ(client->IsConnected(), 1) << "a time-out does not close";
    EXPECT_GT(recorder.Read(1, kLong).size(), 0u) << "the connect chain went out";
    manager.Exit();
}

TEST(TcpClient, EchoProtocolSendsEveryBlockBackAndNeverTimesOut) {
    CTestOwner owner;
    CTcpManager manager;
    // A time-out of 100 ms is set although this protocol must ignore it; the 400 ms of pumping
    // below would give it about four chances to fire.
    CTcpCommParameter p = ServerOn(0, 7, owner.Hwnd(), 100);
    ASSERT_EQ(manager.Init(&p), 1);
    const std::uint16_t port = manager.GetListenPort();
    Peer first(port);
    Peer second(port);
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONNECTED, 2, kLong), 2);
    first.Send("hello");
    second.Send("world!");
    EXPECT_EQ(first.Read(5, kLong), "hello");
    EXPECT_EQ(second.Read(6, kLong), "world!");
    owner.PumpFor(400ms);
    EXPECT_EQ(owner.Count(WM_TCP_TIMEOUT), 0);
    // The two connected messages may come in either order, so the test does not know which client
    // serves which peer. It adds both counters instead: 5 bytes of "hello" and 6 of "world!" make
    // 11.
    CTcpClient* client = ClientOf(owner.Messages(WM_TCP_CONNECTED)[0]);
    EXPECT_GE(client->GetSendBytes() + ClientOf(owner.Messages(WM_TCP_CONNECTED)[1])->GetSendBytes(), 11u);
    manager.Exit();
}

TEST(TcpClient, CloseReportsTheClientOnceAndTheOwnerThenReleasesIt) {
    CTestOwner owner;
    CTcpManager manager;
    CTcpCommParameter p = ServerOn(0, 7, owner.Hwnd());
    ASSERT_EQ(manager.Init(&p), 1);
    const std::uint16_t port = manager.GetListenPort();
    Peer device(port);
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONNECTED, 1, kLong), 1);
    CTcpClient* client = ClientOf(owner.Messages(WM_TCP_CONNECTED)[0]);
    client->Close();
    // Repeated calls are allowed both before and after the close is reported; none may post a
    // second message.
    client->Close();
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONN_CLOSE, 1, kLong), 1);
    EXPECT_EQ(ClientOf(owner.Messages(WM_TCP_CONN_CLOSE)[0]), client);
    client->Close();
    owner.PumpFor(200ms);
    EXPECT_EQ(owner.Count(WM_TCP_CONN_CLOSE), 1);
    EXPECT_EQ(client->IsConnected(), 0);
    // The owner still holds the client, so it can be called after the close; a send is then
    // refused with 0.
    EXPECT_EQ(client->Send("x", 1), 0);
    EXPECT_TRUE(device.SeesClose(kLong));
    // From the close message on the client is the owner's. A result of 1 means this release
    // deleted it, so the pointer must not be used afterwards.
    EXPECT_EQ(client->Release(), 1);
    manager.Exit();
}

// The peer closing reports the client, which its owner hands back then or
// only after the manager's Exit (its close was still queued when the link
// closed): then it goes at once, reaching nothing of the stopped worker and
// posting nothing.
class TcpPeerClose : public ::testing::TestWithParam<bool> {};

TEST_P(TcpPeerClose, ReportsTheClientForItsOwnerToRelease) {
    const bool afterExit = GetParam();
    CTestOwner owner;
    CTcpManager manager;
    CTcpCommParameter p = ServerOn(0, COMM_PROTOCOL_VY7, owner.Hwnd(), 4000);
    ASSERT_EQ(manager.Init(&p), 1);
    const std::uint16_t port = manager.GetListenPort();
    auto device = std::make_unique<Peer>(port);
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONNECTED, 1, kLong), 1);
    // Destroying the peer closes its socket, so the close comes from the far side and not from a
    // call on the client.
    device.reset();
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONN_CLOSE, 1, kLong), 1);
    CTcpClient* client = ClientOf(owner.Messages(WM_TCP_CONN_CLOSE)[0]);
    EXPECT_EQ(client, ClientOf(owner.Messages(WM_TCP_CONNECTED)[0]));
    // In this case Exit runs while a closed client is still in the owner's hands, and must leave
    // it alone: the calls below still use it.
    if (afterExit)
        manager.Exit();
    EXPECT_EQ(client->IsConnected(), 0);
    EXPECT_EQ(client->Release(), 1) << "deleted by this release";
    manager.Exit();
    // Asking for a second message with no time to wait gives the number seen so far, which must
    // still be 1.
    EXPECT_EQ(owner.WaitFor(WM_TCP_CONN_CLOSE, 2, 0ms), 1) << "nothing more reported";
}

INSTANTIATE_TEST_SUITE_P(TcpClient, TcpPeerClose, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Test names may hold only letters, digits and underscores, so each
                             // value is spelled out as a word.
                             return std::string(info.param ? "ReleasedAfterTheManagersExit"
                                                           : "ReleasedWhileTheManagerRuns");
                         });

TEST(TcpClient, ReleasingAnOpenClientClosesItWithoutNamingIt) {
    CTestOwner owner;
    CTcpManager manager;
    CTcpCommParameter p = ServerOn(0, COMM_PROTOCOL_VY7, owner.Hwnd());
    ASSERT_EQ(manager.Init(&p), 1);
    const std::uint16_t port = manager.GetListenPort();
    Peer device(port);
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONNECTED, 1, kLong), 1);
    // This release deletes a client that is still connected, so the owner must not use the pointer
    // again.
    EXPECT_EQ(ClientOf(owner.Messages(WM_TCP_CONNECTED)[0])->Release(), 1);
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONN_CLOSE, 1, kLong), 1);
    // The object is already gone when the owner handles the message, so 0 stands in place of a
    // dangling pointer.
    EXPECT_EQ(owner.Messages(WM_TCP_CONN_CLOSE)[0].lParam, 0);
    EXPECT_TRUE(device.SeesClose(kLong));
    manager.Exit();
}

TEST(TcpManager, ExitDestroysTheClientsWithoutAMessage) {
    CTestOwner owner;
    CTcpManager manager;
    CTcpCommParameter p = ServerOn(0, COMM_PROTOCOL_VY7, owner.Hwnd(), 4000);
    ASSERT_EQ(manager.Init(&p), 1);
    const std::uint16_t port = manager.GetListenPort();
    Peer first(port);
    Peer second(port);
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONNECTED, 2, kLong), 2);
    // The clients named in the connected messages are destroyed here, without the owner releasing
    // them; those pointers are dead from now on.
    manager.Exit();
    EXPECT_TRUE(first.SeesClose(kLong));
    EXPECT_TRUE(second.SeesClose(kLong));
    // Gives a message posted late by the teardown time to arrive before the count is checked.
    owner.PumpFor(200ms);
    EXPECT_EQ(owner.Count(WM_TCP_CONN_CLOSE), 0);
    manager.Exit();
}

TEST(TcpManager, ExitFromTheWorkerThreadIsHandedToAnotherThread) {
    CTestOwner owner;
    auto manager = std::make_unique<CTcpManager>();
    std::atomic<bool> exited{false};
    CTcpManager* raw = manager.get();
    manager->SetClientFactory([&](CWorkerThread* worker, int socket, const sockaddr* peer,
                                  QEL::Util::CReferenceCounted*) -> CTcpClient* {
        auto* client = new CBlockTcpClient(worker, socket, peer);
        client->onBlock = [&, raw] {
            // Runs on the worker thread, which cannot wait for its own end. Exit therefore has to
            // return here while the teardown goes on elsewhere, or the device would not see the
            // link close.
            raw->Exit();
            exited = true;
        };
        return client;
    });
    CTcpCommParameter p = ServerOn(0, 7, owner.Hwnd());
    ASSERT_EQ(manager->Init(&p), 1);
    const std::uint16_t port = manager->GetListenPort();
    Peer device(port);
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONNECTED, 1, kLong), 1);
    device.Send("stop");
    EXPECT_TRUE(device.SeesClose(kLong));
    // Relies on the link closing only after the callback has returned, by which time the flag is
    // set.
    EXPECT_TRUE(exited.load());
    manager.reset(); // nothing left to tear down
}

// A write on a connection that can no longer send (the device reset it, or
// its sending half is shut) fails with EPIPE, and the kernel raises SIGPIPE
// in the writing thread: that must end the link, never the program.
TEST(TcpClient, AWriteOnAConnectionThatCannotSendClosesTheLinkAndSparesTheProgram) {
    // Outlives the link, whose worker is gone before the action comes back.
    const CDefaultSigpipe pipeDefault;
    CTestOwner owner;
    CTcpManager manager;
    CTcpCommParameter p = ServerOn(0, 7, owner.Hwnd());
    ASSERT_EQ(manager.Init(&p), 1) << manager.GetInitError();
    Peer device(manager.GetListenPort());
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONNECTED, 1, kLong), 1) << "the link connected";
    CTcpClient* client = ClientOf(owner.Messages(WM_TCP_CONNECTED)[0]);
    // Shutting the sending half of the client's own socket makes the next write fail for certain,
    // with no race against a reset from the far side. The device keeps its end open, so the close
    // awaited below cannot come from the peer.
    ASSERT_EQ(shutdown(client->GetSocket(), SHUT_WR), 0);
    // The result 1 means the data was accepted, not that it was sent: the failure shows later, as
    // the close message.
    EXPECT_EQ(client->Send("x", 1), 1);
    ASSERT_EQ(owner.WaitFor(WM_TCP_CONN_CLOSE, 1, kLong), 1) << "the failed write closed the link";
    EXPECT_EQ(ClientOf(owner.Messages(WM_TCP_CONN_CLOSE)[0]), client);
    EXPECT_EQ(client->Release(), 1);
    manager.Exit();
}
