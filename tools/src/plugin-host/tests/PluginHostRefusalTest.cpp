// What the plug-ins refuse, told on standard error in the host's own words
// (no log line's time, thread and source): a personal database another user
// replaced (a FIFO, a folder, a dangling link, a second name) named with why,
// and a card conversion into a folder reached through another user's link
// named with the link.

#include "tools/src/plugin-host/tests/PluginHostFixture.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <sys/stat.h>

namespace QEL::Tools::PluginHost::Test {
namespace {

#ifdef MKCARD_TOOL

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PluginHostRefusal : public PluginHost {
protected:
    // Runs the host; what it said on standard error is in `m_said`.
    RunResult HostSaying(const std::string& arguments) {
        const fs::path said = m_dir / "said";
        const RunResult result = Host(arguments + " 2>" + Quoted(said));
        m_said = ReadText(said);
        return result;
    }
    void ExpectNoLogLines() const {
        EXPECT_FALSE(std::regex_search(m_said, std::regex(R"((^|\n)\d{4}-\d\d-\d\d \d\d:\d\d)")))
            << "a log line on standard error: " << m_said;
    }

    std::string m_said;
};

#ifdef DEVICEBRIDGE_FAKE_LIBRARY
struct PlantCase {
    const char* name;
    // Puts the plant at `database` (a personal database there is moved aside first).
    void (*plant)(const fs::path& database, const fs::path& dir);
    const char* why;
    fs::file_type shape;
};

class RefusedDatabase : public PluginHostRefusal, public ::testing::WithParamInterface<PlantCase> {};

// The older-format import writes the stages and events into the study's
// personal database: one in a refused shape is named with why, the import
// fails, and the plant stays as it was.
TEST_P(RefusedDatabase, LegacyImportNamesThePersonalDatabaseAndWhy) {
    const PlantCase& c = GetParam();
    const fs::path old = m_dir / "old.txt";
    const fs::path database = m_dir / "study" / "PersonalDB";
    fs::create_directories(m_dir / "study");
    ASSERT_EQ(
        RunCommand(std::string(MKCARD_TOOL) + " old --duration 600 --types 1,2 --out " + Quoted(old)).status,
        0);
    ASSERT_EQ(RunCommand(std::string(STUDYSTORE_PROBE_TOOL) + " create-personal " + Quoted(database)).status,
              0);
    c.plant(database, m_dir);

    const RunResult imported =
        HostSaying("legacy-import " + Quoted(old) + " --to " + Quoted(m_dir / "study" / "rec") +
                   " --bridge " + Quoted(DEVICEBRIDGE_FAKE_LIBRARY));
    EXPECT_EQ(imported.status, 1);
    EXPECT_NE(m_said.find("plugin-host: The personal database is not written: " + database.string() + " " +
                          c.why + "\n"),
              std::string::npos)
        << m_said;
    ExpectNoLogLines();
    EXPECT_EQ(fs::symlink_status(database).type(), c.shape) << "the plant stays";
}

INSTANTIATE_TEST_SUITE_P(
    PluginHost, RefusedDatabase,
    ::testing::Values(PlantCase{"Fifo",
                                [](const fs::path& db, const fs::path&) {
                                    fs::remove(db);
                                    ASSERT_EQ(::mkfifo(db.c_str(), 0666), 0);
                                },
                                "is not a plain file (a FIFO)", fs::file_type::fifo},
                      PlantCase{"Folder",
                                [](const fs::path& db, const fs::path&) {
                                    fs::remove(db);
                                    fs::create_directory(db);
                                },
                                "is not a plain file (a folder)", fs::file_type::directory},
                      PlantCase{"DanglingLink",
                                [](const fs::path& db, const fs::path& dir) {
                                    fs::remove(db);
                                    fs::create_symlink(dir / "no-such-database", db);
                                },
                                "is a symbolic link, which is not followed", fs::file_type::symlink},
                      PlantCase{"SecondName",
                                [](const fs::path& db, const fs::path& dir) {
                                    fs::create_hard_link(db, dir / "backup");
                                },
                                "has more than one name (a hard link)", fs::file_type::regular}),
    [](const ::testing::TestParamInfo<PlantCase>& info) { return std::string(info.param.name); });
#endif

struct CardCase {
    const char* name;
    const char* mkcard; // mkcard's arguments before --out
    const char* command;
};

class CardIntoALinkedFolder : public PluginHostRefusal, public ::testing::WithParamInterface<CardCase> {};

// A card record converted into a folder reached through a link another user
// put in a folder others may write: the conversion fails saying which folder
// cannot be made and why (the link named), and nothing is written behind the
// link.
TEST_P(CardIntoALinkedFolder, SaysWhyTheFolderCannotBeMade) {
    const CardCase& c = GetParam();
    const fs::path card = m_dir / "card";
    ASSERT_EQ(RunCommand(std::string(MKCARD_TOOL) + " " + c.mkcard + " --out " + Quoted(card)).status, 0);
    const fs::path shared = m_dir / "shared";
    const fs::path elsewhere = m_dir / "elsewhere";
    fs::create_directories(shared);
    fs::create_directories(elsewhere);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    fs::create_directory_symlink(elsewhere, shared / "study");
    const fs::path target = shared / "study" / "SD_RawData";

    const RunResult converted = HostSaying(std::string(c.command) + " " + Quoted(card / "CARD.idx") +
                                           " --record 1 --to " + Quoted(target));
    EXPECT_EQ(converted.status, 1);
    EXPECT_EQ(converted.LastLine(), "1031 2 0");
    EXPECT_NE(m_said.find("Cannot create the recording: " + target.string() +
                          " cannot be made: " + (shared / "study").string() +
                          " is a symbolic link in a folder other users may write, which is not followed\n"),
              std::string::npos)
        << m_said;
    ExpectNoLogLines();
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing written behind the link";
}

INSTANTIATE_TEST_SUITE_P(
    PluginHost, CardIntoALinkedFolder,
    ::testing::Values(CardCase{"Sd", "sd --records 1 --seconds 20 --model J8", "sd-convert"},
                      CardCase{"Tf", "tf --variant B --records 1 --seconds 30", "tf-convert"}),
    [](const ::testing::TestParamInfo<CardCase>& info) { return std::string(info.param.name); });

#endif

} // namespace
} // namespace QEL::Tools::PluginHost::Test
