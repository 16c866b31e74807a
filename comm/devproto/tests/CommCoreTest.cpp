/*
 * Tests the client's timer and the shared record pool, both of which are used from several
 * threads. CCountingClient stubs out the transport and counts its ticks in an atomic, which the
 * tests poll through WaitFor because ticks do not run on the test's thread. The pool is one
 * instance per process, so records made in one test are still there in the next.
 */
#include "comm/devproto/CBaseClient.h"
#include "comm/devproto/CCommBuffer.h"
#include "comm/devproto/CVY7OtherData1Hz.h"
#include "comm/devproto/tests/TestLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace QEL::Comm;
using namespace std::chrono_literals;

namespace {

class CCountingClient : public CBaseClient {
public:
    // The timer has to stop while this class is still whole. Left to the base destructor, a late
    // tick could find ticks and the OnTimer override already gone.
    ~CCountingClient() override { KillTimer(); }
    COMM_TYPE GetCommType() override { return COMM_TYPE_SERIAL; }
    int Connect(CICommParameter*) override { return 0; }
    int IsConnected() override { return 1; }
    void OnConnected() override {}
    void OnReceive(QEL::Util::CByteBuf&) override {}
    int Send(const void*, int) override { return 1; }
    void Close() override {}
    void OnClosed() override {}
    void OnTimer() override {
        ticks.fetch_add(1);
        // This runs inside the tick, so a KillTimer that waited for the running tick to end would
        // wait for itself.
        if (stopFromTick.load())
            KillTimer();
    }

    std::atomic<int> ticks{0};
    std::atomic<bool> stopFromTick{false};
};

template <typename Predicate>
// The limit only ends a test that hangs.
bool WaitFor(Predicate done, std::chrono::milliseconds limit = 60000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    // Asks once more, so a condition met just as the time ran out still counts.
    return done();
}

} // namespace

TEST(CBaseClient, TimerTicksUntilKilledAndKillTwiceIsHarmless) {
    CCountingClient client;
    EXPECT_EQ(client.GetTimerId(), 0u);
    ASSERT_EQ(client.SetTimer(5, 1), 1);
    EXPECT_NE(client.GetTimerId(), 0u);
    EXPECT_TRUE(WaitFor([&] { return client.ticks.load() >= 3; }));
    client.KillTimer();
    EXPECT_EQ(client.GetTimerId(), 0u);
    const int stopped = client.ticks.load();
    // Six periods of 5 ms pass, enough for a timer that survived to show itself.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(client.ticks.load(), stopped); // nothing starts once KillTimer returned
    client.KillTimer();
}

TEST(CBaseClient, SetTimerReplacesTheRunningTimer) {
    CCountingClient client;
    ASSERT_EQ(client.SetTimer(1000, 1), 1);
    const auto first = client.GetTimerId();
    ASSERT_EQ(client.SetTimer(5, 1), 1);
    EXPECT_NE(client.GetTimerId(), first);
    EXPECT_TRUE(WaitFor([&] { return client.ticks.load() >= 2; }));
}

TEST(CBaseClient, TimerMayStopItselfFromItsTick) {
    CCountingClient client;
    client.stopFromTick = true;
    ASSERT_EQ(client.SetTimer(5, 1), 1);
    EXPECT_TRUE(WaitFor([&] { return client.GetTimerId() == 0; }));
    std::this_thread::sleep_for(30ms);
    // The tick is counted before KillTimer runs, so the count is already 1 when the id reads 0; a
    // second tick would make it 2.
    EXPECT_EQ(client.ticks.load(), 1);
}

TEST(CBaseClient, LastTickStartsAtConstruction) {
    const auto before = CBaseClient::GetTickCount();
    CCountingClient client;
    EXPECT_GE(client.GetLastTick() - before, 0u);
    EXPECT_LT(client.GetLastTick() - before, 1000u);
    EXPECT_EQ(client.GetRecvBytes(), 0u);
    EXPECT_EQ(client.GetSendBytes(), 0u);
}

TEST(CCommBuffer, PoolIsOnePerProcessAndTypeFromEveryThread) {
    std::atomic<CCommBuffer<VY7::CVY7OtherData1Hz>*> seen[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&, i] { seen[i] = CCommBuffer<VY7::CVY7OtherData1Hz>::GetInstance(); });
    for (auto& t : threads)
        t.join();
    for (auto& s : seen)
        EXPECT_EQ(s.load(), CCommBuffer<VY7::CVY7OtherData1Hz>::GetInstance());
}

TEST(CCommBuffer, RecordsFromManyThreadsAllReturn) {
    auto* pool = CCommBuffer<VY7::CVY7OtherData1Hz>::GetInstance();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([pool] {
            for (int i = 0; i < 500; ++i) {
                VY7::CVY7OtherData1Hz* record = pool->GetBuffer();
                // The record comes with one reference and Retain adds another, so it takes both
                // Releases to send it back to the pool.
                record->Retain();
                record->Release();
                record->Release();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Read after the joins, when each thread has given its records back.
    const int free = pool->GetFreeCount();
    EXPECT_GE(free, 1);
    // The threads take 2000 records in all but hold at most four at once. The bound of 68
    // therefore fails a pool that grows with each use, while leaving room for records it held
    // already.
    EXPECT_LE(free, 4 + 64); // the pool holds what was ever out at once, not one per use
}
