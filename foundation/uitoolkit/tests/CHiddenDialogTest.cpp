/*
 * Tests the dialog template that is built in memory and the delivery of messages to windows served
 * by a queue loop. The template tests read raw bytes at fixed offsets. The window tests pass 0 as
 * the first argument of InitDialog, which creates the window at once, whereas 1 only fills the
 * template. In the threaded test an owner thread holds loop and window and pumps, while the test
 * thread posts, sends and sets a timer, then raises the stop flag and joins.
 */
#include "foundation/uitoolkit/CBlankDialog.h"
#include "foundation/uitoolkit/CHiddenDialog.h"

#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QEL::Util::UI {
namespace {

using namespace std::chrono_literals;
using QEL::Win32::CQueueMessageLoop;
using QEL::Win32::HWND;
using QEL::Win32::LPARAM;
using QEL::Win32::LRESULT;
using QEL::Win32::UINT;
using QEL::Win32::WM_USER;
using QEL::Win32::WPARAM;

// Template fields are stored low byte first. Reading byte by byte works at any alignment and on
// any host byte order.
std::uint16_t Get16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t Get32(const unsigned char* at) {
    return Get16(at) | (static_cast<std::uint32_t>(Get16(at + 2)) << 16);
}

// The caption starts at 22: an 18-byte header, then one 16-bit word each for menu and window
// class. The loop ends at the NUL or at the end of the template, so it cannot read past the
// buffer.
std::u16string Caption(const CBlankDialog& dialog) {
    std::u16string text;
    for (std::size_t at = 22; at + 1 < CBlankDialog::kTemplateSize; at += 2) {
        const std::uint16_t unit = Get16(dialog.GetTemplate() + at);
        if (unit == 0)
            break;
        text += static_cast<char16_t>(unit);
    }
    return text;
}

// A message window that records what reaches it and on which thread.
class SinkWindow : public CHiddenDialog {
public:
    explicit SinkWindow(CQueueMessageLoop& loop) : CHiddenDialog(loop) {}
    // Destroys the window while the mutex and the lists still exist, since WndProc writes to them.
    ~SinkWindow() override { DestroyWindow(); }

    LRESULT WndProc(HWND, UINT message, WPARAM wParam, LPARAM) override {
        // The lock is needed because the threaded test reads the lists while the owner thread adds
        // to them. Doubling wParam gives a sender an answer it can recognise.
        const std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(message);
        threads.push_back(std::this_thread::get_id());
        return static_cast<LRESULT>(wParam * 2);
    }

    std::mutex mutex;
    std::vector<UINT> messages;
    std::vector<std::thread::id> threads;
};

TEST(CBlankDialogTest, TemplateHoldsStyleRectangleAndNoControls) {
    CQueueMessageLoop loop;
    CBlankDialog dialog(loop);
    // Right and bottom are edges, but the template holds a size: 110 - 10 = 100 wide and 70 - 20 =
    // 50 high.
    const RECT rect{10, 20, 110, 70};
    dialog.InitDialog(1, "Title", &rect, 0x80C80080, nullptr);
    const unsigned char* t = dialog.GetTemplate();
    EXPECT_EQ(Get32(t), 0x80C80080u);
    // From here on: extended style, control count, x, y, width, height, then empty menu and class
    // entries.
    EXPECT_EQ(Get32(t + 4), 0u);
    EXPECT_EQ(Get16(t + 8), 0u);
    EXPECT_EQ(Get16(t + 10), 10u);
    EXPECT_EQ(Get16(t + 12), 20u);
    EXPECT_EQ(Get16(t + 14), 100u);
    EXPECT_EQ(Get16(t + 16), 50u);
    EXPECT_EQ(Get16(t + 18), 0u);
    EXPECT_EQ(Get16(t + 20), 0u);
    EXPECT_EQ(Caption(dialog), u"Title");
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr) << "a modal dialog gets no window yet";
}

TEST(CBlankDialogTest, CaptionIsTruncatedToItsAreaAndKeptWhenNull) {
    CQueueMessageLoop loop;
    CBlankDialog dialog(loop);
    dialog.InitDialog(1,
                      "\xC3\xBC"
                      "ber",
                      nullptr, 0, nullptr); // "über"
    EXPECT_EQ(Caption(dialog), u"\u00FCber");
    dialog.InitDialog(1, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Caption(dialog), u"\u00FCber");

    dialog.InitDialog(1, std::string(5000, 'x').c_str(), nullptr, 0, nullptr);
    EXPECT_EQ(Caption(dialog), std::u16string(CBlankDialog::kMaxCaptionLength, u'x'));
    // The last 16-bit unit of the template stays 0, so even the longest caption is terminated.
    EXPECT_EQ(Get16(dialog.GetTemplate() + CBlankDialog::kTemplateSize - 2), 0u);

    // A character outside the BMP on the boundary is dropped whole.
    std::string text(CBlankDialog::kMaxCaptionLength - 1, 'y');
    text += "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units
    dialog.InitDialog(1, text.c_str(), nullptr, 0, nullptr);
    // One unit was still free, but the character needs two; storing just the first would leave a
    // lone surrogate.
    EXPECT_EQ(Caption(dialog), std::u16string(CBlankDialog::kMaxCaptionLength - 1, u'y'));
}

