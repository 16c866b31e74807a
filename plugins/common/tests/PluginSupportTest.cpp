// The result-array slot, the host callback reports and the texts at the
// plug-in boundary.

#include "plugins/common/CPluginText.h"
#include "plugins/common/CProgressReporter.h"
#include "plugins/common/CResultArraySlot.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace QEL::VY7::Plugins {
namespace {

// Counts live objects in a static that the test reads after each step. The constructor and
// destructor are the only places that change it, so a return to 0 proves every array element was
// destroyed.
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};

TEST(ResultArraySlot, FreesThePreviousArrayBeforeTakingTheNext) {
    CResultArraySlot<Counted> slot;
    slot.Replace(std::make_unique<Counted[]>(3), 3);
    EXPECT_EQ(Counted::alive, 3);
    // The argument is built before Replace runs, so five objects exist for a moment. A count of 2
    // afterwards shows that the first three were destroyed.
    Counted* second = slot.Replace(std::make_unique<Counted[]>(2), 2);
    EXPECT_EQ(Counted::alive, 2);
    EXPECT_EQ(slot.Get(), second);
    EXPECT_EQ(slot.Count(), 2);
    // A null array overrides the count passed with it: 5 goes in, and the slot reports 0.
    EXPECT_EQ(slot.Replace(nullptr, 5), nullptr);
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(slot.Count(), 0);
    slot.Replace(std::make_unique<Counted[]>(1), 1);
    slot.Free();
    EXPECT_EQ(Counted::alive, 0);
}

struct Recorder {
    std::vector<std::tuple<int, int, long>> calls;
    int answer = 1;
    // Keeps the call before answering, so a report answered with 0 is recorded too. The user
    // pointer must be the Recorder itself.
    static int Callback(void* user, int code, int sub, long value) {
        auto* self = static_cast<Recorder*>(user);
        self->calls.emplace_back(code, sub, value);
        return self->answer;
    }
};

TEST(ProgressReporter, ReportsEachOutcomeWithItsCodes) {
    Recorder host;
    CProgressReporter reporter(&Recorder::Callback, &host);
    EXPECT_TRUE(reporter.Progress(600, 60));
    reporter.Error(kPluginCannotOpen);
    reporter.Stopped();
    reporter.Finished();
    // From here the host answers 0, which Progress turns into false, the request to stop.
    host.answer = 0;
    EXPECT_FALSE(reporter.Progress(100, 50));
    const std::vector<std::tuple<int, int, long>> expected{
        {1030, 600, 60}, {1031, 2, 0}, {1031, 4, 0}, {1030, 100, 100}, {1030, 100, 50}};
    EXPECT_EQ(host.calls, expected);
}

TEST(ProgressReporter, WithoutCallbackTheJobRunsOn) {
    CProgressReporter reporter;
    EXPECT_FALSE(reporter.HasCallback());
    EXPECT_TRUE(reporter.Progress(100, 10));
    // With no callback there is nothing to compare. These two calls pass by returning normally.
    reporter.Error(kPluginFileError);
    reporter.Finished();
}

TEST(PluginText, HostPathsBecomeUtf8FileNames) {
    EXPECT_EQ(CPluginText::WidePath(L"/tmp/\u00C4rzte/nuit d'\u00E9t\u00E9/\U0001F634.edf").native(),
              "/tmp/\xC3\x84rzte/nuit d'\xC3\xA9t\xC3\xA9/\xF0\x9F\x98\xB4.edf");
    EXPECT_TRUE(CPluginText::WidePath(nullptr).empty());
    const wchar_t surrogate[] = {L'x', static_cast<wchar_t>(0xD800), 0};
    EXPECT_EQ(CPluginText::WidePath(surrogate).native(), "x\xEF\xBF\xBD");
}

TEST(PluginText, EdfTextsArePrintableAsciiCutToTheirWidth) {
    EXPECT_EQ(CPluginText::ToPrintableAscii("C3-M2", 16), "C3-M2");
    // The two bytes of the micro sign form one character and give one '?', and the tab gives
    // another.
    EXPECT_EQ(CPluginText::ToPrintableAscii("\xC2\xB5V\tx", 8), "?V?x");
    EXPECT_EQ(CPluginText::ToPrintableAscii("0123456789ABCDEFGH", 16), "0123456789ABCDEF");
    // One '?' for each malformed part, and the characters after it kept.
    EXPECT_EQ(CPluginText::ToPrintableAscii("a\xFF"
                                            "b\xE2\x82"
                                            "c\xC0\xAF",
                                            8),
              "a?b?c??");
    EXPECT_EQ(CPluginText::TrimRight("EEG Fpz-Cz      "), "EEG Fpz-Cz");
    EXPECT_EQ(CPluginText::TrimRight("   "), "");
}

} // namespace
} // namespace QEL::VY7::Plugins
