/*
 * Checks window messages carried by the Qt event loop: posts and sends between threads, timers,
 * and a handle tied to the life of a widget. Each test creates a handle on the fixture's loop with
 * a lambda as its window procedure, and the test thread plays the GUI thread. Posted messages and
 * timer ticks arrive only while that thread processes Qt events, so the tests spin the loop before
 * they read what the handler recorded.
 */
#include "platform/ui/CQtMessageLoop.h"
#include "platform/ui/CWidgetHandle.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace QEL;
using namespace QEL::Win32;

namespace {

// Values from WM_USER upwards are for private use, so this cannot be mistaken for a system message
// such as WM_TIMER.
constexpr UINT kMsgValue = WM_USER + 1;

// Spins the Qt loop until `done` holds or a generous limit passes.
template <class Done>
bool SpinUntil(Done done, int limitMs = 60000) {
    // The limit only bounds a failing run; a passing one returns as soon as the condition holds.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition met during the last pass counts even if the time ran out in
    // it.
    return done();
}

class CQtMessageLoopTest : public ::testing::Test {
protected:
    UI::CQtMessageLoop m_loop;
};

TEST_F(CQtMessageLoopTest, WorkerPostsArriveInOrderOnTheGuiThread) {
    std::vector<WPARAM> received;
    bool allOnGuiThread = true;
    const auto gui = std::this_thread::get_id();
    HWND hwnd = CreateWindowHandle(m_loop, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == kMsgValue) {
            received.push_back(wParam);
            // Once false it stays false, so a single call on a wrong thread fails the test.
            allOnGuiThread = allOnGuiThread && std::this_thread::get_id() == gui;
        }
        return 0;
    });
    ASSERT_NE(hwnd, nullptr);
    constexpr WPARAM kCount = 500;
    std::thread worker([hwnd] {
        for (WPARAM i = 0; i < kCount; ++i)
            PostMessage(hwnd, kMsgValue, i, 0);
    });
    // Joined before the loop spins, so posting must not wait for the GUI thread; a post that
    // blocked would hang here.
    worker.join();
    ASSERT_TRUE(SpinUntil([&] { return received.size() == kCount; }));
    for (WPARAM i = 0; i < kCount; ++i)
        ASSERT_EQ(received[i], i);
    EXPECT_TRUE(allOnGuiThread);
    DestroyWindow(hwnd);
}

TEST_F(CQtMessageLoopTest, SendFromWorkerBlocksUntilHandledAndReturnsTheResult) {
    std::atomic<bool> handled{false};
    HWND hwnd = CreateWindowHandle(m_loop, [&](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        handled = true;
        return static_cast<LRESULT>(wParam * 2);
    });
    // -1 means no answer yet; the handler's answer is 21 * 2 = 42, so the two cannot be confused.
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        result = SendMessage(hwnd, kMsgValue, 21, 0);
        // The handler ran before the sender could go on.
        returned = handled.load();
    });
    // The GUI thread has to spin before it joins: the worker is blocked in SendMessage until this
    // thread runs the handler, and joining first would deadlock.
    ASSERT_TRUE(SpinUntil([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_TRUE(returned.load());
    DestroyWindow(hwnd);
}

TEST_F(CQtMessageLoopTest, SendFromTheGuiThreadRunsAtOnce) {
    HWND hwnd = CreateWindowHandle(m_loop, [](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        return static_cast<LRESULT>(wParam + 1);
    });
    // No event processing comes between the send and the check: the handler runs inside the call
    // and gives 6 + 1 = 7.
    EXPECT_EQ(SendMessage(hwnd, kMsgValue, 6, 0), 7);
    DestroyWindow(hwnd);
}

TEST_F(CQtMessageLoopTest, GuiThreadSendingToAWorkerStillAnswersTheWorker) {
    // The worker's handler sends back to the GUI window while the GUI thread
    // waits for it: the GUI thread must serve that send meanwhile.
    HWND guiWindow = CreateWindowHandle(m_loop, [](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        return static_cast<LRESULT>(wParam + 100);
    });
    std::atomic<HWND> workerWindow{nullptr};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        // The loop is created inside the thread that pumps it, so messages for this window are
        // handled on the worker.
        CQueueMessageLoop workerLoop;
        HWND own = CreateWindowHandle(workerLoop, [guiWindow](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
            return SendMessage(guiWindow, kMsgValue, wParam, 0);
        });
        workerWindow = own;
        // Pumping in slices of 5 ms lets the thread notice the stop flag soon after it is set.
        while (!stop)
            workerLoop.PumpFor(std::chrono::milliseconds(5));
    });
    ASSERT_TRUE(SpinUntil([&] { return workerWindow.load() != nullptr; }));
    // The 5 goes to the worker's window, whose handler sends it back to the GUI window; that adds
    // 100, and 105 returns through both sends.
    EXPECT_EQ(SendMessage(workerWindow.load(), kMsgValue, 5, 0), 105);
    stop = true;
    worker.join();
    // Destroyed only after the join, because the worker's handler sends to this window.
    DestroyWindow(guiWindow);
}

TEST_F(CQtMessageLoopTest, TimerTicksByIdUntilKilled) {
    std::vector<WPARAM> ticks;
    HWND hwnd = CreateWindowHandle(m_loop, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_TIMER)
            ticks.push_back(wParam);
        return 0;
    });
    EXPECT_EQ(SetTimer(hwnd, 1073, 10), 1073u);
    ASSERT_TRUE(SpinUntil([&] { return ticks.size() >= 3; }));
    EXPECT_TRUE(std::all_of(ticks.begin(), ticks.end(), [](WPARAM id) { return id == 1073; }));
    EXPECT_TRUE(KillTimer(hwnd, 1073));
    const std::size_t after = ticks.size();
    // 60 ms is six periods of the 10 ms timer, so a timer still running would add ticks.
    QTest::qWait(60);
    EXPECT_EQ(ticks.size(), after);
    DestroyWindow(hwnd);
}

TEST_F(CQtMessageLoopTest, WidgetHandleDiesWithTheWidget) {
    auto widget = std::make_unique<QWidget>();
    int count = 0;
    HWND hwnd =
        UI::CWidgetHandle::Attach(widget.get(), m_loop, [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
            count += message == kMsgValue ? 1 : 0;
            return 0;
        });
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(UI::CWidgetHandle::Of(widget.get()), hwnd);
    // A widget carries one handle at a time: a second attach gives null and leaves the first
    // handle valid.
    EXPECT_EQ(UI::CWidgetHandle::Attach(widget.get(), m_loop,
                                        [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }),
              nullptr);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(PostMessage(hwnd, kMsgValue, 0, 0));
    ASSERT_TRUE(SpinUntil([&] { return count == 1; }));
    // A message still queued when the widget goes must not reach it.
    EXPECT_TRUE(PostMessage(hwnd, kMsgValue, 0, 0));
    // No events are processed since the last post, so that message is still queued when the widget
    // is destroyed.
    widget.reset();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, kMsgValue, 0, 0));
    // Gives the queue time to deliver the stale message; the count staying at 1 shows it was
    // dropped.
    QTest::qWait(20);
    EXPECT_EQ(count, 1);
}

} // namespace
