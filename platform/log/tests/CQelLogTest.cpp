#include "platform/log/CQelLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using QEL::Log::CQelLog;
using QEL::Log::ProgramLog;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path FreshDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    return d;
}

void LogSomething() {
    QEL_LOG_ERROR("copy of %s failed with %d", "table", 7);
}

} // namespace

TEST(CQelLog, LogsWithoutSetupAndDoesNotCrash) {
    QEL_LOG_INFO("info without a set-up");
    QEL_LOG_WARN("warn without a set-up %d", 1);
    SUCCEED();
}

TEST(CQelLog, EntryCarriesFileLineFunctionAndLevel) {
    fs::path dir = FreshDir("qel-log");
    ASSERT_TRUE(CQelLog::SetupProgram(ProgramLog::Analysis, dir / "logs"));
    LogSomething();
    CQelLog::Shutdown();
    std::string text = ReadAll(dir / "logs" / "Analysis.log");
    EXPECT_NE(text.find("ERROR"), std::string::npos) << text;
    EXPECT_NE(text.find("CQelLogTest.cpp:"), std::string::npos) << text;
    EXPECT_NE(text.find("LogSomething"), std::string::npos) << text;
    EXPECT_NE(text.find("copy of table failed with 7"), std::string::npos) << text;
    fs::remove_all(dir);
}

TEST(CQelLog, RollsOverAtTheSizeLimit) {
    fs::path dir = FreshDir("qel-log-roll");
    ASSERT_TRUE(CQelLog::Setup(dir / "Small.log", 200 * 1024, 2));
    std::string line(1000, 'x');
    for (int i = 0; i < 800; ++i)
        QEL_LOG_INFO("%s", line.c_str());
    CQelLog::Shutdown();
    EXPECT_TRUE(fs::exists(dir / "Small.log.1"));
    EXPECT_TRUE(fs::exists(dir / "Small.log.2"));
    EXPECT_FALSE(fs::exists(dir / "Small.log.3"));
    EXPECT_LE(fs::file_size(dir / "Small.log"), 210u * 1024u);
    fs::remove_all(dir);
}

// log4cplus's own warnings (an appender removed that was never added) reach
// the user's terminal: a set-up, a second one and the shutdown say nothing.
TEST(CQelLog, SetUpAgainAndShutDownWithoutAWordOnStderr) {
    fs::path dir = FreshDir("qel-log-quiet");
    testing::internal::CaptureStderr();
    const bool first = CQelLog::Setup(dir / "One.log", 1024 * 1024, 1);
    const bool second = CQelLog::SetupProgram(ProgramLog::Analysis, dir);
    CQelLog::Shutdown();
    CQelLog::Shutdown();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(said, "");
    fs::remove_all(dir);
}

TEST(CQelLog, ProgramFileNames) {
    EXPECT_STREQ(CQelLog::FileNameOf(ProgramLog::Analysis), "Analysis.log");
    EXPECT_STREQ(CQelLog::FileNameOf(ProgramLog::Acquisition), "Acquisition.log");
    EXPECT_STREQ(CQelLog::FileNameOf(ProgramLog::StudyDesk), "StudyDesk.log");
}

TEST(CQelLog, UnwritableFolderFailsCleanly) {
    EXPECT_FALSE(CQelLog::Setup("/proc/no-such-place/x.log", 1024, 1));
    QEL_LOG_WARN("still logging after a failed set-up");
}
