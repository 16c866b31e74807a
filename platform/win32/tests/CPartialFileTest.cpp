/*
 * Checks how partial files are recognised, created, classified and cleaned up. Name recognition
 * needs only strings; the other tests work in a real temporary folder and pass its open descriptor
 * to Create, StateOf and RemoveAbandoned. A live writer is a descriptor from Create that stays
 * open, a dead one is a forked child that created its file and exited. Each test compares StateOf
 * or the count from RemoveAbandoned with what is then left on disk.
 */
#include "platform/win32/CPartialFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QEL::Win32 {
namespace {

namespace fs = std::filesystem;

TEST(CPartialFile, KnowsOnlyItsOwnNames) {
    struct Case {
        const char* name;
        // Read only for rows with partial set, so the refused names leave it empty.
        const char* target;
        bool partial;
    };
    const Case cases[] = {
        {".night.edf.partial-J3SY51", "night.edf", true},
        {".Signal.fill.partial-000000", "Signal.fill", true},
        {".a.partial-abcdef", "a", true},
        {"night.edf.partial-J3SY51", "", false}, // not hidden
        {".night.edf.J3SY51", "", false},        // an older writer's name
        {".night.edf.partial-J3SY5", "", false}, // five letters
        {".night.edf.partial-J3SY5!", "", false},
        {"..partial-J3SY51", "", false}, // no target
        {".nfs0001", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CPartialFile::IsPartialName(c.name), c.partial) << c.name;
        if (c.partial) {
            EXPECT_TRUE(CPartialFile::IsPartialOf(c.name, c.target)) << c.name;
            EXPECT_FALSE(CPartialFile::IsPartialOf(c.name, "other")) << c.name;
        }
    }
}

class CPartialFileTest : public testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() / ("win32-partial-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same process id would add files to the counts
        // RemoveAbandoned returns.
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        // An O_PATH descriptor can anchor openat-style calls but cannot be read for its entries,
        // so RemoveAbandoned has to cope with a folder handle of that kind.
        m_folder = ::open(m_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(m_folder, 0);
    }
    void TearDown() override {
        ::close(m_folder);
        fs::remove_all(m_root);
    }

    // A partial file of `target` made by a child that then dies without a
    // word, as a killed writer does; its name.
    std::string LeftByAKilledWriter(const std::string& target) {
        int pipe[2];
        EXPECT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        // The child leaves through _exit, so no destructor and no test code of the copied process
        // runs. The kernel closes the descriptor from Create, while the file stays.
        if (child == 0) {
            std::string name;
            const int descriptor = CPartialFile::Create(m_folder, target, 0644, name);
            if (descriptor >= 0)
                (void)!::write(pipe[1], name.data(), name.size());
            ::_exit(descriptor >= 0 ? 0 : 1);
        }
        ::close(pipe[1]);
        char buffer[256];
        // The parent's write end is closed by now. A child that fails and writes nothing therefore
        // gives end of file, n == 0, and not a read that blocks forever.
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        ::close(pipe[0]);
        // Once waitpid returns, the child's descriptors are closed, so callers see a file whose
        // writer is certainly gone.
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_GT(n, 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }

    fs::path m_root;
    int m_folder = -1;
};

TEST_F(CPartialFileTest, AWriterStillWritingKeepsItsFileAndADeadOnesFileGoes) {
    std::string writing;
    const int descriptor = CPartialFile::Create(m_folder, "night.edf", 0644, writing);
    ASSERT_GE(descriptor, 0);
    EXPECT_TRUE(CPartialFile::IsPartialOf(writing, "night.edf"));
    const std::string dead = LeftByAKilledWriter("night.edf");
    const std::string otherTarget = LeftByAKilledWriter("Events.txt");
    std::ofstream(m_root / ".night.edf.J3SY51") << "not ours";

    EXPECT_EQ(CPartialFile::StateOf(m_folder, writing), CPartialFile::State::BeingWritten);
    EXPECT_EQ(CPartialFile::StateOf(m_folder, dead), CPartialFile::State::Abandoned);
    // Four candidates, one removal: `writing` is still held, `otherTarget` belongs to Events.txt,
    // and the name without ".partial-" is not recognised.
    EXPECT_EQ(CPartialFile::RemoveAbandoned(m_folder, "night.edf"), 1);
    EXPECT_TRUE(fs::exists(m_root / writing));
    EXPECT_FALSE(fs::exists(m_root / dead));
    EXPECT_TRUE(fs::exists(m_root / otherTarget)) << "only the given target's leftovers go";
    EXPECT_TRUE(fs::exists(m_root / ".night.edf.J3SY51"));

    // Without a target every abandoned partial file counts, and only the one for Events.txt is
    // left.
    EXPECT_EQ(CPartialFile::RemoveAbandoned(m_folder), 1);
    EXPECT_FALSE(fs::exists(m_root / otherTarget));
    ::close(descriptor);
    // The state follows the open descriptor, not the process: this process still runs, yet closing
    // the descriptor makes its file abandoned.
    EXPECT_EQ(CPartialFile::StateOf(m_folder, writing), CPartialFile::State::Abandoned);
}

TEST_F(CPartialFileTest, ALinkFifoOrSecondNameUnderAPartialNameIsNoneOfOurs) {
    std::ofstream(m_root / "precious") << "kept";
    fs::create_symlink(m_root / "precious", m_root / ".precious.partial-AAAAAA");
    ASSERT_EQ(::mkfifo((m_root / ".pipe.partial-BBBBBB").c_str(), 0644), 0);
    std::ofstream(m_root / "twice") << "kept";
    // The link raises the file's link count to 2, which sets it apart from a partial file that has
    // just one name.
    fs::create_hard_link(m_root / "twice", m_root / ".twice.partial-CCCCCC");
    fs::create_directory(m_root / ".folder.partial-DDDDDD");

    for (const char* name : {".precious.partial-AAAAAA", ".pipe.partial-BBBBBB", ".twice.partial-CCCCCC",
                             ".folder.partial-DDDDDD"})
        EXPECT_EQ(CPartialFile::StateOf(m_folder, name), CPartialFile::State::NotPartial) << name;
    EXPECT_EQ(CPartialFile::RemoveAbandoned(m_folder), 0);
    EXPECT_TRUE(fs::is_symlink(m_root / ".precious.partial-AAAAAA"));
    EXPECT_EQ(fs::hard_link_count(m_root / "twice"), 2u);
}

} // namespace
} // namespace QEL::Win32
