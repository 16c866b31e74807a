#include "platform/log/CQelLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    explicit CSecondUser(bool active = true) : m_active(active && ::geteuid() == 0) {
        if (!m_active)
            return;
        ::setfsgid(kNobody);
        ::setfsuid(kNobody);
    }
    ~CSecondUser() {
        if (!m_active)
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

private:
    bool m_active;
};

// What one run of the analysis program leaves: whether its log started, the
// file it names and what it said on standard error.
struct ProgramRun {
    bool started = false;
    fs::path used;
    std::string said;
};

ProgramRun RunProgram(const fs::path& logFolder, bool secondUser, const char* line) {
    ProgramRun run;
    CSecondUser user(secondUser);
    testing::internal::CaptureStderr();
    run.started = CQelLog::SetupProgram(ProgramLog::Analysis, logFolder);
    run.used = CQelLog::FilePath();
    QEL_LOG_INFO("%s", line);
    CQelLog::Shutdown();
    run.said = testing::internal::GetCapturedStderr();
    return run;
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
    CEnvironment state("XDG_STATE_HOME", std::nullopt);
    CEnvironment home("HOME", std::nullopt);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CQelLog::Setup("/proc/no-such-place/x.log", 1024, 1));
    EXPECT_EQ(CQelLog::FilePath(), fs::path());
    // One line says why no place took the log; no text of log4cplus.
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        said.find("no log file can be written: /proc/no-such-place/x.log cannot be written by this user ("),
        std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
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
    const ProgramRun run = RunProgram(dir / "Log", true, "a line of the second user's run");
    ASSERT_TRUE(run.started) << run.said;
    const fs::path& used = run.used;
    const std::string& said = run.said;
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

// A member of the group puts links (or other files that are no plain file of
// one name) where the log and the user's own log beside it lie, or a link in
// the place of the log folder or of the folder above it. Whoever runs the
// program, the first user with every right or another user of the group, no
// line goes through them and no folder is made where a link leads: each
// target stays as it was, the run's lines go to the file the program names,
// and standard error says once why the shared log was not used. A folder link
// in a folder only its owner may write (the user's own, or root's) is
// followed: the ordinary set-up keeps its log.
enum class Planted { Nothing, Link, DanglingLink, HardLink, Fifo };
enum class LinkedFolder { None, Log, Parent };

struct PlantedLogCase {
    const char* name;
    Planted shared;
    // Also planted in place of the user's own log beside the shared one.
    bool ownToo;
    // A link to another folder in the place of the log folder or of its parent.
    LinkedFolder linked;
    // The folder holding that link is writable by the group too.
    bool holderShared;
    bool secondUser;
    // Where the user's lines go, below the test folder, and why the shared
    // log was passed over ("{link}" standing for the folder link); null for
    // the shared log itself.
    const char* expected;
    const char* why;
};

void PrintTo(const PlantedLogCase& c, std::ostream* os) {
    *os << c.name;
}

class CQelLogPlanted : public testing::TestWithParam<PlantedLogCase> {};

