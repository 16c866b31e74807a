/*
 * Plays the server side of a file transfer protocol for tests, with faults that can be switched
 * on. Receive passes incoming bytes through the codec, Handle records each message and picks the
 * answer, and Reply appends the encoded frames to the caller's buffer. File commands need the
 * session key from command 2; uploads (602) and downloads (604) also need an earlier 600, which
 * names the case they act on. CFileServiceServer offers this on a loopback TCP port, one
 * connection at a time, each with a new simulator. Its counters and request list are shared under
 * a mutex, and a byte in a pipe ends the serving.
 */
#include "tools/src/file-service/CFileServiceSimulator.h"

#include "comm/devproto/vtlt/CIVtltChallenge.h"

#include <openssl/evp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace QEL::Tools::FileServiceSim {

namespace {

// The most file bytes that one download reply carries; a larger request is cut to this, not
// refused.
constexpr int kMaxChunk = 32588;

// File messages carry their numbers low byte first, the challenge carries them high byte first,
// hence the two sets of helpers. Callers check that four bytes are there.
std::uint32_t LE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t BE32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// 0x01020304 goes out as 04 03 02 01.
void PutLE32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutBE32(Bytes& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Gives -1 for a file that cannot be opened, which keeps it apart from an empty one with size 0.
long SizeOf(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return -1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

} // namespace

CFileServiceSimulator::CFileServiceSimulator(SimConfig config)
    : m_config(std::move(config)), m_codec(m_config.privateKeyPem) {
    // A test may supply its own challenge; otherwise each simulator makes one.
    if (!m_config.challenge)
        m_config.challenge = std::make_shared<QEL::Comm::Vtlt::CVtltChallenge>();
}

CFileServiceSimulator::~CFileServiceSimulator() = default;

// Uploads and downloads share this name: case 42 is "42.dat" in the folder.
std::string CFileServiceSimulator::PathFor(const std::string& folder, std::uint64_t caseId) {
    return folder + "/" + std::to_string(caseId) + ".dat";
}

// Hashes the file in blocks of 1 MiB, so a large recording is never held in memory whole. An empty
// result means that OpenSSL failed.
std::string CFileServiceSimulator::Sha1Hex(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    bool ok = context != nullptr && EVP_DigestInit_ex(context, EVP_sha1(), nullptr) == 1;
    std::vector<char> block(1 << 20);
    while (ok && in) {
        // The last block is usually short. The read then fails, but gcount still tells how many
        // bytes arrived, so the tail is hashed before the loop ends.
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (in.gcount() > 0)
            ok = EVP_DigestUpdate(context, block.data(), static_cast<std::size_t>(in.gcount())) == 1;
    }
    ok = ok && EVP_DigestFinal_ex(context, digest, &size) == 1;
    EVP_MD_CTX_free(context);
    if (!ok)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

// Leaves out the handshake, so a test can count file requests alone.
int CFileServiceSimulator::GetFileRequestCount() const {
    return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(), [](const SeenRequest& r) {
        return r.command >= 600 && r.command <= 605;
    }));
}

void CFileServiceSimulator::Log(const std::string& line) {
    if (log)
        log(line);
}

// One call may yield no message or several. Once a message has set m_close, the rest of the batch
// is neither recorded nor answered.
void CFileServiceSimulator::Receive(const std::uint8_t* data, std::size_t length, Bytes& out) {
    std::vector<SimMessage> messages;
    m_codec.Feed(data, length, messages);
    for (const SimMessage& message : messages) {
        if (m_close)
            break;
        Handle(message, out);
    }
}

void CFileServiceSimulator::Reply(const SimMessage& request, int codec, std::uint16_t param1,
                                  std::uint16_t param2, const Bytes& content, Bytes& out) {
    SimMessage reply;
    reply.codec = codec;
    // An answer has the number of its request plus one and repeats its id, so the client can pair
    // them.
    reply.command = static_cast<std::uint16_t>(request.command + 1);
    // The first parameter goes into the upper 16 bits: 1 and 0 give 0x00010000.
    reply.param = (static_cast<std::uint32_t>(param1) << 16) | param2;
    reply.id = request.id;
    reply.content = content;
    for (const Bytes& frame : m_codec.Encode(reply))
        out.insert(out.end(), frame.begin(), frame.end());
}

void CFileServiceSimulator::Handle(const SimMessage& message, Bytes& out) {
    // The request is recorded before any check, so tests also see those that are refused or left
    // without an answer.
    SeenRequest seen;
    seen.command = message.command;
    seen.codec = message.codec;
    seen.param1 = message.Param1();
    seen.param2 = message.Param2();
    // The size checks matter because short content is still recorded; its offset and lengths then
    // keep their defaults.
    if ((message.command == 602 || message.command == 604) && message.content.size() >= 4)
        seen.offset = LE32(message.content.data());
    if (message.command == 602 && message.content.size() >= 4)
        seen.dataLength = static_cast<std::uint32_t>(message.content.size() - 4);
    if (message.command == 604 && message.content.size() >= 8)
        seen.wanted = LE32(message.content.data() + 4);
    m_requests.push_back(seen);
    Log("request " + std::to_string(message.command) + " codec " + std::to_string(message.codec) + " param " +
        std::to_string(seen.param1) + "/" + std::to_string(seen.param2) + " content " +
        std::to_string(message.content.size()));

    // A stall lasts: from then on even handshake messages are recorded but get no answer.
    if (m_stalled)
        return;
    switch (message.command) {
        case 0: {
            if (message.codec != 1 || message.content.size() != 8)
                return;
            // The eight bytes are two numbers, and the answer is two numbers of the same form.
            auto answer =
                m_config.challenge->Answer(BE32(message.content.data()), BE32(message.content.data() + 4));
            // One off in the first number is enough to make the client's check of the server fail.
            if (m_config.faults.failVerifyServer)
                answer.first += 1;
            Bytes content;
            PutBE32(content, answer.first);
            PutBE32(content, answer.second);
            Reply(message, 1, 1, 0, content, out);
            return;
        }
        case 2: {
            if (message.codec != 1 || message.content.size() != 24)
                return;
            // The key is set before the reply because the reply already goes out under codec 2,
            // which uses it.
            m_codec.SetSessionKey(std::string(message.content.begin(), message.content.end()));
            Reply(message, 2, m_config.faults.refuseKey ? 0 : 1, 0, {}, out);
            return;
        }
        case 600:
        case 602:
        case 604:
            break;
        default:
            return;
    }
    // File requests are taken only under the session key.
    if (message.codec != 2 || !m_codec.HasSessionKey()) {
        Log("file request refused: no session key");
        return;
    }
    const FaultConfig& faults = m_config.faults;
    // The limit is the number of file requests still answered: with 2 the third one stalls, with 0
    // the first, and a negative value turns it off. A stall is tested before a drop, so it wins
    // when both are due.
    if (faults.stallAfter >= 0 && m_answered >= faults.stallAfter) {
        m_stalled = true;
        Log("stalling");
        return;
    }
    if (faults.dropAfter >= 0 && m_answered >= faults.dropAfter) {
        m_close = true;
        Log("dropping the connection");
        return;
    }
    // Counted before the handler runs, so a request that the handler refuses counts as answered
    // too.
    ++m_answered;
    if (message.command == 600)
        OnVerifyFile(message, out);
    else if (message.command == 602)
        OnUpload(message, out);
    else
        OnDownload(message, out);
}

// Names the case for the requests that follow. With a first parameter of 0 it tells how many bytes
// are already held, so that an upload can resume; otherwise it gives size and SHA-1 for a
// download.
void CFileServiceSimulator::OnVerifyFile(const SimMessage& message, Bytes& out) {
    const Bytes& c = message.content;
    if (c.size() < 18) {
        Reply(message, 2, 0, 0, {}, out);
        return;
    }
    std::uint64_t caseId = 0;
    // The case id lies in bytes 8 to 15, low byte first. The check for 18 bytes above keeps this
    // within the content.
    for (int i = 0; i < 8; ++i)
        caseId |= static_cast<std::uint64_t>(c[8 + i]) << (8 * i);
    m_caseId = caseId;
    m_described = true;
    const std::string path = PathFor(m_config.folder, caseId);
    if (m_config.faults.refuseVerifyFile) {
        Reply(message, 2, 0, 0, {}, out);
        return;
    }
    Bytes content;
    if (message.Param1() == 0) {
        // A file that does not exist yet counts as 0 bytes held, so the upload starts at the
        // beginning.
        const long held = SizeOf(path);
        PutLE32(content, static_cast<std::uint32_t>(held < 0 ? 0 : held));
        Reply(message, 2, 1, 0, content, out);
        return;
    }
    const long size = SizeOf(path);
    if (size < 0) {
        Reply(message, 2, 0, 0, {}, out);
        return;
    }
    PutLE32(content, static_cast<std::uint32_t>(size));
    std::string sha1 = Sha1Hex(path);
    // Changes the first digit to another valid one, so the digest keeps its form and only the
    // comparison fails.
    if (m_config.faults.wrongDigest)
        sha1[0] = sha1[0] == '0' ? '1' : '0';
    content.insert(content.end(), sha1.begin(), sha1.end());
    // The fault shortens the content by a byte; the size number at its start stays right.
    if (m_config.faults.wrongSize)
        content.pop_back();
    Reply(message, 2, 1, 0, content, out);
}

// The file on disk is the only record of progress. A chunk is taken only when it starts exactly
// where the file ends, and every reply carries a byte count from which the client can go on.
void CFileServiceSimulator::OnUpload(const SimMessage& message, Bytes& out) {
    const Bytes& c = message.content;
    const std::string path = PathFor(m_config.folder, m_caseId);
    const long held = std::max(0L, SizeOf(path));
    Bytes content;
    if (!m_described || c.size() < 4) {
        PutLE32(content, static_cast<std::uint32_t>(held));
        Reply(message, 2, 0, 0, content, out);
        return;
    }
    // The status is given once per simulator, so a retry on the same connection gets through.
    // Uploads and downloads share this one refusal.
    if (m_config.faults.refuseStatus != 0 && !m_refused) {
        m_refused = true;
        PutLE32(content, static_cast<std::uint32_t>(held));
        Reply(message, 2, static_cast<std::uint16_t>(m_config.faults.refuseStatus), 0, content, out);
        return;
    }
    const std::uint32_t offset = LE32(c.data());
    // With 600 bytes held, a chunk at offset 1000 is answered with status 3 and the number 600,
    // and nothing is written.
    if (offset != static_cast<std::uint32_t>(held)) {
        PutLE32(content, static_cast<std::uint32_t>(held));
        Reply(message, 2, 3, 0, content, out);
        return;
    }
    {
        // Appending keeps what is held. The block closes the file before the reply, so the next
        // request finds the new size on disk.
        std::ofstream file(path, std::ios::binary | std::ios::app);
        file.write(reinterpret_cast<const char*>(c.data() + 4), static_cast<std::streamsize>(c.size() - 4));
    }
    // The count leaves out the four offset bytes: 600 held and a content of 104 bytes give 700.
    PutLE32(content, static_cast<std::uint32_t>(held + static_cast<long>(c.size() - 4)));
    if (m_config.faults.wrongSize)
        content.pop_back();
    Reply(message, 2, 1, 0, content, out);
}

// Each request names its own offset and length, so a client can resume or repeat a chunk; no read
// position is kept between requests.
void CFileServiceSimulator::OnDownload(const SimMessage& message, Bytes& out) {
    const Bytes& c = message.content;
    const std::string path = PathFor(m_config.folder, m_caseId);
    if (!m_described || c.size() < 8) {
        Reply(message, 2, 0, 0, {}, out);
        return;
    }
    if (m_config.faults.refuseStatus != 0 && !m_refused) {
        m_refused = true;
        Reply(message, 2, static_cast<std::uint16_t>(m_config.faults.refuseStatus), 0, {}, out);
        return;
    }
    // Only the requested chunk is read: a request costs its own bytes, not the file's.
    const long size = SizeOf(path);
    const std::uint32_t offset = LE32(c.data());
    const std::uint32_t wanted = std::min<std::uint32_t>(LE32(c.data() + 4), kMaxChunk);
    // An offset equal to the size is allowed and gives an empty chunk marked as last; only one
    // beyond the end is refused.
    if (size < 0 || offset > static_cast<std::uint64_t>(size)) {
        Reply(message, 2, 0, 0, {}, out);
        return;
    }
    // For a file of 70000 bytes and an offset of 65176, a full request is cut to the remaining
    // 4824 bytes, and the chunk is marked as last.
    const auto n = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(size) - offset));
    const bool last = static_cast<std::uint64_t>(offset) + n >= static_cast<std::uint64_t>(size);
    Bytes content;
    PutLE32(content, m_config.faults.wrongOffset ? 0 : offset);
    std::uint32_t send = n;
    // The chunk loses a byte but is still marked as last, so the client can notice only by
    // counting.
    if (last && m_config.faults.shortLast && send > 0)
        --send;
    // Growing the content keeps the four offset bytes already in it; the file data is read in
    // behind them.
    content.resize(4 + send);
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    if (send > 0 && !in.read(reinterpret_cast<char*>(content.data() + 4), send)) {
        Reply(message, 2, 0, 0, {}, out);
        return;
    }
    // The second parameter is 1 on the chunk that reaches the end of the file.
    Reply(message, 2, 1, last ? 1 : 0, content, out);
}

