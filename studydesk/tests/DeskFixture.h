#pragma once
// Scratch folders, make-study record folders and the English texts for the
// data manager's tests.

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::StudyDesk::DeskTest {

// A folder removed with everything below it at the end of the scope.
class CScratch {
public:
    explicit CScratch(const std::string& name);
    ~CScratch();
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;
    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

// Runs bin/make-study to write the record folder `records/{GUID}` (`guid`
// without braces, upper case); the path.
std::filesystem::path MakeStudy(const std::filesystem::path& records, const std::string& guid);

// The output of a command (argument vector, no shell); the exit status.
int RunCommand(const std::vector<std::string>& arguments, std::string* output = nullptr);

// The first column of the first row of a query, through sqlite3's C API.
std::string QueryText(const std::filesystem::path& database, const std::string& sql);

// Makes the English texts beside the programs the current language (read once).
void UseEnglish();

std::filesystem::path BinDir();

} // namespace QEL::VY7::StudyDesk::DeskTest
