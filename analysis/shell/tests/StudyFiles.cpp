/*
 * Builds a throwaway study on disk for each test and lets the test read or change its databases
 * with plain SQL. The first StudyFiles object in the process fills a shared template folder, and
 * every object then copies that folder to its own root. Destructors delete both kinds of folder,
 * the template at program exit.
 */
#include "foundation/devicemodels/DeviceModels.h"
#include "StudyFiles.h"

#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteStatement.h"
#include "suitecommon/CInitDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

namespace fs = std::filesystem;
using QEL::VY7::Common::CInitDatabase;

namespace {

// Numbers the root folders within one process; the process id in the path keeps test programs
// running side by side apart.
std::atomic<int> sCount{0};

// The databases are made once per test program and copied for each test.
struct TemplateFolder {
    TemplateFolder()
        : path(fs::temp_directory_path() / ("analysis-shell-" + std::to_string(::getpid()) + "-template")) {
        // Clears what an earlier process with the same id may have left, so the SysDB test in
        // StudyFiles() starts from nothing.
        fs::remove_all(path);
    }
    ~TemplateFolder() {
        std::error_code error;
        // The error_code form doesn't throw on a failed delete; an exception leaving a destructor
        // would end the program.
        fs::remove_all(path, error);
    }
    fs::path path;
};

const fs::path& Template() {
    static const TemplateFolder folder;
    return folder.path;
}

} // namespace

StudyFiles::StudyFiles() {
    m_root = fs::temp_directory_path() /
             ("analysis-shell-" + std::to_string(::getpid()) + "-" + std::to_string(sCount++));
    fs::remove_all(m_root);
    const fs::path& source = Template();
    if (!fs::exists(source / "SysDB")) {
        const fs::path analysis = source / RecordFolder().filename() / "Default";
        // Also creates the template root and the record folder, which must exist before the
        // databases are placed in them.
        fs::create_directories(analysis);
        EXPECT_EQ(CInitDatabase::InitSysDB(source / "SysDB"), 1);
        EXPECT_EQ(
            CInitDatabase::InitPersonalDB(source / RecordFolder().filename() / "PersonalDB", kDeviceJ8Pro),
            1);
        EXPECT_EQ(CInitDatabase::InitSingleAnalysisDB(analysis / "SingleAnalysis", kDeviceJ8Pro), 1);
    }
    fs::copy(source, m_root, fs::copy_options::recursive);
}

StudyFiles::~StudyFiles() {
    std::error_code error;
    fs::remove_all(m_root, error);
}

void StudyFiles::Exec(const fs::path& db, const std::string& sql) {
    Kompex::SQLiteDatabase database(db);
    Kompex::SQLiteStatement statement(&database);
    statement.ExecuteSql(sql);
}

std::vector<std::string> StudyFiles::Rows(const fs::path& db, const std::string& sql) {
    Kompex::SQLiteDatabase database(db);
    Kompex::SQLiteStatement statement(&database);
    statement.Prepare(sql);
    std::vector<std::string> rows;
    while (statement.FetchRow()) {
        std::string row;
        for (int c = 0; c < statement.GetColumnCount(); ++c) {
            if (c > 0)
                row += '|';
            row += statement.IsColumnNull(c) ? std::string("NULL") : statement.GetColumnString(c);
        }
        rows.push_back(row);
    }
    statement.FinalizeQuery();
    return rows;
}
