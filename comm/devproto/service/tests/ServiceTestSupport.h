#pragma once
// Test doubles of a file-service link: a client whose Send keeps the frames it
// would write, an owner window on a hand-pumped loop that records every
// notice, a scratch folder pair (the server's and the PC's) and the test key
// pair of the ventilator tests.

#include "comm/devproto/service/CServiceClient.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "tools/src/file-service/CFileServiceSimulator.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace QEL::Comm::Service::Test {

using Bytes = std::vector<std::uint8_t>;

std::string ReadText(const std::string& path);
std::string TestKeyText(const char* name); // "test-private.pem", "test-public.pem"
Bytes Pattern(std::size_t size, unsigned seed);
void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
bool Exists(const std::string& path);

struct Notice {
    QEL::Win32::UINT message = 0;
    QEL::Win32::WPARAM wParam = 0;
    QEL::Win32::LPARAM lParam = 0;
    std::uint32_t dealt = 0; // the client's done length while the owner handled it
};

class CNoticeOwner {
public:
    CNoticeOwner();
    ~CNoticeOwner();
    CNoticeOwner(const CNoticeOwner&) = delete;
    CNoticeOwner& operator=(const CNoticeOwner&) = delete;

    QEL::Win32::HWND Hwnd() const { return m_hwnd; }
    // Pumps until a result or failure notice, or the link's time-out or close,
    // arrived.
    bool WaitForResult(std::chrono::milliseconds within);
    bool WaitFor(QEL::Win32::UINT message, std::chrono::milliseconds within);
    std::vector<Notice> Notices() const;
    // The last notice from the file-service range, 0 when none.
    Notice Last() const;
    int Count(QEL::Win32::UINT message) const;

private:
    QEL::Win32::CQueueMessageLoop m_loop;
    QEL::Win32::HWND m_hwnd = nullptr;
    std::vector<Notice> m_notices;
};

// Scratch folders and the process-wide key, removed and restored afterwards.
class CServiceFixture {
public:
    CServiceFixture();
    ~CServiceFixture();
    CServiceFixture(const CServiceFixture&) = delete;
    CServiceFixture& operator=(const CServiceFixture&) = delete;

    std::string ServerFolder() const { return m_root + "/server"; }
    std::string LocalPath(const char* name) const { return m_root + "/local/" + name; }
    std::string ServerFile(std::uint64_t caseId) const;
    QEL::Tools::FileServiceSim::SimConfig Config(QEL::Tools::FileServiceSim::FaultConfig faults = {}) const;
    // A task with one reference; the caller releases it.
    static CServiceTask* MakeTask(std::uint32_t kind, std::uint64_t caseId, const std::string& path,
                                  std::uint32_t totalLength);

private:
    std::string m_root;
};

class CServiceTestLink : public CServiceClient {
public:
    COMM_TYPE GetCommType() override { return COMM_TYPE_TCP; }
    int Connect(CICommParameter*) override { return 0; }
    int IsConnected() override { return 1; }
    int Send(const void* data, int length) override;
    void Close() override {}

    void Feed(const Bytes& bytes);
    Bytes TakeSent();

private:
    std::mutex m_mutex;
    Bytes m_sent;
};

// Starts the client's dialogue and passes bytes both ways until both are quiet.
void RunTransfer(CServiceTestLink& link, QEL::Tools::FileServiceSim::CFileServiceSimulator& sim);

} // namespace QEL::Comm::Service::Test