TEST(CBlankDialogTest, VisibleStyleShowsAPlainBlankDialog) {
    CQueueMessageLoop loop;
    CBlankDialog dialog(loop);
    dialog.InitDialog(0, "", nullptr, kHiddenDialogStyle | WS_VISIBLE, nullptr);
    ASSERT_NE(dialog.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_TRUE(dialog.ShowWindow(SW_HIDE));
    EXPECT_FALSE(dialog.IsWindowVisible());
}

TEST(CHiddenDialogTest, StaysInvisibleWhateverTheStyleOrRequest) {
    CQueueMessageLoop loop;
    SinkWindow sink(loop);
    sink.InitDialog(0, "", nullptr, kHiddenDialogStyle | WS_VISIBLE, nullptr);
    ASSERT_NE(sink.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(sink.IsWindowVisible());
    // The same style made a CBlankDialog visible in the test above; here neither the style nor an
    // explicit request does.
    sink.ShowWindow(SW_SHOW);
    EXPECT_FALSE(sink.IsWindowVisible());

    ASSERT_TRUE(QEL::Win32::PostMessage(sink.GetSafeHwnd(), WM_USER + 7, 1, 0));
    // A posted message waits in the queue until the loop runs. The exact comparison below also
    // shows that creating the window and asking to show it left nothing in the list.
    loop.PumpAll();
    EXPECT_EQ(sink.messages, std::vector<UINT>{WM_USER + 7});
}

TEST(CHiddenDialogTest, PostedSentAndTimerMessagesArriveOnItsOwnThread) {
    std::promise<HWND> created;
    std::promise<std::thread::id> loopThread;
    std::atomic<bool> stop{false};
    SinkWindow* sinkSeen = nullptr;
    std::thread owner([&] {
        CQueueMessageLoop loop;
        SinkWindow sink(loop);
        sink.InitDialog(0, "", nullptr, kHiddenDialogStyle, nullptr);
        // Set before the promise `created` is fulfilled. Waiting on that promise is what makes
        // this plain pointer visible to the test thread, so the order must stay.
        sinkSeen = &sink;
        loopThread.set_value(std::this_thread::get_id());
        created.set_value(sink.GetSafeHwnd());
        // Pumps in short slices so that the stop flag is looked at again even when no message
        // arrives.
        while (!stop)
            loop.PumpFor(5ms);
        const std::lock_guard<std::mutex> lock(sink.mutex);
        for (const auto& id : sink.threads)
            EXPECT_EQ(id, std::this_thread::get_id());
        // One posted, one sent and at least one timer message; the timer may fire again before the
        // stop, so the count has no upper limit.
        EXPECT_GE(sink.messages.size(), 3u);
    });
    const HWND hwnd = created.get_future().get();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(QEL::Win32::PostMessage(hwnd, WM_USER + 1, 0, 0));
    // Blocks until the owner thread has handled the message, then returns WndProc's answer, 21 x
    // 2.
    EXPECT_EQ(QEL::Win32::SendMessage(hwnd, WM_USER + 2, 21, 0), 42);
    EXPECT_EQ(QEL::Win32::SetTimer(hwnd, 9, 10), 9u);
    // The 60 seconds are only a ceiling for a slow machine; the loop ends once the 10 ms timer has
    // been seen.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool timerSeen = false;
    while (!timerSeen && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        // Held for one pass only, so WndProc can add messages while this thread sleeps.
        const std::lock_guard<std::mutex> lock(sinkSeen->mutex);
        for (UINT m : sinkSeen->messages)
            timerSeen |= m == QEL::Win32::WM_TIMER;
    }
    EXPECT_TRUE(timerSeen);
    // Must come after the last use of sinkSeen: once the owner thread sees the flag, its window
    // object goes out of scope.
    stop = true;
    owner.join();
    EXPECT_FALSE(QEL::Win32::IsWindow(hwnd)) << "the window goes with the dialog";
}

} // namespace
} // namespace QEL::Util::UI
