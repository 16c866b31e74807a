/*
 * Supplies the tests with scratch folders, generated record folders, child-process runs, one-value
 * database reads and the English texts. MakeStudy goes through RunCommand, whose captured output
 * becomes the text of the exception when the tool fails. Programs and language file are both found
 * below BinDir, which is fixed at build time.
 */
#include "studydesk/tests/DeskFixture.h"

#include "platform/langpack/CQelLangPack.h"

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace QEL::VY7::StudyDesk::DeskTest {

CScratch::CScratch(const std::string& name) {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // The process id keeps test programs running side by side apart. Within one process each live
    // CScratch needs its own name, because the constructor empties the folder first.
    m_root = base / ("studydesk-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
}

CScratch::~CScratch() {
    // With an error code remove_all reports a failed removal without throwing, which a destructor
    // must not do.
    std::error_code error;
    fs::remove_all(m_root, error);
}

fs::path BinDir() {
    return fs::path(SUITE_BINARY_DIR) / "bin";
}

int RunCommand(const std::vector<std::string>& arguments, std::string* output) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string text;
    std::array<char, 4096> buffer{};
    ssize_t got = 0;
    // Read to end of file before waiting: a child with more output than the pipe holds would
    // otherwise block in write while the parent blocks in waitpid.
    while ((got = ::read(pipeFds[0], buffer.data(), buffer.size())) > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (output != nullptr) {
        *output = text;
    }
    // A child ended by a signal gives -1; one whose execv failed gives 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path MakeStudy(const fs::path& records, const std::string& guid) {
    std::string output;
    const int status = RunCommand(
        {(BinDir() / "make-study").string(), records.string(), "--guid", guid, "--duration", "00:03:00"},
        &output);
    if (status != 0) {
        throw std::runtime_error("make-study failed: " + output);
    }
    return records / ("{" + guid + "}");
}

// A failed open, a bad statement, no row and a NULL value all give an empty string, so tests
// expecting "0" can tell a count from a failure.
std::string QueryText(const fs::path& database, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string text;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* value = sqlite3_column_text(statement, 0);
            text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return text;
}

void UseEnglish() {
    static LANGPACK::CQelLangPack english;
    static const bool loaded = english.LoadFile(BinDir() / "lang" / "English.lang") == 1;
    (void)loaded;
    // Again each time: a test before may have left another language current.
    LANGPACK::CQelLangPack::SetCurrent(&english);
}

} // namespace QEL::VY7::StudyDesk::DeskTest
