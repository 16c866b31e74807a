// Cost of the window-message path that device threads use to report to the
// GUI. Target: PostMessage + dispatch below 1 us per message and a cross-thread
// SendMessage below 50 us, so a 1 kHz device report costs well under 1 % of a core.

#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

using namespace QEL::Win32;

void PostAndPump(benchmark::State& state) {
    CQueueMessageLoop loop;
    LRESULT sum = 0;
    const HWND hwnd = CreateWindowHandle(loop, [&sum](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        sum += static_cast<LRESULT>(wParam);
        return 0;
    });
    const auto batch = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i)
            PostMessage(hwnd, WM_USER, 1, 0);
        loop.PumpAll();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * batch);
    DestroyWindow(hwnd);
}
BENCHMARK(PostAndPump)->Arg(1)->Arg(1000);

void SendAcrossThreads(benchmark::State& state) {
    std::atomic<HWND> hwnd{nullptr};
    std::atomic<bool> stop{false};
    std::thread owner([&] {
        CQueueMessageLoop loop;
        hwnd = CreateWindowHandle(loop, [](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
            return static_cast<LRESULT>(wParam) + 1;
        });
        while (!stop)
            loop.PumpFor(std::chrono::milliseconds(1));
    });
    while (hwnd.load() == nullptr)
        std::this_thread::yield();
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessage(hwnd, WM_USER, 1, 0));
    stop = true;
    owner.join();
}
BENCHMARK(SendAcrossThreads);

} // namespace
