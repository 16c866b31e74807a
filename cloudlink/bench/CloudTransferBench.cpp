// Upload and download of one archive through the cloud library against the
// local file-service simulator on loopback, beside two references over the
// same bytes in the same run:
//   plain: the file copied over a loopback TCP connection in chunks of the
//          same size (one send per chunk, the receiver writes the file);
//   3des:  the same bytes encrypted and decrypted with the service's cipher
//          in chunks of the same size, no network (the transfer must do both).
// Printed, not enforced: upload and download at least 50 % of the plain
// copy's throughput. CLOUDLINK_BENCH_MB sets the archive size (default 100);
// the files live under /tmp and are removed at exit.

#include "cloudlink/CloudLink.h"
#include "cloudlink/internal/CCloudHandle.h"
#include "cloudlink/tests/CThreadOwner.h"
#include "comm/devproto/service/tests/ServiceTestSupport.h"
#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/TcpMessages.h"
#include "foundation/utility/CTripleDES.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace QEL::Comm::Service;
using namespace QEL::Comm::Service::Test;
using namespace QEL::Tools::FileServiceSim;
using namespace QEL::Win32;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using QEL::Cloud::Test::CThreadOwner;

// The file service's largest chunk: what one request carries.
constexpr int kChunk = 32588;
constexpr auto kLimit = 600s;
const wchar_t kGuid[] = L"0f8fad5b-d9cb-469f-a165-70867728950e";

double Seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// The reference: the file sent over loopback TCP in chunks, written by the receiver.
void PlainCopy(const std::string& from, const std::string& to) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread receiver([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        std::vector<char> block(kChunk);
        ssize_t n = 0;
        while ((n = ::recv(fd, block.data(), block.size(), 0)) > 0)
            out.write(block.data(), n);
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        std::ifstream in(from, std::ios::binary);
        std::vector<char> block(kChunk);
        while (in.read(block.data(), kChunk) || in.gcount() > 0) {
            const auto size = static_cast<std::size_t>(in.gcount());
            for (std::size_t sent = 0; sent < size;) {
                const ssize_t w = ::send(fd, block.data() + sent, size - sent, MSG_NOSIGNAL);
                if (w <= 0)
                    break;
                sent += static_cast<std::size_t>(w);
            }
        }
    }
    ::close(fd);
    receiver.join();
    ::close(listener);
}

// The other reference: the service's cipher over the same bytes, both ways.
void CipherOnly(const std::string& from) {
    QEL::Crypto::CTripleDES cipher;
    char key[QEL::Crypto::CTripleDES::kKeyLength + 1] = {};
    QEL::Crypto::CTripleDES::GenerateKey(key);
    cipher.SetKey(key);
    std::ifstream in(from, std::ios::binary);
    std::vector<unsigned char> plain(kChunk);
    std::vector<unsigned char> sealed(kChunk + 16);
    std::vector<unsigned char> opened(kChunk + 16);
    while (in.read(reinterpret_cast<char*>(plain.data()), kChunk) || in.gcount() > 0) {
        const int n = cipher.Encrypt(plain.data(), static_cast<int>(in.gcount()), sealed.data());
        benchmark::DoNotOptimize(cipher.Decrypt(sealed.data(), n, opened.data()));
    }
}

// The wParam (1 is success) of the result after the `before` ones, or -1
// when none came in time.
int Outcome(CThreadOwner& owner, UINT message, int before) {
    if (!owner.WaitFor(message, before + 1, kLimit))
        return -1;
    int wParam = -1;
    for (const auto& notice : owner.Notices())
        if (notice.message == message)
            wParam = static_cast<int>(notice.wParam);
    return wParam;
}

void BM_CloudTransfer(benchmark::State& state) {
    const char* mbText = std::getenv("CLOUDLINK_BENCH_MB");
    const long mb = mbText != nullptr && std::atol(mbText) > 0 ? std::atol(mbText) : 100;
    const std::uint32_t size = static_cast<std::uint32_t>(mb) << 20;
    CServiceFixture fixture;
    const std::string archive = fixture.LocalPath("study.7z");
    WriteFile(archive, Pattern(size, 75));
    const std::uint64_t caseId = 7501;
    double up = 0, down = 0, plain = 0, des = 0;
    bool ok = true;
    for (auto _ : state) {
        std::remove(fixture.ServerFile(caseId).c_str());
        const std::string downloaded = fixture.LocalPath("back.7z");
        std::remove(downloaded.c_str());
        plain = Seconds([&] { PlainCopy(archive, fixture.LocalPath("plain.copy")); });
        des = Seconds([&] { CipherOnly(archive); });
        CThreadOwner owner;
        CFileServiceServer server(fixture.Config());
        std::thread serving([&] { server.Serve(); });
        void* handle = CreateCloudHandle();
        static_cast<QEL::Cloud::CCloudHandle*>(handle)->user.doctorId = 77;
        SetCloudFileServer(handle, L"127.0.0.1", server.GetPort());
        int result = 0;
        const int uploads = owner.Count(WM_SERVICE_UPLOAD_RESULT);
        const int downloads = owner.Count(WM_SERVICE_DOWNLOAD_RESULT);
        up = Seconds([&] {
            if (UploadFile(handle, caseId, L"PSG0001", kGuid, size, Wide(archive).c_str(), owner.Hwnd()) ==
                200)
                result = Outcome(owner, WM_SERVICE_UPLOAD_RESULT, uploads);
        });
        ok = ok && result == 1;
        down = Seconds([&] {
            result = 0;
            if (DownloadFile(handle, caseId, L"PSG0001", kGuid, size, Wide(downloaded).c_str(),
                             owner.Hwnd()) == 200)
                result = Outcome(owner, WM_SERVICE_DOWNLOAD_RESULT, downloads);
        });
        ok = ok && result == 1 && ReadFile(downloaded).size() == size;
        ReleaseCloudHandle(handle);
        server.Stop();
        serving.join();
    }
    if (!ok)
        state.SkipWithError("a transfer failed");
    const double mib = static_cast<double>(mb);
    state.counters["plain_MBps"] = mib / plain;
    state.counters["3des_MBps"] = mib / des;
    state.counters["upload_MBps"] = mib / up;
    state.counters["download_MBps"] = mib / down;
    state.counters["upload_vs_plain"] = plain / up;
    state.counters["download_vs_plain"] = plain / down;
    state.counters["upload_vs_3des"] = des / up;
    state.counters["download_vs_3des"] = des / down;
    std::printf(
        "%ld MB: plain TCP %.2f s, 3DES both ways %.2f s, upload %.2f s (%.1f %% of plain, %.2fx the "
        "3DES time), download %.2f s (%.1f %% of plain, %.2fx the 3DES time); target >= 50 %% of plain\n",
        mb, plain, des, up, 100.0 * plain / up, up / des, down, 100.0 * plain / down, down / des);
}

BENCHMARK(BM_CloudTransfer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
