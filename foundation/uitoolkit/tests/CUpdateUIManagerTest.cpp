/*
 * Checks how observers enter and leave the one process-wide CUpdateUIManager and how a refresh
 * reaches them. Constructing a CountingWindow registers it through its base class and destroying
 * it removes it; UpdateUI of the manager then calls each registered window. The tests share that
 * manager, so a window outliving its test would upset the exact counts in the others.
 */
#include "foundation/uitoolkit/CIUpdateUI.h"
#include "foundation/uitoolkit/CUpdateUIManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace QEL::Util::UI {
namespace {

// Records each refresh into a shared log.
class CountingWindow : public CIUpdateUI {
public:
    // The log is optional and not owned. It has to outlive the window, so tests declare it first.
    explicit CountingWindow(std::vector<const CIUpdateUI*>* log = nullptr) : m_log(log) {}
    void UpdateUI() override {
        ++calls;
        if (m_log != nullptr)
            m_log->push_back(this);
        // Runs last, after the call has been counted and logged.
        if (onUpdate)
            onUpdate();
    }
    int calls = 0;
    std::function<void()> onUpdate;

private:
    std::vector<const CIUpdateUI*>* m_log;
};

CUpdateUIManager& Manager() {
    return *CUpdateUIManager::GetInstance();
}

TEST(CUpdateUIManagerTest, GetInstanceAlwaysGivesTheSameManager) {
    EXPECT_EQ(CUpdateUIManager::GetInstance(), CUpdateUIManager::GetInstance());
}

TEST(CUpdateUIManagerTest, ObserverIsRegisteredExactlyForItsLifetime) {
    const std::size_t before = Manager().GetCount();
    {
        CountingWindow window;
        EXPECT_EQ(Manager().GetCount(), before + 1);
    }
    EXPECT_EQ(Manager().GetCount(), before);
}

TEST(CUpdateUIManagerTest, UpdateUIWithNoObserversDoesNothing) {
    // Holds only if the tests before it in this process have destroyed their windows.
    ASSERT_EQ(Manager().GetCount(), 0u);
    Manager().UpdateUI();
    EXPECT_EQ(Manager().GetCount(), 0u);
}

TEST(CUpdateUIManagerTest, DestroyingTheSecondOfThreeLeavesTwoCalledOnceInAddressOrder) {
    std::vector<const CIUpdateUI*> log;
    auto first = std::make_unique<CountingWindow>(&log);
    auto second = std::make_unique<CountingWindow>(&log);
    auto third = std::make_unique<CountingWindow>(&log);
    second.reset();
    ASSERT_EQ(Manager().GetCount(), 2u);

    Manager().UpdateUI();

    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(third->calls, 1);
    ASSERT_EQ(log.size(), 2u);
    // Which window has the lower address is up to the allocator, so the entries are compared with
    // each other and not with first and third.
    EXPECT_LT(log[0], log[1]); // ascending address, not registration order
}

TEST(CUpdateUIManagerTest, CopyIsNotRegisteredAndAssignmentKeepsRegistration) {
    CountingWindow original;
    // The copy takes over calls while it is still 0, so the 0 expected after the broadcast shows
    // that it was not called.
    CountingWindow copy(original);
    CountingWindow other;
    other = original;
    EXPECT_EQ(Manager().GetCount(), 2u); // original and other, not the copy

    Manager().UpdateUI();
    EXPECT_EQ(original.calls, 1);
    EXPECT_EQ(copy.calls, 0);
    EXPECT_EQ(other.calls, 1);
}

TEST(CUpdateUIManagerTest, ObserverDestroyedByAnEarlierOneDuringTheBroadcastIsSkipped) {
    std::vector<std::unique_ptr<CountingWindow>> windows;
    for (int i = 0; i < 3; ++i)
        windows.push_back(std::make_unique<CountingWindow>());
    // The broadcast goes by ascending address. Sorting makes windows[0] the first one called, so
    // it destroys windows[1] before that one's turn.
    std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a.get() < b.get(); });
    windows[0]->onUpdate = [&windows] { windows[1].reset(); };

    Manager().UpdateUI();

    EXPECT_EQ(windows[0]->calls, 1);
    EXPECT_EQ(windows[1], nullptr);
    EXPECT_EQ(windows[2]->calls, 1);
    EXPECT_EQ(Manager().GetCount(), 2u);
}

} // namespace
} // namespace QEL::Util::UI