TEST_P(CQelLogPlanted, NoLineGoesThroughWhatWasPlantedAndTheRunNamesItsLog) {
    const PlantedLogCase& c = GetParam();
    if (c.secondUser && ::geteuid() != 0)
        GTEST_SKIP() << "another user needs root";
    const fs::path dir = FreshDir(std::string("qel-log-planted-") + c.name);
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(dir / "state");
    const fs::path link = dir / (c.linked == LinkedFolder::Parent ? "Documents" : "Log");
    const fs::path logFolder = c.linked == LinkedFolder::Parent ? link / "Log" : link;
    if (c.linked == LinkedFolder::None)
        fs::create_directories(logFolder);
    else
        fs::create_directory_symlink(elsewhere, link);
    const fs::path shared = logFolder / "Analysis.log";
    // The user's own log beside the shared one, named after the program's user.
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    const fs::path own = logFolder / ("Analysis-" + std::string(account->pw_name) + ".log");
    std::vector<fs::path> victims;
    auto plant = [&](const fs::path& at, Planted kind) {
        const fs::path victim = elsewhere / ("victim" + std::to_string(victims.size()) + ".txt");
        switch (kind) {
            case Planted::Nothing:
                return;
            case Planted::Link:
                std::ofstream(victim) << "a file of the user's\n";
                fs::create_symlink(victim, at);
                break;
            case Planted::DanglingLink:
                fs::create_symlink(victim, at);
                break;
            case Planted::HardLink:
                std::ofstream(victim) << "a file of the user's\n";
                fs::create_hard_link(victim, at);
                break;
            case Planted::Fifo:
                ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0);
                break;
        }
        victims.push_back(victim);
    };
    plant(shared, c.shared);
    if (c.ownToo)
        plant(own, c.shared);
    if (c.secondUser)
        CSecondUser::Own(dir);
    ::chmod(dir.c_str(), c.holderShared ? 0775 : 0755);
    CEnvironment state("XDG_STATE_HOME", (dir / "state").string());
    const ProgramRun run = RunProgram(logFolder, c.secondUser, "a line of this run");
    ASSERT_TRUE(run.started) << run.said;
    const fs::path& used = run.used;
    const std::string& said = run.said;
    const std::string lines = ReadAll(used);
    EXPECT_NE(lines.find("a line of this run"), std::string::npos) << lines;
    if (c.why == nullptr) {
        EXPECT_EQ(used, shared);
        EXPECT_EQ(said, "");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(elsewhere / shared.lexically_relative(link))));
        fs::remove_all(dir);
        return;
    }
    EXPECT_EQ(used.parent_path(), dir / c.expected) << used;
    for (const fs::path& victim : victims) {
        if (c.shared == Planted::DanglingLink) {
            EXPECT_FALSE(fs::exists(victim)) << victim;
        } else if (c.shared != Planted::Fifo) {
            EXPECT_EQ(ReadAll(victim), "a file of the user's\n") << victim;
        }
    }
    if (c.linked != LinkedFolder::None) {
        EXPECT_TRUE(fs::is_empty(elsewhere));
    }
    std::string why = c.why;
    if (const std::size_t at = why.find("{link}"); at != std::string::npos)
        why.replace(at, 6, link.string());
    const std::string line = std::string(program_invocation_short_name) + ": the log " + shared.string() +
                             " " + why + "; this run logs to " + used.string();
    EXPECT_EQ(said.rfind(line, 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(lines.find(shared.string() + " " + why), std::string::npos) << lines;
    fs::remove_all(dir);
}

constexpr const char* kFolderLinkRefused =
    "cannot be reached: {link} is a symbolic link in a folder other users may write, which is not followed";

INSTANTIATE_TEST_SUITE_P(
    Log, CQelLogPlanted,
    testing::Values(PlantedLogCase{"SharedLink", Planted::Link, false, LinkedFolder::None, false, false,
                                   "Log", "is a symbolic link, which is not followed"},
                    PlantedLogCase{"SharedLinkOfTheSecondUser", Planted::Link, false, LinkedFolder::None,
                                   false, true, "Log", "is a symbolic link, which is not followed"},
                    PlantedLogCase{"BothLinks", Planted::Link, true, LinkedFolder::None, false, false,
                                   "state/Kestrov/Log", "is a symbolic link, which is not followed"},
                    PlantedLogCase{"BothLinksOfTheSecondUser", Planted::Link, true, LinkedFolder::None, false,
                                   true, "state/Kestrov/Log", "is a symbolic link, which is not followed"},
                    PlantedLogCase{"BothDanglingLinks", Planted::DanglingLink, true, LinkedFolder::None,
                                   false, true, "state/Kestrov/Log",
                                   "is a symbolic link, which is not followed"},
                    PlantedLogCase{"BothHardLinks", Planted::HardLink, true, LinkedFolder::None, false, false,
                                   "state/Kestrov/Log", "has more than one name (a hard link)"},
                    PlantedLogCase{"SharedFifo", Planted::Fifo, false, LinkedFolder::None, false, false,
                                   "Log", "is not a plain file"},
                    PlantedLogCase{"FolderLinkInASharedFolder", Planted::Nothing, false, LinkedFolder::Log,
                                   true, false, "state/Kestrov/Log", kFolderLinkRefused},
                    PlantedLogCase{"FolderLinkInASharedFolderOfTheSecondUser", Planted::Nothing, false,
                                   LinkedFolder::Log, true, true, "state/Kestrov/Log", kFolderLinkRefused},
                    PlantedLogCase{"ParentLinkInASharedFolder", Planted::Nothing, false, LinkedFolder::Parent,
                                   true, false, "state/Kestrov/Log", kFolderLinkRefused},
                    PlantedLogCase{"ParentLinkInASharedFolderOfTheSecondUser", Planted::Nothing, false,
                                   LinkedFolder::Parent, true, true, "state/Kestrov/Log", kFolderLinkRefused},
                    PlantedLogCase{"FolderLinkOfTheOwner", Planted::Nothing, false, LinkedFolder::Log, false,
                                   false, nullptr, nullptr},
                    PlantedLogCase{"ParentLinkOfTheSecondUserAsOwner", Planted::Nothing, false,
                                   LinkedFolder::Parent, false, true, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The rollover renames the older files by name: links planted among them are
// moved or removed themselves, and the files rolled over are plain files.
TEST(CQelLog, RolloverMovesPlantedLinksWithoutWritingThroughThem) {
    const fs::path dir = FreshDir("qel-log-roll-planted");
    fs::create_directories(dir / "elsewhere");
    std::vector<fs::path> victims;
    for (const char* name : {"Small.log.1", "Small.log.2"}) {
        const fs::path victim = dir / "elsewhere" / name;
        std::ofstream(victim) << "a file of the user's\n";
        fs::create_directories(dir / "Log");
        fs::create_symlink(victim, dir / "Log" / name);
        victims.push_back(victim);
    }
    ASSERT_TRUE(CQelLog::Setup(dir / "Log" / "Small.log", 200 * 1024, 2));
    const std::string line(1000, 'x');
    for (int i = 0; i < 500; ++i)
        QEL_LOG_INFO("%s", line.c_str());
    EXPECT_EQ(CQelLog::FilePath(), dir / "Log" / "Small.log");
    CQelLog::Shutdown();
    for (const fs::path& victim : victims)
        EXPECT_EQ(ReadAll(victim), "a file of the user's\n") << victim;
    for (const char* name : {"Small.log", "Small.log.1", "Small.log.2"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "Log" / name))) << name;
    fs::remove_all(dir);
}
