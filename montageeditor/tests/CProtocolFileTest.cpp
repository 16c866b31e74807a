// The written form of "Protocol.xml" and what a failed write leaves behind.

#include "montageeditor/CProtocolEditor.h"

#include "ProtocolFixture.h"
#include "buffer/tests/AnotherUser.h"
#include "foundation/devicemodels/DeviceModels.h"

#include <gmock/gmock.h>

#include <csignal>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::VY7::Montage::Test {

namespace fs = std::filesystem;

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// AddMontage uses a new editor for each call and never calls Open, so CreateProtocol has to work
// from the file alone. The messages outlive that editor because they are stored in the fixture.
class WrittenFile : public ProtocolFixture {
protected:
    NewProtocolResult AddMontage(const std::string& name) {
        CProtocolEditor editor(kDeviceJ8, ProtocolPath());
        editor.SetMessageSink([this](const EditorMessage& m) { m_messages.push_back(m.text); });
        return editor.CreateProtocol("J8", name);
    }
    std::vector<std::string> m_messages;
};

// The input is a single line, while the output has one element per line, indented by one tab per
// level: Main sits three levels deep and gets three tabs.
TEST_F(WrittenFile, AddsAVersionDeclarationWhenTheFileHadNone) {
    WriteProtocol("<Devices><Device name=\"J8\"/></Devices>");
    ASSERT_EQ(AddMontage("A"), NewProtocolResult::Added);
    const std::string file = ReadProtocol();
    EXPECT_THAT(file,
                StartsWith("<?xml version=\"1.0\"?>\n<Devices>\n\t<Device name=\"J8\">\n\t\t<Protocol"));
    EXPECT_THAT(file, HasSubstr("\t\t\t<Main />\n"));
}

TEST_F(WrittenFile, KeepsTheExistingDeclarationAndCommentsWithoutAByteOrderMark) {
    // The three escaped bytes are a UTF-8 byte order mark. The last escape ends at the "<", which
    // is not a hexadecimal digit.
    WriteProtocol("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- montages of the site -->\n"
                  "<Devices><Device name=\"J8\"><Protocol name=\"中文\"/></Device></Devices>");
    ASSERT_EQ(AddMontage("B"), NewProtocolResult::Added);
    const std::string file = ReadProtocol();
    EXPECT_THAT(file,
                StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- montages of the site -->\n"));
    EXPECT_THAT(file, HasSubstr("name=\"中文\""));
    // The search starts at position 1, past the declaration the file begins with, so any hit would
    // be a second declaration.
    EXPECT_EQ(file.find("<?xml", 1), std::string::npos);
}

// Mode 0640 differs from the 0644 a new file gets under the common umask 022, so it would normally
// be lost if the file were replaced without copying its mode.
TEST_F(WrittenFile, KeepsTheFilePermissions) {
    WriteProtocol("<Devices><Device name=\"J8\"/></Devices>");
    fs::permissions(ProtocolPath(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(AddMontage("A"), NewProtocolResult::Added);
    EXPECT_EQ(fs::status(ProtocolPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Ways a write can fail: a folder the user may not write into (root writes
// anywhere, so run as root the writes are made as another user), and a disk
// that fills up half-way (a file size limit, which binds root as well).
class FailedWrite : public WrittenFile, public ::testing::WithParamInterface<const char*> {
protected:
    // The parameter is a C string; making a std::string of it compares the text and not the
    // pointers. Any other value takes the file size route.
    bool ReadOnlyFolder() const { return std::string(GetParam()) == "ReadOnlyFolder"; }
    void MakeWritesFail() {
        if (ReadOnlyFolder()) {
            // The folder can still be listed and its files read, but nothing can be created or
            // renamed in it. This comes before the change of user, because a user who does not own
            // the folder could not change its mode.
            fs::permissions(Dir(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
            m_anotherUser.emplace();
            return;
        }
        ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
        // Exceeding the limit raises SIGXFSZ, which by default ends the process. Once it is
        // ignored, the write fails with an error the editor can handle.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_oldLimit;
        // Only the soft limit is lowered, so an ordinary user can raise it again afterwards. The
        // file under test is longer than 64 bytes, so a write breaks off part-way.
        limit.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        m_limited = true;
    }
    // May be called twice, by the test and again by TearDown. Without the m_limited check the
    // second route would apply m_oldLimit while it is still zero, as getrlimit fills it only in
    // the disk case.
    void LetWritesSucceed() {
        m_anotherUser.reset();
        if (!m_limited)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        std::signal(SIGXFSZ, m_oldHandler);
        m_limited = false;
    }
    // The user and the limit are restored before the base class deletes the directory, also when
    // the test left early.
    void TearDown() override {
        LetWritesSucceed();
        WrittenFile::TearDown();
    }

private:
    std::optional<BufferTest::CAnotherUser> m_anotherUser;
    rlimit m_oldLimit{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_limited = false;
};

TEST_P(FailedWrite, LeavesTheOldFileByteForByteAndNoTemporaryFile) {
    // The text has no declaration and puts several elements on one line, so any successful rewrite
    // would change it.
    const std::string original =
        "<Devices>\n<Device name=\"J8\"><Protocol name=\"Basic\" CPAP=\"0\"><Main>Flow;</Main>"
        "</Protocol></Device>\n</Devices>";
    WriteProtocol(original);
    CProtocolEditor editor(kDeviceJ8, ProtocolPath());
    editor.SetMessageSink([this](const EditorMessage& m) { m_messages.push_back(m.text); });
    editor.Open();
    editor.SelectProtocol("Basic");
    editor.ClickTreeCheckBox(editor.GetTree().FindItem("Sound"));

    // Reading, selecting and ticking are done by now, so only the two writes meet the failure: one
    // by CreateProtocol in a separate editor, one by Save with a change pending.
    MakeWritesFail();
    const NewProtocolResult added = AddMontage("A");
    const SaveResult saved = editor.Save();
    // The size limit holds for the whole process, so it is lifted before the expectations can
    // print anything.
    LetWritesSucceed();

    EXPECT_EQ(added, NewProtocolResult::WriteFailed);
    EXPECT_EQ(saved, SaveResult::WriteFailed);
    EXPECT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(ReadProtocol(), original);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Dir()))
        ++entries;
    // The only entry allowed is Protocol.xml; a temporary file left beside it would make two.
    EXPECT_EQ(entries, 1);
}

INSTANTIATE_TEST_SUITE_P(WrittenFile, FailedWrite, ::testing::Values("ReadOnlyFolder", "DiskFull"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace

} // namespace QEL::VY7::Montage::Test
