#pragma once
// Bounds a test's calls into a player, its destructor among them: a stop, a
// seek or a teardown blocked in the media pipeline ends the program with the
// test named and every thread's stack (the test programs' PrintThreadStacks)
// instead of hanging until CTest's limit for the whole program. Declared
// before the player, so that it is destroyed after it.

#include "cmake/testmain/ThreadStacks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace QEL::Camera::Test {

class CPlayerWatchdog {
public:
    explicit CPlayerWatchdog(std::chrono::seconds bound) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name =
            test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "the player";
        m_thread = std::thread([this, bound, name] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_ended.wait_for(lock, bound, [this] { return m_done; }))
                return;
            std::fprintf(stderr, "%s: a call into the player has not returned after %lld s; every thread:\n",
                         name.c_str(), static_cast<long long>(bound.count()));
            QEL::Test::PrintThreadStacks(::getpid());
            std::abort();
        });
    }
    ~CPlayerWatchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_all();
        m_thread.join();
    }
    CPlayerWatchdog(const CPlayerWatchdog&) = delete;
    CPlayerWatchdog& operator=(const CPlayerWatchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace QEL::Camera::Test