// ---- over TCP ------------------------------------------------------------------------

CFileServiceServer::CFileServiceServer(SimConfig config, std::uint16_t port) : m_config(std::move(config)) {
    // The pipe lets Stop wake a poll that waits without a time limit.
    if (::pipe(m_wake) != 0)
        return;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Listens on the loopback address only, so other machines cannot connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof(address);
    // Port 0 lets the system choose a free port; getsockname then tells which one it is.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return;
    }
    m_port = ntohs(address.sin_port);
    // Set only when every step has worked. Until then it is negative, and Serve returns at once.
    m_listener = fd;
}

// Serve must have returned before this runs, as it waits on the descriptors that are closed here.
CFileServiceServer::~CFileServiceServer() {
    if (m_listener >= 0)
        ::close(m_listener);
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

int CFileServiceServer::GetConnectionCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

// Returns a copy made under the lock, so a test can look through it while the server goes on.
std::vector<SeenRequest> CFileServiceServer::GetRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Takes no lock of its own: GetRequests does, and a std::mutex must not be locked twice by one
// thread.
int CFileServiceServer::GetFileRequestCount() const {
    const auto requests = GetRequests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [](const SeenRequest& r) {
        return r.command >= 600 && r.command <= 605;
    }));
}

// The byte is never read back, so the pipe stays readable. It ends the current connection, then
// the accept loop, and makes any later Serve return at its first poll.
void CFileServiceServer::Stop() {
    if (m_wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto n = ::write(m_wake[1], &byte, 1);
    }
}

