/*
 * Gives each test an empty scratch folder that SetUp creates and Root() hands out. The process id
 * and the test's own names form the path, so test processes running side by side keep apart.
 */
#pragma once
// A fresh folder per test, removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace ReportKitTest {

class StudyDir : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Memory-backed where there is one: the databases sync on every commit.
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        m_root = base / ("reportkit-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                         info->name());
        // A reused process id could meet leftovers of a killed run, so the folder is emptied
        // first.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override {
        // With an error code, a failed removal neither throws nor fails the test.
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    std::filesystem::path Root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

} // namespace ReportKitTest
