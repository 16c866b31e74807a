/*
 * Checks reading and writing of INI files through the profile functions, using one Test.ini in a
 * folder made for each test. Reading tests write raw bytes with WriteFile and query them; writing
 * tests call WritePrivateProfileString and compare the whole file through ReadFile, so comments,
 * order and line ends count too. One test uses CPartialFile directly to plant leftovers of other
 * writers and shows that a write clears them.
 */
#include "platform/win32/PrivateProfile.h"

#include "platform/win32/CPartialFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace QEL::Win32 {
namespace {

class PrivateProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time in separate folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("win32-ini-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        m_file = m_folder / "Test.ini";
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    void WriteFile(const std::string& content) {
        std::ofstream out(m_file, std::ios::binary);
        out << content;
    }
    std::string ReadFile() const {
        std::ifstream in(m_file, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_file;
};

TEST_F(PrivateProfileTest, MissingFileSectionOrKeyGivesDefault) {
    // The first two calls run before Test.ini exists, so a missing file acts like a missing key
    // and is no error.
    EXPECT_EQ(GetPrivateProfileString("config", "ip", "127.0.0.1", m_file), "127.0.0.1");
    EXPECT_EQ(GetPrivateProfileInt("config", "port", 8000, m_file), 8000);
    WriteFile("[config]\nip=10.0.0.2\n");
    EXPECT_EQ(GetPrivateProfileString("other", "ip", "d", m_file), "d");
    EXPECT_EQ(GetPrivateProfileString("config", "port", "d", m_file), "d");
}

TEST_F(PrivateProfileTest, ReadsWithCaseInsensitiveNamesAndTrimmedValues) {
    // The byte order mark must not hide the first line. Of the two Config sections the first one
    // wins, so its ip is returned and the later one is ignored. Quotes are stripped but protect
    // the blanks inside them, while unquoted values are trimmed.
    WriteFile("\xEF\xBB\xBF; leading comment\r\n"
              "[Other]\r\n"
              "IP = wrong\r\n"
              "[ Config ]\r\n"
              "# note\r\n"
              "  Ip  =  10.0.0.2  \r\n"
              "name=\"  Schlaflabor Zürich \"\r\n"
              "empty=\r\n"
              "[Config]\r\n"
              "ip=second section ignored\r\n");
    EXPECT_EQ(GetPrivateProfileString("CONFIG", "iP", "", m_file), "10.0.0.2");
    EXPECT_EQ(GetPrivateProfileString("config", "NAME", "", m_file), "  Schlaflabor Zürich ");
    // A key that is present with no value gives the empty string; the default is only for a key
    // that is absent.
    EXPECT_EQ(GetPrivateProfileString("config", "empty", "d", m_file), "");
    EXPECT_EQ(GetPrivateProfileString("other", "ip", "", m_file), "wrong");
}

TEST_F(PrivateProfileTest, ParsesIntegersByTheirLeadingDigits) {
    struct Case {
        const char* value;
        int expected;
    };
    // Parsing takes an optional sign and the digits directly after it. "12abc" stops at the letter
    // and gives 12, "0x10" stops at the x and gives 0. "- 3" has no digit after its sign, so it
    // gives the default -1, and numbers beyond the int range are clamped to its ends.
    const Case cases[] = {
        {"42", 42},
        {"  17  ", 17},
        {"12abc", 12},
        {"-5", -5},
        {"+9", 9},
        {"abc", -1},
        {"", -1},
        {"- 3", -1},
        {"0x10", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        WriteFile(std::string("[s]\nk=") + c.value + "\n");
        EXPECT_EQ(GetPrivateProfileInt("s", "k", -1, m_file), c.expected) << "value \"" << c.value << "\"";
    }
}

TEST_F(PrivateProfileTest, WriteCreatesFileAndSectionAndRoundTrips) {
    ASSERT_TRUE(WritePrivateProfileString("Report", "WordOutputPath", "/home/ü/out", m_file));
    ASSERT_TRUE(WritePrivateProfileString("Other", "ShowMinSpo2Value", "70", m_file));
    // The lower-case "report" must find the existing [Report] section. The new key goes to the end
    // of that section, ahead of [Other], and the header keeps its first spelling.
    ASSERT_TRUE(WritePrivateProfileString("report", "PdfOutputPath", "/pdf", m_file));
    EXPECT_EQ(GetPrivateProfileString("REPORT", "wordoutputpath", "", m_file), "/home/ü/out");
    EXPECT_EQ(GetPrivateProfileString("Report", "PdfOutputPath", "", m_file), "/pdf");
    EXPECT_EQ(GetPrivateProfileInt("other", "showminspo2value", 65, m_file), 70);
    EXPECT_EQ(ReadFile(), "[Report]\nWordOutputPath=/home/ü/out\nPdfOutputPath=/pdf\n\n"
                          "[Other]\nShowMinSpo2Value=70\n");
}

TEST_F(PrivateProfileTest, WriteKeepsCommentsOrderAndLineEnds) {
    WriteFile("; settings\r\n[A]\r\nx=1 ; kept\r\n; about y\r\nY=2\r\n\r\n[B]\r\nz=3\r\n");
    ASSERT_TRUE(WritePrivateProfileString("a", "y", "20", m_file));
    ASSERT_TRUE(WritePrivateProfileString("A", "w", "new", m_file));
    // Changing y rewrites only the value: Y=2 becomes Y=20 with its capital letter kept. The new
    // key w lands after the last entry of [A] but before the blank line that separates [B], and it
    // takes the file's \r\n ending.
    EXPECT_EQ(ReadFile(),
              "; settings\r\n[A]\r\nx=1 ; kept\r\n; about y\r\nY=20\r\nw=new\r\n\r\n[B]\r\nz=3\r\n");
    EXPECT_TRUE(std::filesystem::directory_iterator(m_folder)->path() == m_file)
        << "no temporary file is left";
}

// A writer killed halfway left its partial file: the next write removes it;
// one whose writer still runs stays.
TEST_F(PrivateProfileTest, WriteRemovesWhatAKilledWriterLeftAndKeepsARunningOnes) {
    const int folder = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string dead;
    std::string running;
    ::close(CPartialFile::Create(folder, m_file.filename().string(), 0644, dead));
    // The first file's descriptor was closed at once, which makes it abandoned. This one stays
    // open across the write and so counts as being written.
    const int held = CPartialFile::Create(folder, m_file.filename().string(), 0644, running);
    ::close(folder);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", m_file));
    ::close(held);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        names.insert(entry.path().filename().string());
    // The full set of names is compared, so this also shows that the write left no partial file of
    // its own.
    EXPECT_EQ(names, (std::set<std::string>{m_file.filename().string(), running}));
    EXPECT_EQ(ReadFile(), "[s]\nk=v\n");
}

TEST_F(PrivateProfileTest, WriteRejectsTextThatWouldInjectLines) {
    WriteFile("[s]\nk=1\n");
    const std::string before = ReadFile();
    // Each refused text would change the file's structure: a line break starts new lines, "]" ends
    // the header early and "=" moves the split between key and value. An empty section or a blank
    // key could not be named at all.
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "2\n[evil]\nx=1", m_file));
    EXPECT_FALSE(WritePrivateProfileString("s]x", "k", "2", m_file));
    EXPECT_FALSE(WritePrivateProfileString("s", "k=j", "2", m_file));
    EXPECT_FALSE(WritePrivateProfileString("", "k", "2", m_file));
    EXPECT_FALSE(WritePrivateProfileString("s", " ", "2", m_file));
    EXPECT_EQ(ReadFile(), before);
}

TEST_F(PrivateProfileTest, WriteFailsCleanlyWhenFolderIsMissing) {
    // A write creates a missing file but not a missing folder; it reports failure.
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", m_folder / "missing" / "x.ini"));
}

} // namespace
} // namespace QEL::Win32
