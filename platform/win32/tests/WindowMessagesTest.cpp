/*
 * Checks the window message functions on top of CQueueMessageLoop: posting, sending, timers,
 * window destruction, quitting and batched wake-ups. A window belongs to the loop it was created
 * with, and its handler runs on that loop's thread, when the loop pumps or when a send or destroy
 * reaches it. Most tests record what the handler receives and compare order, thread and results.
 * Threads meet through promises, stop flags and joins, and recorded data is read on the loop
 * thread or after its thread was joined. Long deadlines only end a test that hangs.
 */
#include "platform/win32/CPostBatch.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace QEL::Win32 {
namespace {

using namespace std::chrono_literals;

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::thread::id thread;
};

// A window whose handler records every message; lives on the constructing thread.
class RecordingWindow {
public:
    explicit RecordingWindow(CQueueMessageLoop& loop) {
        // The handler captures `this`, so the object has to stay at its address while the window
        // exists. It returns wParam + 1 so that a sender can tell the handler's answer from the 0
        // of a failed send.
        hwnd = CreateWindowHandle(loop, [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
            received.push_back({message, wParam, lParam, std::this_thread::get_id()});
            return static_cast<LRESULT>(wParam + 1);
        });
    }
    // DestroyWindow still delivers WM_DESTROY to the handler. That works because members are
    // destroyed only after this body, so `received` still exists.
    ~RecordingWindow() { DestroyWindow(hwnd); }

    HWND hwnd = nullptr;
    std::vector<Received> received; // touched on the loop thread only
};

// A loop with one recording window run by its own thread until stopped.
class LoopThread {
public:
    LoopThread() {
        std::promise<HWND> ready;
        auto readyFuture = ready.get_future();
        m_thread = std::thread([this, &ready] {
            // The loop is declared before the window and is therefore destroyed after it, on the
            // thread that ran both.
            CQueueMessageLoop loop;
            RecordingWindow window(loop);
            m_loopThread = std::this_thread::get_id();
            // Set after m_loopThread, so once the constructor's get() returns, both the handle and
            // the thread id can be read without a lock.
            ready.set_value(window.hwnd);
            while (!m_stop)
                loop.PumpFor(5ms);
        });
        hwnd = readyFuture.get();
    }
    ~LoopThread() {
        // The flag must be set before the join, or the thread would pump forever. It is seen after
        // the current 5 ms pump.
        m_stop = true;
        m_thread.join();
    }
    std::thread::id Id() const { return m_loopThread; }

    HWND hwnd = nullptr;

private:
    std::atomic<bool> m_stop{false};
    std::thread::id m_loopThread;
    std::thread m_thread;
};

TEST(WindowMessagesTest, PostingFromEightThreadsKeepsEachSendersOrder) {
    constexpr int kSenders = 8;
    constexpr int kPerSender = 2000;
    CQueueMessageLoop loop;
    RecordingWindow window(loop);

    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&window, s] {
            for (int i = 0; i < kPerSender; ++i)
                ASSERT_TRUE(PostMessage(window.hwnd, WM_USER + 1, static_cast<WPARAM>(s), i));
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    // Pumps while the senders are still posting, so queueing and taking out overlap. The loop ends
    // at 8 * 2000 = 16000 messages or at the deadline.
    while (window.received.size() < kSenders * kPerSender && std::chrono::steady_clock::now() < deadline)
        loop.PumpFor(5ms);
    for (auto& t : senders)
        t.join();
    // After the joins nobody posts any more, so this takes whatever a missed deadline left behind.
    loop.PumpAll();

    ASSERT_EQ(window.received.size(), static_cast<std::size_t>(kSenders * kPerSender));
    // Holds the next lParam expected from each sender. Messages of different senders may mix
    // freely, but those of sender 3, for example, must still read 0, 1, 2 and so on.
    std::vector<LPARAM> next(kSenders, 0);
    for (const auto& r : window.received) {
        // wParam is used as an index right after this, so its range is checked first.
        ASSERT_LT(r.wParam, static_cast<WPARAM>(kSenders));
        ASSERT_EQ(r.lParam, next[r.wParam]) << "sender " << r.wParam;
        ++next[r.wParam];
        EXPECT_EQ(r.thread, std::this_thread::get_id());
    }
}

