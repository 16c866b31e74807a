/*
 * Tests a file mapping that shows one window of a file at a time. Offsets passed to it are
 * positions in the file, and a pointer is given out only for ranges inside the current window.
 * Open comes first, then ReMapping to choose the window, then GetBuffer and Flush; Close ends it.
 * Each test gets a fresh file of 1,000,000 bytes with a known pattern.
 */
#include "foundation/uitoolkit/CMemFileMapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using QEL::Util::CMemFileMapping;

namespace {

class CMemFileMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_folder = fs::temp_directory_path() / ("mapping-test-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        m_file = m_folder / "data.bin";
        std::string bytes(1000000, '\0');
        // 65536 is no multiple of 251, so a window placed one step of 65536 off would show a
        // different byte at the same offset.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i % 251);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a test maps it.
        std::ofstream(m_file, std::ios::binary) << bytes;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string ReadBack() const {
        std::ifstream in(m_file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path m_folder;
    fs::path m_file;
};

TEST_F(CMemFileMappingTest, WindowStartsOnTheGranularityAndIsReusedWhenItCovers) {
    CMemFileMapping mapping;
    ASSERT_EQ(mapping.Open(m_file, 0), 1);
    EXPECT_EQ(mapping.GetFileSize(), 1000000);
    EXPECT_EQ(mapping.GetFilePath(), m_file);
    EXPECT_EQ(mapping.GetBuffer(100000, 1), nullptr) << "no window yet";

    ASSERT_EQ(mapping.ReMapping(100000, 200000), 1);
    // The start 100000 is rounded down to 65536, which puts byte 100000 at 100000 - 65536 = 34464
    // in the window. The end is exclusive, so 199999 is the last offset served.
    auto* windowStart = static_cast<unsigned char*>(mapping.GetBuffer(65536, 1));
    auto* byte = static_cast<unsigned char*>(mapping.GetBuffer(100000, 1));
    ASSERT_NE(windowStart, nullptr);
    EXPECT_EQ(byte, windowStart + 34464);
    EXPECT_EQ(*byte, 100000 % 251);
    EXPECT_EQ(mapping.GetBuffer(65535, 1), nullptr);
    EXPECT_EQ(mapping.GetBuffer(200000, 1), nullptr) << "the window end is outside";
    EXPECT_NE(mapping.GetBuffer(199999, 1), nullptr);

    // The new range lies inside the current window, so nothing is mapped anew and pointers already
    // handed out stay valid.
    ASSERT_EQ(mapping.ReMapping(120000, 150000), 1);
    EXPECT_EQ(mapping.GetBuffer(100000, 1), byte) << "the covering window stays";
}

TEST_F(CMemFileMappingTest, RefusesEmptyInvertedAndOversizeRanges) {
    CMemFileMapping mapping;
    EXPECT_EQ(mapping.ReMapping(0, 10), 0) << "not open";
    ASSERT_EQ(mapping.Open(m_file, 0), 1);
    EXPECT_EQ(mapping.ReMapping(5, 5), 0);
    EXPECT_EQ(mapping.ReMapping(10, 5), 0);
    EXPECT_EQ(mapping.ReMapping(-1, 5), 0);
    // The end may equal the file size, 1000000, but one more is refused.
    EXPECT_EQ(mapping.ReMapping(999000, 1000001), 0);
    EXPECT_EQ(mapping.ReMapping(999000, 1000000), 1);
    EXPECT_EQ(mapping.GetBuffer(1000000, 1), nullptr);
}

TEST_F(CMemFileMappingTest, WritesReachTheFileAfterFlush) {
    CMemFileMapping mapping;
    ASSERT_EQ(mapping.Open(m_file, 0), 1);
    ASSERT_EQ(mapping.ReMapping(300000, 300100), 1);
    std::memcpy(mapping.GetBuffer(300010, 5), "HELLO", 5);
    EXPECT_EQ(mapping.Flush(300010, 5), 1);
    // 300010 + 200 = 300210 lies beyond the window end at 300100.
    EXPECT_EQ(mapping.Flush(300010, 200), 0) << "past the window";
    EXPECT_EQ(mapping.Flush(-1, 5), 0);
    EXPECT_EQ(mapping.Flush(), 1);
    mapping.Close();
    EXPECT_EQ(mapping.IsOpen(), 0);
    EXPECT_TRUE(mapping.GetFilePath().empty());
    EXPECT_EQ(mapping.Flush(), 0);
    // Read through an ordinary stream after Close, so the bytes come from the file and not from
    // the mapping.
    EXPECT_EQ(ReadBack().substr(300010, 5), "HELLO");
}

TEST_F(CMemFileMappingTest, MissingAndEmptyFilesDoNotOpen) {
    CMemFileMapping mapping;
    EXPECT_EQ(mapping.Open(m_folder / "missing.bin", 0), 0);
    // Creates a file of length 0, which leaves nothing to map.
    std::ofstream(m_folder / "empty.bin").close();
    EXPECT_EQ(mapping.Open(m_folder / "empty.bin", 0), 0);
    EXPECT_EQ(mapping.Open(m_folder, 0), 0) << "a folder is no file";
    EXPECT_EQ(mapping.IsOpen(), 0);
}

} // namespace