void CFileServiceServer::Serve(int maxConnections) {
    if (m_listener < 0)
        return;
    // A negative limit serves until Stop. A failed accept also uses up one of the allowed
    // connections.
    for (int served = 0; maxConnections < 0 || served < maxConnections; ++served) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0)
            return;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Replies leave at once: the client waits for each before its next request.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        {
            // The lock covers the counter only. Held during Play, it would block that method's own
            // locking.
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_connections;
        }
        Play(fd);
        ::close(fd);
    }
}

// A new simulator for each connection means that session key, named case and fault counters start
// again, while the configured faults stay the same.
void CFileServiceServer::Play(int socket) {
    CFileServiceSimulator sim(m_config);
    sim.log = log;
    // How many of this simulator's requests are already in m_requests, so that each round adds
    // only the new ones behind those of earlier connections.
    std::size_t recorded = 0;
    std::uint8_t buffer[8192];
    bool stopped = false;
    while (!stopped) {
        pollfd fds[2] = {{socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) {
            stopped = true;
            break;
        }
        const ssize_t n = ::recv(socket, buffer, sizeof(buffer), 0);
        // Zero means that the client has closed the connection, a negative value an error; both
        // end this connection only.
        if (n <= 0)
            break;
        Bytes out;
        sim.Receive(buffer, static_cast<std::size_t>(n), out);
        {
            // The requests are published before the replies are sent, so a client that has its
            // answer finds the request in GetRequests.
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto& seen = sim.GetRequests();
            m_requests.insert(m_requests.end(), seen.begin() + static_cast<std::ptrdiff_t>(recorded),
                              seen.end());
            recorded = seen.size();
        }
        std::size_t sent = 0;
        while (sent < out.size()) {
            // A send may take only a part, hence the loop. MSG_NOSIGNAL turns a closed peer into
            // an error return, where SIGPIPE would end the process.
            const ssize_t w = ::send(socket, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (w <= 0)
                break;
            sent += static_cast<std::size_t>(w);
        }
        // Tested after sending, so answers to messages ahead of the dropped one still go out.
        if (sim.WantsClose())
            break;
    }
}

} // namespace QEL::Tools::FileServiceSim