TEST(WindowMessagesTest, DestroyedWindowRejectsEverythingAndGetsNothing) {
    CQueueMessageLoop loop;
    RecordingWindow window(loop);
    const HWND hwnd = window.hwnd;
    ASSERT_TRUE(IsWindow(hwnd));
    ASSERT_TRUE(PostMessage(hwnd, WM_USER, 1, 0));
    ASSERT_EQ(SetTimer(hwnd, 7, 10), 7u);

    ASSERT_TRUE(DestroyWindow(hwnd));
    // Twice the timer's 10 ms period, so a timer that outlived its window would be due in the
    // PumpAll below.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(loop.PumpAll(), 0u) << "queued message and timer are dropped";
    // Only the WM_DESTROY that DestroyWindow itself delivers.
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_EQ(window.received[0].message, WM_DESTROY);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 1, 0));
    // The handler would have answered 1 + 1 = 2, so 0 shows that it was not called.
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 1, 0), 0);
    EXPECT_EQ(SetTimer(hwnd, 7, 10), 0u);
    EXPECT_FALSE(KillTimer(hwnd, 7));
    EXPECT_FALSE(DestroyWindow(hwnd));

    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
    // A value that no window ever had is refused like a null or a destroyed handle.
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(std::uintptr_t{0xDEAD}), WM_USER, 0, 0));
}

TEST(WindowMessagesTest, DestroyWindowDeliversWmDestroyOnTheLoopThreadWhileTheHandleStillWorks) {
    for (const bool fromOtherThread : {false, true}) {
        SCOPED_TRACE(fromOtherThread ? "destroyed from another thread" : "destroyed on the loop thread");
        std::promise<HWND> created;
        std::atomic<bool> stop{false};
        // The defaults are the opposite of what the checks below expect.
        struct Seen {
            std::thread::id thread;
            bool handleValid = false;
            bool timerKilled = false;
            bool secondDestroy = true;
        };
        std::vector<Seen> destroys;
        std::thread::id loopThread;
        auto run = [&] {
            CQueueMessageLoop loop;
            loopThread = std::this_thread::get_id();
            HWND hwnd =
                CreateWindowHandle(loop, [&destroys](HWND self, UINT message, WPARAM, LPARAM) -> LRESULT {
                    // The braces evaluate from left to right: validity and the timer are checked
                    // first, and only then does the handler try to destroy its own window again.
                    // That nested call must fail and must not deliver a second WM_DESTROY.
                    if (message == WM_DESTROY)
                        destroys.push_back({std::this_thread::get_id(), IsWindow(self),
                                            KillTimer(self, 5) != 0, DestroyWindow(self)});
                    return 0;
                });
            // Far too long to fire during the test; it exists only so that KillTimer inside the
            // handler has something to stop.
            SetTimer(hwnd, 5, 60000);
            created.set_value(hwnd);
            // On the loop thread the destroy needs no pumping, so `run` can return at once.
            // Otherwise the thread keeps pumping, because the destroying thread waits for it to
            // run the handler.
            if (!fromOtherThread) {
                EXPECT_TRUE(DestroyWindow(hwnd));
                return;
            }
            while (!stop)
                loop.PumpFor(5ms);
        };
        std::thread owner;
        if (fromOtherThread)
            owner = std::thread(run);
        else
            run();
        const HWND hwnd = created.get_future().get();
        if (fromOtherThread) {
            EXPECT_TRUE(DestroyWindow(hwnd));
            stop = true;
            // The join makes `destroys` and `loopThread`, both written by the owner thread,
            // readable here.
            owner.join();
        }
        // Delivered once, before DestroyWindow returned, on the window's own thread.
        ASSERT_EQ(destroys.size(), 1u);
        EXPECT_EQ(destroys[0].thread, loopThread);
        EXPECT_TRUE(destroys[0].handleValid);
        EXPECT_TRUE(destroys[0].timerKilled);
        EXPECT_FALSE(destroys[0].secondDestroy);
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_FALSE(DestroyWindow(hwnd));
    }
}

