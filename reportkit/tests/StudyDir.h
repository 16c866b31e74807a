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
        m_root = std::filesystem::temp_directory_path() / ("reportkit-" + std::to_string(::getpid()) + "-" +
                                                           info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    std::filesystem::path Root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

} // namespace ReportKitTest
