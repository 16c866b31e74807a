/*
 * Runs a file-service client against a simulated server in one process: the client's Send fills a
 * byte buffer, RunTransfer hands that buffer to the simulator, and the reply goes back in through
 * OnReceive. Notices posted by the client reach an owner window whose loop moves only while a test
 * pumps it. The fixture supplies the folders, the simulator's configuration and the two halves of
 * the key pair. The public key it installs is process-wide, so two fixtures alive at once would
 * clear each other's key.
 */
#include "comm/devproto/service/tests/ServiceTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace QEL::Comm::Service::Test {

using namespace QEL::Win32;

// A path that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TestKeyText(const char* name) {
    return ReadText(std::string(SUITE_SOURCE_DIR) + "/comm/devproto/vtlt/tests/keys/" + name);
}

Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes out(size);
    // Unsigned arithmetic wraps, so a seed gives the same bytes on every run. Seed 0 starts x at
    // 1, the first step makes it 0x41C67EA6, and bits 16 to 23 give the byte 0xC6. The low bits
    // are passed over because they repeat quickly in a generator of this kind.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

CNoticeOwner::CNoticeOwner() {
    m_hwnd = CreateWindowHandle(m_loop, [this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        Notice notice{m, w, l, 0};
        // In this range lParam carries the client's address, so the client must still be alive
        // when the notice is dispatched. Its length is read here because it may have moved on by
        // the time a test looks.
        if (m >= WM_SERVICE_FILE_ERROR && m <= WM_SERVICE_DOWNLOAD_RESULT && l != 0)
            notice.dealt = reinterpret_cast<CServiceClient*>(l)->GetDealtLength();
        m_notices.push_back(notice);
        return 0;
    });
}

CNoticeOwner::~CNoticeOwner() {
    // Notices still queued are handled here and may reach into their client, so a client has to
    // outlive its owner window.
    m_loop.PumpAll();
    DestroyWindow(m_hwnd);
}

namespace {
constexpr UINT kLinkTimeout = 6888; // the TCP transport's read time-out
constexpr UINT kLinkClosed = 6889;  // and its close notice
// Progress notices lie inside the numeric range but do not end a transfer, so they are cut out.
bool IsResult(UINT m) {
    return m >= WM_SERVICE_FILE_ERROR && m <= WM_SERVICE_DOWNLOAD_RESULT && m != WM_SERVICE_UPLOAD_PROGRESS &&
           m != WM_SERVICE_DOWNLOAD_PROGRESS;
}
} // namespace

bool CNoticeOwner::WaitForResult(std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    for (;;) {
        // The whole record is scanned each round, so a result that arrived before the call returns
        // true without pumping.
        for (const Notice& n : m_notices) {
            if (IsResult(n.message) || n.message == kLinkTimeout || n.message == kLinkClosed)
                return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        m_loop.PumpFor(std::chrono::milliseconds(5));
    }
}

bool CNoticeOwner::WaitFor(UINT message, std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (Count(message) == 0) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        m_loop.PumpFor(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<Notice> CNoticeOwner::Notices() const {
    return m_notices;
}

Notice CNoticeOwner::Last() const {
    // Progress notices qualify here, although they do not end WaitForResult.
    for (auto it = m_notices.rbegin(); it != m_notices.rend(); ++it) {
        if (it->message >= WM_SERVICE_FILE_ERROR && it->message <= WM_SERVICE_DOWNLOAD_RESULT)
            return *it;
    }
    return {};
}

int CNoticeOwner::Count(UINT message) const {
    int n = 0;
    for (const Notice& notice : m_notices)
        n += notice.message == message ? 1 : 0;
    return n;
}

CServiceFixture::CServiceFixture() {
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/service-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    m_root = made != nullptr ? made : "/tmp";
    std::filesystem::create_directories(ServerFolder());
    std::filesystem::create_directories(m_root + "/local");
    CServiceClient::SetServerPublicKey(TestKeyText("test-public.pem"));
}

CServiceFixture::~CServiceFixture() {
    CServiceClient::SetServerPublicKey({});
    // With an error code, a failed removal is reported quietly; an exception leaving a destructor
    // would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

std::string CServiceFixture::ServerFile(std::uint64_t caseId) const {
    return QEL::Tools::FileServiceSim::CFileServiceSimulator::PathFor(ServerFolder(), caseId);
}

QEL::Tools::FileServiceSim::SimConfig
CServiceFixture::Config(QEL::Tools::FileServiceSim::FaultConfig faults) const {
    QEL::Tools::FileServiceSim::SimConfig config;
    config.folder = ServerFolder();
    config.privateKeyPem = TestKeyText("test-private.pem");
    config.faults = faults;
    return config;
}

CServiceTask* CServiceFixture::MakeTask(std::uint32_t kind, std::uint64_t caseId, const std::string& path,
                                        std::uint32_t totalLength) {
    auto* task = new CServiceTask();
    task->SetKind(kind);
    task->SetCaseId(caseId);
    task->SetDoctorId(77);
    task->SetTotalLength(totalLength);
    task->SetSerial(L"PSG0001");
    task->SetGuid("0f8fad5b-d9cb-469f-a165-70867728950e");
    // Each byte becomes one wide character, which is right for plain ASCII paths only.
    const std::wstring wide(path.begin(), path.end());
    task->SetLocalPath(wide.c_str());
    return task;
}

int CServiceTestLink::Send(const void* data, int length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::lock_guard<std::mutex> guard(m_mutex);
    // Consecutive sends run together without borders, so the receiver has to find the frames
    // itself.
    m_sent.insert(m_sent.end(), bytes, bytes + length);
    return 1;
}

void CServiceTestLink::Feed(const Bytes& bytes) {
    QEL::Util::CByteBuf view(const_cast<std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    view.SetIndex(0, static_cast<int>(bytes.size()));
    OnReceive(view);
}

Bytes CServiceTestLink::TakeSent() {
    std::lock_guard<std::mutex> guard(m_mutex);
    Bytes out;
    // The swap leaves m_sent empty, so the next call returns newer bytes only.
    out.swap(m_sent);
    return out;
}

void RunTransfer(CServiceTestLink& link, QEL::Tools::FileServiceSim::CFileServiceSimulator& sim) {
    link.OnConnected();
    // The limit stops a dialogue that never goes quiet. Reaching it reports nothing, so the test
    // has to check the outcome itself.
    for (int round = 0; round < 10000; ++round) {
        const Bytes sent = link.TakeSent();
        // The client must answer within Feed: one that would send later from another thread counts
        // as finished here.
        if (sent.empty() || sim.WantsClose())
            return;
        Bytes reply;
        sim.Receive(sent.data(), sent.size(), reply);
        if (!reply.empty())
            link.Feed(reply);
    }
}

} // namespace QEL::Comm::Service::Test