TEST(WindowMessagesTest, WindowsOfADestroyedLoopBecomeInvalid) {
    HWND hwnd = nullptr;
    {
        CQueueMessageLoop loop;
        hwnd = CreateWindowHandle(loop, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
        ASSERT_TRUE(IsWindow(hwnd));
    }
    // Nobody called DestroyWindow; the end of the loop alone invalidates the handle, and later
    // calls with it just fail.
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
}

TEST(WindowMessagesTest, SendOnTheLoopThreadRunsTheHandlerDirectly) {
    CQueueMessageLoop loop;
    RecordingWindow window(loop);
    // No pump is needed when sender and window share a thread: 41 goes in and 41 + 1 comes back at
    // once. The PumpAll of 0 confirms that nothing was queued.
    EXPECT_EQ(SendMessage(window.hwnd, WM_USER + 2, 41, 0), 42);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_EQ(loop.PumpAll(), 0u);
}

TEST(WindowMessagesTest, SendFromAnotherThreadRunsOnTheLoopThreadAndReturnsTheResult) {
    LoopThread loopThread;
    // The loop thread's handler adds 1 to 99, and the sender blocks until that result is back.
    EXPECT_EQ(SendMessage(loopThread.hwnd, WM_USER + 3, 99, 0), 100);

    // The sender's data need only live for the call, as with WM_COPYDATA.
    std::string copied;
    std::promise<HWND> ready;
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        CQueueMessageLoop loop;
        HWND hwnd = CreateWindowHandle(loop, [&](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
            if (message != WM_COPYDATA)
                return 0;
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            // The pointer leads into the sender's stack and is good only until this handler
            // returns, so the bytes are copied and not the pointer.
            copied.assign(static_cast<const char*>(data->lpData), data->cbData);
            return static_cast<LRESULT>(data->dwData);
        });
        ready.set_value(hwnd);
        while (!stop)
            loop.PumpFor(5ms);
    });
    const HWND receiverWindow = ready.get_future().get();
    {
        // Both the text and the structure end with this block, right after the send, while
        // `copied` is compared only later.
        std::string text = "Deutsch";
        COPYDATASTRUCT data{2, static_cast<DWORD>(text.size()), text.data()};
        EXPECT_EQ(SendMessage(receiverWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 2);
    }
    stop = true;
    receiver.join();
    EXPECT_EQ(copied, "Deutsch");
}

