// The transfer map of a handle with fake transfers that run a thread of
// their own: one transfer per case, stops by case and all together, and
// teardown exactly once, never on the transfer's own thread.

#include "cloudlink/internal/CTransferRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

namespace QEL::Cloud::Test {
namespace {

struct CCounters {
    std::atomic<int> started{0};
    std::atomic<int> stopped{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> stoppedOnOwnThread{0};
};

// Runs until stopped, or gives up its last reference from its own thread
// when the test lets it (a connect that fails), when asked to.
class CFakeTransfer : public CITransfer {
public:
    CFakeTransfer(CCounters& counters, std::function<void()> released, bool failConnect)
        : m_counters(counters), m_released(std::move(released)) {
        m_thread = std::thread([this, failConnect] {
            std::unique_lock<std::mutex> guard(m_mutex);
            if (failConnect) {
                // Gives up once the test lets it (after Add returned).
                m_wake.wait(guard, [this] { return m_go || m_stop; });
                if (!m_stop) {
                    guard.unlock();
                    m_released();
                    guard.lock();
                }
            }
            m_wake.wait(guard, [this] { return m_stop; });
        });
    }
    ~CFakeTransfer() override {
        EXPECT_FALSE(m_thread.joinable()) << "destroyed without Stop";
        ++m_counters.destroyed;
    }
    void Stop() override {
        if (std::this_thread::get_id() == m_thread.get_id()) {
            ++m_counters.stoppedOnOwnThread;
        }
        ++m_counters.stopped;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // The owner's release after it handled the result.
    void Release() { m_released(); }
    // Lets a failing connect give up.
    void Go() {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_go = true;
        }
        m_wake.notify_all();
    }

private:
    CCounters& m_counters;
    std::function<void()> m_released;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_go = false;
    std::thread m_thread;
};

class CFakeStarter : public CITransferStarter {
public:
    explicit CFakeStarter(CCounters& counters) : m_counters(counters) {}
    std::unique_ptr<CITransfer> Start(const CTransferRequest& request,
                                      std::function<void()> released) override {
        ++m_counters.started;
        m_last = request;
        if (refuse) {
            return nullptr;
        }
        if (releaseInStart) {
            released(); // gives up before Start returns
        }
        auto transfer = std::make_unique<CFakeTransfer>(m_counters, std::move(released), failConnect);
        lastTransfer = transfer.get();
        return transfer;
    }
    bool refuse = false;
    bool releaseInStart = false;
    bool failConnect = false;
    CFakeTransfer* lastTransfer = nullptr;
    CTransferRequest m_last;

private:
    CCounters& m_counters;
};

CTransferRequest Request(std::uint64_t caseId) {
    return CTransferRequest::Make(CTransferRequest::Upload, 9, caseId, L"SN", L"guid", 100, L"/tmp/a.7z",
                                  nullptr);
}

TEST(CTransferRegistryTest, OneTransferPerCaseAndStopsByCaseOrAll) {
    CCounters counters;
    auto starter = std::make_shared<CFakeStarter>(counters);
    CTransferRegistry registry(starter);
    const std::uint64_t bigCase = (std::uint64_t{1} << 32) + 5;
    EXPECT_EQ(registry.Add(Request(bigCase)), 1);
    EXPECT_EQ(registry.Add(Request(bigCase)), 0);
    EXPECT_EQ(registry.Add(Request(5)), 1); // the low 32 bits alone are another case
    EXPECT_EQ(counters.started, 2);
    EXPECT_EQ(registry.Count(), 2u);

    registry.Stop(77); // none: nothing happens
    EXPECT_EQ(counters.stopped, 0);
    registry.Stop(5);
    EXPECT_EQ(counters.stopped, 1);
    EXPECT_EQ(counters.destroyed, 1);
    EXPECT_EQ(registry.Count(), 1u);

    EXPECT_EQ(registry.Add(Request(6)), 1);
    registry.StopAll();
    EXPECT_EQ(registry.Count(), 0u);
    EXPECT_EQ(counters.stopped, 3);
    EXPECT_EQ(counters.destroyed, 3);
    EXPECT_EQ(counters.stoppedOnOwnThread, 0);

    starter->refuse = true;
    EXPECT_EQ(registry.Add(Request(8)), -1);
    EXPECT_EQ(registry.Count(), 0u);
}

TEST(CTransferRegistryTest, LastReleaseOnOwnThreadIsTornDownLaterOnce) {
    CCounters counters;
    auto starter = std::make_shared<CFakeStarter>(counters);
    CTransferRegistry registry(starter);
    starter->failConnect = true;
    ASSERT_EQ(registry.Add(Request(1)), 1);
    // The transfer's thread gives up its reference; the map drops it.
    starter->lastTransfer->Go();
    while (registry.Count() != 0) {
        std::this_thread::yield();
    }
    EXPECT_EQ(counters.stopped, 0);
    // The next call tears it down, on this thread.
    starter->failConnect = false;
    ASSERT_EQ(registry.Add(Request(1)), 1);
    EXPECT_EQ(counters.stopped, 1);
    EXPECT_EQ(counters.destroyed, 1);
    EXPECT_EQ(counters.started, 2);

    // The owner releases the running one; a second release does nothing.
    CFakeTransfer* running = starter->lastTransfer;
    running->Release();
    EXPECT_EQ(registry.Count(), 0u);
    running->Release();
    registry.StopAll();
    EXPECT_EQ(counters.stopped, 2);
    EXPECT_EQ(counters.destroyed, 2);
    EXPECT_EQ(counters.stoppedOnOwnThread, 0);
}

TEST(CTransferRegistryTest, BackgroundReaperTearsReleasedTransfersDownAtOnce) {
    CCounters counters;
    auto starter = std::make_shared<CFakeStarter>(counters);
    {
        CTransferRegistry registry(starter, true);
        starter->failConnect = true;
        ASSERT_EQ(registry.Add(Request(1)), 1);
        starter->lastTransfer->Go(); // released on its own thread
        starter->failConnect = false;
        ASSERT_EQ(registry.Add(Request(2)), 1);
        starter->lastTransfer->Release(); // released by the owner
        // No further call: the reaper stops both.
        while (counters.destroyed != 2) {
            std::this_thread::yield();
        }
        EXPECT_EQ(registry.Count(), 0u);
        ASSERT_EQ(registry.Add(Request(3)), 1);
    }
    EXPECT_EQ(counters.stopped, 3);
    EXPECT_EQ(counters.destroyed, 3);
    EXPECT_EQ(counters.stoppedOnOwnThread, 0);
}

TEST(CTransferRegistryTest, ReleaseDuringStartAndAfterTheRegistryIsGone) {
    CCounters counters;
    auto starter = std::make_shared<CFakeStarter>(counters);
    {
        CTransferRegistry registry(starter);
        starter->releaseInStart = true;
        EXPECT_EQ(registry.Add(Request(3)), 1);
        EXPECT_EQ(registry.Count(), 0u);
        EXPECT_EQ(counters.stopped, 1);
        starter->releaseInStart = false;
        ASSERT_EQ(registry.Add(Request(4)), 1);
    }
    // The registry stopped the running transfer as it went.
    EXPECT_EQ(counters.stopped, 2);
    EXPECT_EQ(counters.destroyed, 2);

    // A release callback that outlives its registry does nothing.
    std::function<void()> late;
    {
        class CKeeper : public CITransferStarter {
        public:
            explicit CKeeper(std::function<void()>& keep) : m_keep(keep) {}
            std::unique_ptr<CITransfer> Start(const CTransferRequest&,
                                              std::function<void()> released) override {
                m_keep = released;
                return std::make_unique<CIdle>();
            }

        private:
            struct CIdle : CITransfer {
                void Stop() override {}
            };
            std::function<void()>& m_keep;
        };
        CTransferRegistry registry(std::make_shared<CKeeper>(late));
        ASSERT_EQ(registry.Add(Request(9)), 1);
    }
    ASSERT_TRUE(late);
    late();
}

TEST(CTransferRegistryTest, RequestCutsTextsAsTheFileServiceTakesThem) {
    const std::wstring guid = L"0b7e4a52-9c1d-4f7e-8a21-3d5e6f708192-extra";
    std::wstring wideGuid = guid;
    wideGuid[0] = static_cast<wchar_t>(0x141); // low byte 'A'
    const CTransferRequest request =
        CTransferRequest::Make(CTransferRequest::Download, 11, 12, std::wstring(25, L'S').c_str(),
                               wideGuid.c_str(), 1000, (L"/" + std::wstring(300, L'p')).c_str(), nullptr);
    EXPECT_EQ(request.kind, CTransferRequest::Download);
    EXPECT_EQ(request.guid, "Ab7e4a52-9c1d-4f7e-8a21-3d5e6f708192");
    EXPECT_EQ(request.guid.size(), 36u);
    EXPECT_EQ(request.serial, std::string(19, 'S'));
    EXPECT_EQ(request.path.size(), 259u);
    EXPECT_EQ(request.doctorId, 11u);
    EXPECT_EQ(request.caseId, 12u);
    EXPECT_EQ(request.size, 1000u);
    const CTransferRequest empty =
        CTransferRequest::Make(CTransferRequest::Upload, 0, 0, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_TRUE(empty.guid.empty() && empty.serial.empty() && empty.path.empty());
}

} // namespace
} // namespace QEL::Cloud::Test
