// The test programs' main. A program runs all its cases in one process, so
// CTest sees one result per program: one whose cases passed but some were
// skipped ends with kSkipped, which CTest reports as skipped
// (SKIP_RETURN_CODE) instead of counting the skipped cases as passed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {
constexpr int kSkipped = 77;
}

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    if (failed != 0)
        return failed;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (unit.skipped_test_count() == 0)
        return 0;
    std::fprintf(stderr, "%d of %d cases skipped:\n", unit.skipped_test_count(), unit.test_to_run_count());
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            if (info.result() != nullptr && info.result()->Skipped())
                std::fprintf(stderr, "  %s.%s\n", suite.name(), info.name());
        }
    }
    return kSkipped;
}
