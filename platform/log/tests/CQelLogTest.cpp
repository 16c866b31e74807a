#include "platform/log/CQelLog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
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

// An environment variable set (or unset) for the life of the object.
class CEnvironment {
public:
    CEnvironment(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~CEnvironment() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    CEnvironment(const CEnvironment&) = delete;
    CEnvironment& operator=(const CEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// While it lives, this thread meets files as another user of the folder: run
// as root, nobody (65534), without root's right to pass over a file's mode.
class CSecondUser {
public:
    static constexpr uid_t kNobody = 65534;
    CSecondUser() {
        if (::geteuid() != 0)
            return;
        ::setfsgid(kNobody);
        ::setfsuid(kNobody);
    }
    ~CSecondUser() {
        if (::geteuid() != 0)
            return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    CSecondUser(const CSecondUser&) = delete;
    CSecondUser& operator=(const CSecondUser&) = delete;
    // Before the switch: `path` and all below it become that user's.
    static void Own(const fs::path& path) {
        if (::geteuid() != 0)
            return;
        (void)!::lchown(path.c_str(), kNobody, kNobody);
        for (const auto& entry : fs::recursive_directory_iterator(path))
            (void)!::lchown(entry.path().c_str(), kNobody, kNobody);
    }
    // Before the switch: `path` is the first user's and that user alone may change it.
    static void LeaveToTheFirstUser(const fs::path& path, mode_t mode) {
        if (::geteuid() == 0)
            (void)!::chown(path.c_str(), 0, 0);
        ::chmod(path.c_str(), ::geteuid() == 0 ? mode : mode & 0555);
    }
};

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
    CEnvironment state("XDG_STATE_HOME", std::nullopt);
    CEnvironment home("HOME", std::nullopt);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CQelLog::Setup("/proc/no-such-place/x.log", 1024, 1));
    EXPECT_EQ(CQelLog::FilePath(), fs::path());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "");
    QEL_LOG_WARN("still logging after a failed set-up");
}

// A lab's shared log folder: the first user's analysis made the log (mode
// 0644). A later user of the group leaves that file as it is and gets every
// line in a file of its own: beside the shared one where the folder takes
// it, else in the user's state folder. Standard error names that file once,
// in the program's words; no text of log4cplus reaches it.
struct SharedLogCase {
    const char* name;
    bool folderWritable;
    // Where the user's lines go, below the test folder.
    const char* expected;
};

class CQelLogSharedFolder : public testing::TestWithParam<SharedLogCase> {};

TEST_P(CQelLogSharedFolder, AnotherUsersLogIsLeftAndEveryLineGoesToTheFileNamed) {
    const SharedLogCase& c = GetParam();
    const fs::path dir = FreshDir(std::string("qel-log-shared-") + c.name);
    const fs::path shared = dir / "Log" / "Analysis.log";
    fs::create_directories(dir / "Log");
    fs::create_directories(dir / "state");
    std::ofstream(shared) << "the first user's line\n";
    CSecondUser::Own(dir);
    CSecondUser::LeaveToTheFirstUser(shared, 0644);
    if (!c.folderWritable)
        CSecondUser::LeaveToTheFirstUser(dir / "Log", 0755);
    CEnvironment state("XDG_STATE_HOME", (dir / "state").string());
    std::string said;
    fs::path used;
    {
        CSecondUser user;
        testing::internal::CaptureStderr();
        const bool started = CQelLog::SetupProgram(ProgramLog::Analysis, dir / "Log");
        used = CQelLog::FilePath();
        QEL_LOG_INFO("a line of the second user's run");
        CQelLog::Shutdown();
        said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started) << said;
    }
    EXPECT_EQ(used.parent_path(), dir / c.expected) << used;
    EXPECT_NE(used, shared);
    EXPECT_EQ(said, std::string(program_invocation_short_name) + ": the log " + shared.string() +
                        " cannot be written by this user (Permission denied); this run logs to " +
                        used.string() + "\n");
    EXPECT_EQ(ReadAll(shared), "the first user's line\n");
    const std::string own = ReadAll(used);
    EXPECT_NE(own.find(shared.string() + " cannot be written by this user"), std::string::npos) << own;
    EXPECT_NE(own.find("a line of the second user's run"), std::string::npos) << own;
    ::chmod((dir / "Log").c_str(), 0755);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Log, CQelLogSharedFolder,
                         testing::Values(SharedLogCase{"FolderOfTheGroup", true, "Log"},
                                         SharedLogCase{"FolderOfTheFirstUser", false, "state/Kestrov/Log"}),
                         [](const auto& info) { return std::string(info.param.name); });
