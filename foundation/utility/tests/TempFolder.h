/*
 * Gives a test its own directory, named after the running test and the process id so that separate
 * test processes stay apart. Construction starts it empty, the helpers create missing parents as
 * they go, and destruction deletes the tree. A second object alive in the same test gets the same
 * path and empties the first one's folder.
 */
#pragma once
// A fresh folder under the system temp folder, removed with the object.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

class TempFolder {
public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("utility-") + (info != nullptr ? info->name() : "test") + "-" +
                           std::to_string(::getpid());
        // A parameterised name such as "Reads/0" would otherwise add a directory level; it becomes
        // "Reads_0".
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        // The non-throwing overload, as an exception must not leave a destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    std::filesystem::path Write(const std::filesystem::path& relative,
                                const std::string& content = "x") const {
        std::filesystem::path p = m_path / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    std::filesystem::path Folder(const std::filesystem::path& relative) const {
        std::filesystem::create_directories(m_path / relative);
        return m_path / relative;
    }

private:
    std::filesystem::path m_path;
};
