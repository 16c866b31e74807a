#include "buffer/CKXBuffer.h"

#include "buffer/CLostTime.h"
#include "buffer/tests/AnotherUser.h"
#include "buffer/tests/RecordingFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::CLostTime;
using namespace BufferTest;

namespace {

// What another user or a backup leaves at the fill file's name.
enum class AtFillName { SecondName, SecondNameBefore, SymbolicLink, Fifo };

struct FillNameCase {
    const char* name;
    AtFillName at;
};

class FillFileName : public TempFolderTest, public testing::WithParamInterface<FillNameCase> {};

std::vector<std::string> PartialFilesIn(const fs::path& folder) {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".partial-") != std::string::npos)
            left.push_back(entry.path().filename().string());
    return left;
}

// A fill file that is no plain file of one name is replaced by one of the
// recording's own with every mark; the other name keeps what it held and
// the marks are never written through it.
TEST_P(FillFileName, IsReplacedByAPlainFileOfItsOwnHoldingEveryMark) {
    const FillNameCase& c = GetParam();
    const FileDataHead head = MakeHead(21, 1, "SpO2");
    const fs::path fill = m_dir / CKXBuffer::kFillFileName;
    const fs::path other = m_root / "other";
    std::string otherHeld = "2 1\n";
    std::vector<CKXBuffer::FilledStretch> expected{{6, 3}, {19, 2}};
    {
        CKXBuffer rec(10, 1, 0);
        fs::create_directories(m_dir);
        if (c.at == AtFillName::SecondNameBefore) {
            // A second name made before the night: its content is read as marks.
            std::ofstream(other) << otherHeld;
            fs::create_hard_link(other, fill);
            expected.insert(expected.begin(), {2, 1});
        }
        ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeCreate, &head, 1), 1) << rec.GetErrorText();
        WriteSeconds(rec, {head}, 0, 21);
        ASSERT_EQ(rec.MarkFilled(6, 3), 1);
        if (c.at == AtFillName::SecondName) {
            // A backup made with `cp -al` while the night is recorded.
            fs::create_hard_link(fill, other);
            otherHeld = ReadText(fill);
        } else if (c.at == AtFillName::SymbolicLink) {
            std::ofstream(other) << otherHeld;
            fs::remove(fill);
            fs::create_symlink(other, fill);
        } else if (c.at == AtFillName::Fifo) {
            fs::remove(fill);
            ASSERT_EQ(::mkfifo(fill.c_str(), 0644), 0);
        }
        EXPECT_EQ(rec.MarkFilled(19, 2), 1) << rec.GetFillProblem();
        EXPECT_EQ(rec.GetUnstoredFilledSeconds(), 0);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(fill.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    if (c.at != AtFillName::Fifo) {
        EXPECT_EQ(ReadText(other), otherHeld) << "the other name keeps its own content";
    }
    EXPECT_EQ(PartialFilesIn(m_dir), std::vector<std::string>{});
    CKXBuffer rec(10, 1, 0);
    ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeRead, nullptr, 0), 1) << rec.GetErrorText();
    EXPECT_EQ(rec.GetFilledStretches(), expected);
    EXPECT_TRUE(rec.GetShortFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(CKXBufferTest, FillFileName,
                         testing::Values(FillNameCase{"SecondNameMadeWhileRecording", AtFillName::SecondName},
                                         FillNameCase{"SecondNameMadeBefore", AtFillName::SecondNameBefore},
                                         FillNameCase{"SymbolicLink", AtFillName::SymbolicLink},
                                         FillNameCase{"Fifo", AtFillName::Fifo}),
                         [](const auto& info) { return std::string(info.param.name); });

// Why the fill file cannot be written.
enum class FillRefused { FolderInItsPlace, FolderClosedToTheWriter };

class FillFileRefused : public TempFolderTest, public testing::WithParamInterface<FillRefused> {
protected:
    // The refusal on, or off again.
    void Refuse(bool on) {
        const fs::path fill = m_dir / CKXBuffer::kFillFileName;
        if (GetParam() == FillRefused::FolderInItsPlace) {
            // The file moved aside while a folder stands at its name.
            const fs::path aside = m_root / "aside";
            if (on) {
                fs::rename(fill, aside);
                fs::create_directories(fill / "kept");
            } else {
                fs::remove_all(fill);
                fs::rename(aside, fill);
            }
            return;
        }
        if (on) {
            // Root passes over modes: the test thread becomes another user.
            ::chmod(m_dir.c_str(), 0555);
            if (::geteuid() == 0)
                m_user = std::make_unique<CAnotherUser>();
        } else {
            m_user.reset();
            ::chmod(m_dir.c_str(), 0755);
        }
    }
    std::unique_ptr<CAnotherUser> m_user;
};

// A mark the fill file cannot take waits: the time head keeps it meanwhile,
// so a reader takes those seconds as lost, every later store tries it again
// and, once the file can be written, it holds every mark and the head none.
// A night that ends before then leaves them in the head.
TEST_P(FillFileRefused, AMarkIsKeptInTheTimeHeadAndStoredOnceTheFileCanBeWritten) {
    const FileDataHead head = MakeHead(21, 1, "SpO2");
    auto unstoredInHead = [&] {
        std::ifstream in(m_dir / "Signal.time", std::ios::binary);
        in.seekg(FileDataHead::kOffUnmarkedFillCount);
        return in.get();
    };
    auto reread = [&](CKXBuffer& rec) {
        ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeRead, nullptr, 0), 1) << rec.GetErrorText();
    };
    {
        CKXBuffer rec(10, 1, 0);
        ASSERT_EQ(rec.Open(m_dir, CKXBuffer::kModeCreate, &head, 1), 1) << rec.GetErrorText();
        WriteSeconds(rec, {head}, 0, 21);
        ASSERT_EQ(rec.Flush(1), 1);
        ASSERT_EQ(rec.MarkFilled(6, 3), 1);
        Refuse(true);
        EXPECT_EQ(rec.MarkFilled(12, 2), 0);
        EXPECT_EQ(rec.StoreFilled(), 0) << "tried again, refused again";
        Refuse(false);
        EXPECT_EQ(rec.GetUnstoredFilledSeconds(), 2);
        EXPECT_TRUE(rec.IsUnstoredFillInTimeHead());
        EXPECT_NE(rec.GetFillProblem().find(CKXBuffer::kFillFileName), std::string::npos)
            << rec.GetFillProblem();
        {
            // A later analysis of the night as it stands (after a crash, say).
            CKXBuffer reader(10, 1, 0);
            reread(reader);
            EXPECT_EQ(reader.GetFilledStretches(), (std::vector<CKXBuffer::FilledStretch>{{6, 3}, {12, 2}}));
            EXPECT_EQ(CLostTime::Of(reader).Stretches(),
                      (std::vector<CLostTime::Stretch>{{6000, 9000}, {12000, 14000}}));
            ASSERT_EQ(reader.GetShortFiles().size(), 1u);
            EXPECT_EQ(
                CKXBuffer::DescribeShortFile(reader.GetShortFiles()[0]).rfind("Signal.fill lacks 2 s", 0), 0u)
                << CKXBuffer::DescribeShortFile(reader.GetShortFiles()[0]);
        }
        EXPECT_EQ(rec.StoreFilled(), 1) << rec.GetFillProblem();
        EXPECT_EQ(ReadText(m_dir / CKXBuffer::kFillFileName), "6 3\n12 2\n");
        EXPECT_EQ(unstoredInHead(), 0) << "the head lets them go";

        // The night ends while the file refuses.
        Refuse(true);
        EXPECT_EQ(rec.MarkFilled(16, 1), 0);
        rec.Close();
        Refuse(false);
    }
    EXPECT_EQ(unstoredInHead(), 1);
    CKXBuffer reader(10, 1, 0);
    reread(reader);
    EXPECT_EQ(reader.GetFilledStretches(), (std::vector<CKXBuffer::FilledStretch>{{6, 3}, {12, 2}, {16, 1}}));
    EXPECT_TRUE(CLostTime::Of(reader).Contains(16500));
    EXPECT_EQ(reader.GetShortFiles().size(), 1u);
    reader.Close();

    // Continuing the night stores what the head kept.
    CKXBuffer writer(10, 1, 0);
    ASSERT_EQ(writer.Open(m_dir, CKXBuffer::kModeAppend, &head, 1), 1) << writer.GetErrorText();
    EXPECT_EQ(writer.GetUnstoredFilledSeconds(), 0);
    EXPECT_EQ(ReadText(m_dir / CKXBuffer::kFillFileName), "6 3\n12 2\n16 1\n");
    EXPECT_EQ(unstoredInHead(), 0);
}

INSTANTIATE_TEST_SUITE_P(CKXBufferTest, FillFileRefused,
                         testing::Values(FillRefused::FolderInItsPlace, FillRefused::FolderClosedToTheWriter),
                         [](const auto& info) {
                             return info.param == FillRefused::FolderInItsPlace
                                        ? std::string("FolderInItsPlace")
                                        : std::string("FolderClosedToTheWriter");
                         });

} // namespace