TEST(WindowMessagesTest, LoopThreadsSendingToEachOtherDoNotDeadlock) {
    CQueueMessageLoop loop;
    const HWND mine = CreateWindowHandle(
        loop, [](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT { return static_cast<LRESULT>(wParam) * 10; });
    std::promise<HWND> ready;
    std::atomic<bool> stop{false};
    std::thread other([&] {
        CQueueMessageLoop otherLoop;
        // Asks back to the first thread while that one waits for this answer.
        HWND theirs = CreateWindowHandle(otherLoop, [mine](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
            // Runs on the second thread while the first is blocked in its own SendMessage. The
            // first thread therefore has to serve incoming sends while it waits, or both would
            // wait forever.
            return SendMessage(mine, WM_USER, wParam, 0) + 1;
        });
        ready.set_value(theirs);
        while (!stop)
            otherLoop.PumpFor(5ms);
    });
    const HWND theirs = ready.get_future().get();
    // The 4 goes to the other window, whose handler sends it back here; this side answers 4 * 10 =
    // 40, and the other adds 1.
    EXPECT_EQ(SendMessage(theirs, WM_USER, 4, 0), 41);
    stop = true;
    other.join();
    // Only after the join, since the other thread's handler sends to this window.
    DestroyWindow(mine);
}

TEST(WindowMessagesTest, WaitingSenderGetsZeroWhenTheWindowOrLoopGoesAway) {
    for (const bool destroyLoop : {false, true}) {
        SCOPED_TRACE(destroyLoop ? "loop destroyed" : "window destroyed");
        auto loop = std::make_unique<CQueueMessageLoop>();
        std::atomic<int> calls{0};
        HWND hwnd = CreateWindowHandle(*loop, [&calls](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
            // Counts WM_USER alone, because destroying the window can bring a WM_DESTROY to the
            // same handler.
            calls += message == WM_USER ? 1 : 0;
            return 5;
        });
        // The loop thread (this one) never pumps, so the sender waits until released.
        auto result = std::async(std::launch::async, [hwnd] { return SendMessage(hwnd, WM_USER, 0, 0); });
        // Still waiting after 50 ms means the send is really pending when the window or the loop
        // goes away.
        EXPECT_EQ(result.wait_for(50ms), std::future_status::timeout);
        if (destroyLoop)
            loop.reset();
        else
            DestroyWindow(hwnd);
        ASSERT_EQ(result.wait_for(60s), std::future_status::ready);
        // The handler would have returned 5, so 0 together with no counted call shows that the
        // sender was released without an answer.
        EXPECT_EQ(result.get(), 0);
        EXPECT_EQ(calls, 0);
    }
}

TEST(WindowMessagesTest, TimersFireOnTheirLoopWithTheirIdUntilKilled) {
    std::promise<std::vector<Received>> done;
    std::thread::id loopThread;
    std::thread worker([&] {
        loopThread = std::this_thread::get_id();
        CQueueMessageLoop loop;
        RecordingWindow window(loop);
        // Set from a foreign thread: the ticks still arrive on the window's loop.
        std::thread([&window] { EXPECT_EQ(SetTimer(window.hwnd, 3, 10), 3u); }).join();
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (window.received.size() < 3 && std::chrono::steady_clock::now() < deadline)
            loop.PumpFor(5ms);
        EXPECT_TRUE(KillTimer(window.hwnd, 3));
        EXPECT_FALSE(KillTimer(window.hwnd, 3));
        const auto ticks = window.received.size();
        // Covers four periods of 10 ms, so a timer that still ran would show up in the count.
        loop.PumpFor(40ms);
        EXPECT_EQ(window.received.size(), ticks) << "no tick after KillTimer";
        // Copied while the window still exists. Its destructor would add a WM_DESTROY to the list,
        // and the checks below accept nothing but WM_TIMER.
        done.set_value(window.received);
    });
    // After the join `loopThread` can be read here as well.
    worker.join();
    const auto received = done.get_future().get();
    ASSERT_GE(received.size(), 3u);
    for (const auto& r : received) {
        EXPECT_EQ(r.message, WM_TIMER);
        EXPECT_EQ(r.wParam, 3u);
        EXPECT_EQ(r.thread, loopThread);
    }
}

TEST(WindowMessagesTest, SettingATimerAgainReplacesItsPeriod) {
    CQueueMessageLoop loop;
    RecordingWindow window(loop);
    ASSERT_EQ(SetTimer(window.hwnd, 1, 60000), 1u);
    // The same id on the same window changes the running timer. With the old 60 s period still in
    // force, no tick would come before the deadline.
    ASSERT_EQ(SetTimer(window.hwnd, 1, 10), 1u);
    ASSERT_EQ(SetTimer(window.hwnd, 0, 10), 0u) << "id 0 is refused";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (window.received.empty() && std::chrono::steady_clock::now() < deadline)
        loop.PumpFor(5ms);
    ASSERT_FALSE(window.received.empty());
    EXPECT_EQ(window.received.front().wParam, 1u);
    ASSERT_TRUE(loop.NextTimerDue().has_value());
    // Read after the first tick, so the next due time must also follow the 10 ms period.
    EXPECT_LT(*loop.NextTimerDue() - std::chrono::steady_clock::now(), 1s) << "one timer, the short one";
}

TEST(WindowMessagesTest, GetMessageReturnsThreadMessagesAndStopsOnQuit) {
    CQueueMessageLoop loop;
    std::atomic<int> wakes{0};
    loop.SetWakeHandler([&wakes] { ++wakes; });
    RecordingWindow window(loop);
    std::thread([&loop, &window] {
        // A null hwnd makes this a message to the loop itself, with no window behind it. It shares
        // one queue with the window message posted next and must come out first.
        loop.Post(MSG{nullptr, WM_USER + 9, 1, 2});
        PostMessage(window.hwnd, WM_USER + 10, 3, 4);
    }).join();
    // Outside a batch each post calls the wake handler once, on whichever thread posts, hence the
    // atomic counter.
    EXPECT_EQ(wakes, 2);

    MSG message;
    ASSERT_TRUE(loop.GetMessage(message, 1s));
    EXPECT_EQ(message.hwnd, nullptr);
    EXPECT_EQ(message.message, WM_USER + 9);
    ASSERT_TRUE(loop.GetMessage(message, 1s));
    EXPECT_EQ(message.hwnd, window.hwnd);
    // GetMessage only takes the message out; the handler runs here and returns 3 + 1.
    EXPECT_EQ(DispatchMessage(message), 4);
    EXPECT_FALSE(loop.GetMessage(message, 10ms)) << "time-out";

    loop.PostQuitMessage();
    loop.Post(MSG{nullptr, WM_USER, 0, 0});
    // The quit request was made before the post, so GetMessage reports the end and does not hand
    // out the later message.
    EXPECT_FALSE(loop.GetMessage(message, 1s));
    EXPECT_TRUE(loop.IsQuitting());
}

TEST(WindowMessagesTest, APostBatchQueuesAtOnceAndWakesEachLoopOnceWhenItEnds) {
    CQueueMessageLoop first;
    CQueueMessageLoop second;
    std::atomic<int> firstWakes{0};
    std::atomic<int> secondWakes{0};
    first.SetWakeHandler([&firstWakes] { ++firstWakes; });
    second.SetWakeHandler([&secondWakes] { ++secondWakes; });
    RecordingWindow a(first);
    RecordingWindow b(first);
    RecordingWindow c(second);
    RecordingWindow gone(second);
    {
        // Wake-ups are held back until the outermost batch of this thread ends, but the messages
        // themselves are queued right away.
        const CPostBatch batch;
        for (WPARAM i = 0; i < 3; ++i)
            EXPECT_TRUE(PostMessage(a.hwnd, WM_USER, i, 0));
        {
            const CPostBatch inner;
            EXPECT_TRUE(PostMessage(b.hwnd, WM_USER + 1, 0, 0));
            EXPECT_TRUE(PostMessage(gone.hwnd, WM_USER + 2, 0, 0));
        }
        EXPECT_TRUE(PostMessage(c.hwnd, WM_USER + 3, 0, 0));
        EXPECT_EQ(firstWakes, 0) << "an inner batch's end wakes nobody";
        EXPECT_EQ(secondWakes, 0);
        // Queued already: a loop that pumps for another reason takes them.
        EXPECT_EQ(first.PumpAll(), 4u);
        DestroyWindow(gone.hwnd);
        EXPECT_EQ(secondWakes, 0);
    }
    // The first loop is woken once although its queue was already emptied inside the batch, and
    // the second once for its two posts.
    EXPECT_EQ(firstWakes, 1);
    EXPECT_EQ(secondWakes, 1);
    // Of the two messages queued on this loop, only the one for `c` is left after `gone` was
    // destroyed.
    EXPECT_EQ(second.PumpAll(), 1u) << "the destroyed window's message went with it";
    ASSERT_EQ(a.received.size(), 3u);
    for (WPARAM i = 0; i < 3; ++i)
        EXPECT_EQ(a.received[i].wParam, i);
    EXPECT_EQ(b.received.size(), 1u);
    EXPECT_EQ(c.received.size(), 1u);

    PostMessage(a.hwnd, WM_USER, 0, 0);
    EXPECT_EQ(firstWakes, 2) << "out of the batch, every post wakes again";
}

TEST(WindowMessagesTest, ALoopThreadAsleepInGetMessageWakesWhenTheBatchEnds) {
    CQueueMessageLoop loop;
    RecordingWindow window(loop);
    std::thread poster([&window] {
        std::this_thread::sleep_for(20ms); // the loop thread is asleep by now
        const CPostBatch batch;
        for (WPARAM i = 0; i < 5; ++i)
            PostMessage(window.hwnd, WM_USER, i, 0);
    });
    // Without the batch's wake-up the loop would sleep to its time-out.
    const auto asleep = std::chrono::steady_clock::now();
    MSG message;
    ASSERT_TRUE(loop.GetMessage(message, 60s));
    // The limit lies well between the poster's 20 ms and the 60 s time-out, so a slow machine
    // passes but a missed wake-up does not.
    EXPECT_LT(std::chrono::steady_clock::now() - asleep, 30s);
    // Joined before counting, so all five posts are in the queue: one was taken by GetMessage and
    // four are left for PumpAll.
    poster.join();
    DispatchMessage(message);
    EXPECT_EQ(loop.PumpAll(), 4u);
}

TEST(WindowMessagesTest, PumpingFromAForeignThreadDoesNothing) {
    CQueueMessageLoop loop;
    RecordingWindow window(loop);
    PostMessage(window.hwnd, WM_USER, 0, 0);
    // A loop is pumped only by its own thread; elsewhere PumpOne returns false and leaves the
    // message for the owner, who still finds it below.
    std::thread([&loop] { EXPECT_FALSE(loop.PumpOne()); }).join();
    EXPECT_TRUE(window.received.empty());
    EXPECT_EQ(loop.PumpAll(), 1u);
}

class CountingHandler : public CIMessageHandler {
public:
    // Returns the running total, so the result of a send also tells how many WM_CLOSE messages
    // came before it.
    LRESULT WndProc(HWND, UINT message, WPARAM, LPARAM) override {
        if (message == WM_CLOSE)
            ++closes;
        return closes;
    }
    int closes = 0;
};

TEST(WindowMessagesTest, HandlerObjectReceivesMessages) {
    CQueueMessageLoop loop;
    CountingHandler handler;
    const HWND hwnd = CreateWindowHandle(loop, handler);
    PostMessage(hwnd, WM_CLOSE, 0, 0);
    loop.PumpAll();
    // The posted WM_CLOSE counted 1 during PumpAll, and this sent one makes it 2.
    EXPECT_EQ(SendMessage(hwnd, WM_CLOSE, 0, 0), 2);
    // Destroyed by hand while the handler object still lives: locals go in reverse order, so
    // `handler` would end before the loop does.
    EXPECT_TRUE(DestroyWindow(hwnd));
}

} // namespace
} // namespace QEL::Win32
