#pragma once
// A small study on disk for the accessor's tests: a fresh folder holding a
// system database, a record folder with its personal database and one
// analysis ("Default") of a J8 Pro, all made by CInitDatabase. Raw SQL helpers
// reach the files without the code under test.

#include <filesystem>
#include <string>
#include <vector>

class StudyFiles {
public:
    StudyFiles();
    ~StudyFiles();
    StudyFiles(const StudyFiles&) = delete;
    StudyFiles& operator=(const StudyFiles&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path SysDb() const { return m_root / "SysDB"; }
    std::filesystem::path RecordFolder() const { return m_root / "{5EED0001-0000-4000-8000-000000000001}"; }
    std::filesystem::path AnalysisFolder() const { return RecordFolder() / "Default"; }
    std::filesystem::path AnalysisDb() const { return AnalysisFolder() / "SingleAnalysis"; }
    std::filesystem::path PersonalDb() const { return RecordFolder() / "PersonalDB"; }

    // Runs one statement on a file through a connection of its own.
    static void Exec(const std::filesystem::path& db, const std::string& sql);
    // Rows of a query, columns joined by '|', NULL as "NULL".
    static std::vector<std::string> Rows(const std::filesystem::path& db, const std::string& sql);

private:
    std::filesystem::path m_root;
};
