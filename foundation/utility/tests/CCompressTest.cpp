/*
 * Drives CCompress from its callers' side: each test packs or unpacks something in a temporary
 * folder, then judges the call by its return value, the message its owner window got, and what is
 * on disk. Tools such as 7zz, tar and the shell build the input archives or check the output, so
 * CCompress is not measured only against itself. Compress and Decompress return when the work is
 * over, so the tests that stop a call run it on a second thread. Messages pile up in m_owner from
 * one Pump to the next, so a test with several calls picks by index, looks at the last one or
 * clears the list. The parameterised suites feed one test body with a table of archives and the
 * refusal text expected for each.
 */
#include "foundation/utility/CCompress.h"

#include "foundation/utility/tests/CompressTestSupport.h"

namespace {

using namespace CompressTests;

TEST_F(CCompressTest, PacksTwoFoldersIntoAnArchiveThatUnpacksIdentically) {
    const fs::path a = m_temp.Folder("src/A");
    m_temp.Write("src/A/one.txt", "first file");
    // The length is given because the content starts with a zero byte; built from the bare
    // literal, the string would end there and be empty. The 10 bytes are three control bytes, a
    // space and "binary".
    m_temp.Write("src/A/sub/two.bin", std::string("\0\x01\x02 binary", 10));
    const fs::path b = m_temp.Folder("src/B");
    m_temp.Write("src/B/PersonalDB", "database");
    const fs::path archive = m_temp.Path() / "out" / "X.7z";
    fs::create_directories(archive.parent_path());
    // The target path is already taken by a file that is no archive. 7zz's add command updates an
    // existing archive, so this content must be out of the way for the packing to succeed.
    m_temp.Write("out/X.7z", "an old archive to be replaced");

    CCompress compress;
    // The leading 2 is the number of list entries to pack. The 77 is the caller's own number,
    // which comes back as lParam of the finished message.
    ASSERT_EQ(compress.Compress(2, {a, b}, archive, 77, m_owner.hwnd), 1);
    auto messages = m_owner.Pump();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, QEL::Util::WM_COMPRESS_FINISHED);
    EXPECT_EQ(messages[0].wParam, 1u);
    EXPECT_EQ(messages[0].lParam, 77);
    // 7zz's "t" command reads the whole archive and checks its checksums; exit code 0 means it
    // found no error. The two -bs switches silence its normal output and its progress display.
    EXPECT_EQ(RunProgram("7zz", {"t", "-bso0", "-bsp0", archive.string()}), 0);

    const fs::path unpacked = m_temp.Path() / "unpacked";
    ASSERT_EQ(compress.Decompress(archive, unpacked, 78, m_owner.hwnd), 1);
    messages = m_owner.Pump();
    // Two, because the message of the Compress call above is still in the list; index 1 is the one
    // for Decompress.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].message, QEL::Util::WM_DECOMPRESS_FINISHED);
    EXPECT_EQ(messages[1].wParam, 1u);
    EXPECT_EQ(messages[1].lParam, 78);
    EXPECT_EQ(Tree(unpacked / "A"), Tree(a));
    EXPECT_EQ(Tree(unpacked / "B"), Tree(b));
    // Tree lists what lies below a folder, not the folder itself, so the 2 stands for "A" and "B".
    // Here that is 2 + 3 (one.txt, sub, sub/two.bin) + 1 (PersonalDB) = 6; a leftover temporary
    // file or folder would make it 7.
    EXPECT_EQ(Tree(unpacked).size(), 2 + Tree(a).size() + Tree(b).size()); // nothing left behind
}

TEST_F(CCompressTest, BrokenArchivesReportFailureAndLeaveNothing) {
    const fs::path good = m_temp.Folder("src/A");
    m_temp.Write("src/A/f.txt", "some text to compress, some text to compress");
    const fs::path archive = m_temp.Path() / "good.7z";
    CCompress compress;
    ASSERT_EQ(compress.Compress(1, {good}, archive, 0, m_owner.hwnd), 1);
    // The intact bytes serve as raw material for the truncated case below.
    const std::string bytes = ReadFile(archive);

    // Stored, so that a changed byte is found only by its checksum.
    m_temp.Write("src/B/f.txt", "some text to keep, some text to keep");
    // Index 0 is plain text and index 1 the first half of a real archive. A 7z file keeps its main
    // header at the end, so the half has lost its list of entries. The loop below appends the
    // stored 7z as index 2 and the stored zip as index 3.
    std::vector<std::string> broken = {"not an archive at all", bytes.substr(0, bytes.size() / 2)};
    for (const char* kind : {"7z", "zip"}) {
        const fs::path stored = m_temp.Path() / (std::string("stored.") + kind);
        ASSERT_EQ(RunProgram("7zz", {"a", std::string("-t") + kind, "-mx0", "-bso0", "-bsp0", stored.string(),
                                     (m_temp.Path() / "src" / "B").string()}),
                  0);
        std::string changed = ReadFile(stored);
        // Finding the text in the archive's bytes also proves that it was stored uncompressed; in
        // compressed data there would be nothing certain to change.
        const std::size_t at = changed.find("text to keep");
        ASSERT_NE(at, std::string::npos);
        // One letter changes case and the length stays the same, so sizes and offsets in the
        // headers still fit and only the CRC of the content is wrong.
        changed[at] = 'T';
        broken.push_back(changed);
    }
    for (std::size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(i);
        // The zip is written under a .7z name too (broken3.7z), so its kind has to be found from
        // its content.
        const fs::path file = m_temp.Write("broken" + std::to_string(i) + ".7z", broken[i]);
        // Neither "targetN" nor "deeper" exists yet, so the call has two levels of folders to make
        // and, on failure, to take away again.
        const fs::path target = m_temp.Path() / ("target" + std::to_string(i)) / "deeper";
        EXPECT_EQ(compress.Decompress(file, target, 5, m_owner.hwnd), 0);
        const auto messages = m_owner.Pump();
        ASSERT_FALSE(messages.empty());
        // The last message is the one to look at, since those of Compress and of earlier rounds
        // are still in the list.
        EXPECT_EQ(messages.back().message, QEL::Util::WM_DECOMPRESS_FINISHED);
        EXPECT_EQ(messages.back().wParam, 0u);
        EXPECT_EQ(messages.back().lParam, 5);
        // rfind with position 0 can match only at the start, so this asks whether the refusal
        // begins with the file name and the fixed words.
        EXPECT_EQ(compress.GetRefusal().rfind("broken" + std::to_string(i) + ".7z is not unpacked: ", 0), 0u)
            << compress.GetRefusal();
        EXPECT_FALSE(fs::exists(target.parent_path())) << "the folders the call made are gone again";
        // Only the two stored archives get as far as a checksum; the first two fail for other
        // reasons, whose wording is left open.
        if (i >= 2) {
            EXPECT_NE(compress.GetRefusal().find("bad CRC"), std::string::npos) << compress.GetRefusal();
        }
    }
}

// One tar archive that must be refused. The name is used three ways: as the test's suffix, where
// GoogleTest takes only letters, digits and underscores and wants it unique, as the archive's file
// name, and as the last part of the target folder.
struct RefusedEntryCase {
    const char* name;
    // Each entry gives its path, its tar type flag, its content and its link target. The flags are
    // those of the tar format: '0' file, '1' hard link, '2' symbolic link, '3' character device,
    // '6' fifo.
    std::vector<TarEntry> entries;
    // The exact text after "<name>.tar is not unpacked: ", compared whole.
    const char* fault;
};

// TEST_P needs both bases: the fixture supplies the temporary folder and the owner window,
// WithParamInterface supplies GetParam.
class RefusedEntry : public CCompressTest, public ::testing::WithParamInterface<RefusedEntryCase> {};

// Refused from the headers, before a byte is written.
TEST_P(RefusedEntry, IsRefusedBeforeAnythingIsWritten) {
    const RefusedEntryCase& c = GetParam();
    const fs::path archive = m_temp.Write(std::string(c.name) + ".tar", Tar(c.entries));
    // "deep" does not exist beforehand, so its absence at the end covers the target and the parent
    // folder alike.
    const fs::path target = m_temp.Path() / "deep" / c.name;
    CCompress compress;
    EXPECT_EQ(compress.Decompress(archive, target, 9, m_owner.hwnd), 0);
    const auto messages = m_owner.Pump();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().wParam, 0u);
    EXPECT_EQ(compress.GetRefusal(), std::string(c.name) + ".tar is not unpacked: " + c.fault);
    EXPECT_EQ(compress.GetUnpackCount().written, 0u);
    EXPECT_FALSE(fs::exists(m_temp.Path() / "deep")) << "nothing of a refused archive is unpacked";
    // The absolute entry would land here, outside the temporary folder, where the check on "deep"
    // cannot see it. A file of this name already in /tmp makes the test fail as well.
    EXPECT_FALSE(fs::exists("/tmp/abs-entry-x"));
}

// Where a harmless "ok.txt" comes first, a count of 0 bytes written shows that later entries are
// examined before the first is unpacked. "a/../../x" goes down one level and up two, so it ends
// one above the target although it does not begin with "..". The backslash case expects the same
// verdict, so '\\' has to count as a separator even where the file system allows it in names. The
// symbolic link is refused for itself, before "link/x" matters.
INSTANTIATE_TEST_SUITE_P(
    CCompress, RefusedEntry,
    ::testing::Values(RefusedEntryCase{"UpwardPath",
                                       {{"ok.txt", '0', "fine", ""}, {"../x", '0', "escaped", ""}},
                                       "the entry \"../x\" would lie outside the target folder"},
                      RefusedEntryCase{"AbsolutePath",
                                       {{"/tmp/abs-entry-x", '0', "escaped", ""}},
                                       "the entry \"/tmp/abs-entry-x\" would lie outside the target folder"},
                      RefusedEntryCase{"UpwardInside",
                                       {{"a/../../x", '0', "escaped", ""}},
                                       "the entry \"a/../../x\" would lie outside the target folder"},
                      RefusedEntryCase{"UpwardWithBackslashes",
                                       {{"a\\..\\..\\x", '0', "escaped", ""}},
                                       "the entry \"a\\..\\..\\x\" would lie outside the target folder"},
                      RefusedEntryCase{"SymbolicLink",
                                       {{"link", '2', "", "/etc"}, {"link/x", '0', "through the link", ""}},
                                       "the entry \"link\" is a link"},
                      RefusedEntryCase{"HardLink",
                                       {{"ok.txt", '0', "fine", ""}, {"hard", '1', "", "ok.txt"}},
                                       "the entry \"hard\" is a link"},
                      RefusedEntryCase{"Device",
                                       {{"tty", '3', "", ""}},
                                       "the entry \"tty\" is neither a file nor a folder"},
                      RefusedEntryCase{"Fifo",
                                       {{"pipe", '6', "", ""}},
                                       "the entry \"pipe\" is neither a file nor a folder"},
                      RefusedEntryCase{"NoEntries", {}, "it holds no entries"}),
    [](const ::testing::TestParamInfo<RefusedEntryCase>& info) { return std::string(info.param.name); });

// One shell command that makes an archive, with the outcome expected when it is unpacked. An empty
// fault selects the success branch of the test.
struct ArchiveKindCase {
    const char* name;
    // The name the command writes to; it also opens the refusal text, so it must match there
    // exactly.
    const char* file;
    const char* command; // run in a folder holding "text" and the folder "G"; $A the archive
    const char* fault;   // empty: taken and unpacked whole
};

class ArchiveKind : public CCompressTest, public ::testing::WithParamInterface<ArchiveKindCase> {};

// The kinds taken unpack whole, names beyond ASCII kept whatever the locale;
// a kind not taken is refused as such.
TEST_P(ArchiveKind, IsUnpackedWholeOrRefusedAsSuch) {
    const ArchiveKindCase& c = GetParam();
    const fs::path source = m_temp.Folder("src");
    // Input for the cases that compress or copy a single file; the archives that are to unpack
    // hold only "G".
    m_temp.Write("src/text", "1 2 3 4 5 6 7 8 9 10, a text that is no archive\n");
    m_temp.Write("src/G/PersonalDB", "database");
    m_temp.Write("src/G/\u81ea\u52a8\u5206\u6790/SingleAnalysis", std::string("\0\x01\x02 events", 10));
    const fs::path archive = m_temp.Path() / c.file;
    // The variable A is set in the same shell, so the command can use "$A" in double quotes. Both
    // paths stand in single quotes and so must not contain one themselves.
    ASSERT_EQ(RunProgram("sh", {"-c", "cd '" + source.string() + "' && A='" + archive.string() + "' && " +
                                          c.command}),
              0);
    const fs::path target = m_temp.Path() / "target";
    CCompress compress;
    const int result = compress.Decompress(archive, target, 2, m_owner.hwnd);
    const auto messages = m_owner.Pump();
    // Success and refusal alike post exactly one message.
    ASSERT_EQ(messages.size(), 1u);
    if (std::string(c.fault).empty()) {
        ASSERT_EQ(result, 1) << compress.GetRefusal();
        EXPECT_EQ(messages[0].wParam, 1u);
        // Tree marks a folder with "/" in place of content. "G" is entered by hand because
        // Tree(source / "G") lists only what is inside it; the loop then turns "PersonalDB" into
        // "G/PersonalDB", and so on.
        std::map<std::string, std::string> expected{{"G", "/"}};
        for (const auto& [path, content] : Tree(source / "G"))
            expected["G/" + path] = content;
        EXPECT_EQ(Tree(target), expected);
    } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(messages[0].wParam, 0u);
        EXPECT_EQ(compress.GetRefusal(), std::string(c.file) + " is not unpacked: " + c.fault);
        EXPECT_FALSE(fs::exists(target));
    }
}

// What a stream holds decides, not its compression: a tar in gzip is taken, while the same gzip
// around a plain text is refused as a bare stream. The plain text is named text.7z, so the
// extension alone does not make it an archive. A new case needs a name not yet used in this table.
INSTANTIATE_TEST_SUITE_P(
    CCompress, ArchiveKind,
    ::testing::Values(
        ArchiveKindCase{"SevenZip", "x.7z", "7zz a -t7z -m0=BCJ -m1=LZMA2 -bso0 -bsp0 \"$A\" G", ""},
        ArchiveKindCase{"Zip", "x.zip", "7zz a -tzip -bso0 -bsp0 \"$A\" G", ""},
        // The filters and methods libarchive takes unpack; one it does not is named.
        ArchiveKindCase{"SevenZipWithTheArmFilter", "x.7z", "7zz a -t7z -mf=ARM -bso0 -bsp0 \"$A\" G", ""},
        ArchiveKindCase{"SevenZipWithTheDeltaFilter", "x.7z", "7zz a -t7z -mf=Delta:4 -bso0 -bsp0 \"$A\" G",
                        ""},
        ArchiveKindCase{"SevenZipInBzip2", "x.7z", "7zz a -t7z -m0=BZip2 -bso0 -bsp0 \"$A\" G", ""},
        ArchiveKindCase{"SevenZipWithTheArm64Filter", "x.7z", "7zz a -t7z -mf=ARM64 -bso0 -bsp0 \"$A\" G",
                        "it is packed with a filter the suite does not take (ARM64)"},
        ArchiveKindCase{"SevenZipWithTheRiscVFilter", "x.7z", "7zz a -t7z -mf=RISCV -bso0 -bsp0 \"$A\" G",
                        "it is packed with a filter the suite does not take (RISC-V)"},
        ArchiveKindCase{"SevenZipInDeflate64", "x.7z", "7zz a -t7z -m0=Deflate64 -bso0 -bsp0 \"$A\" G",
                        "it is packed with a method the suite does not take (Deflate64)"},
        ArchiveKindCase{"Tar", "x.tar", "tar cf \"$A\" G", ""},
        ArchiveKindCase{"TarInGzip", "x.tgz", "tar czf \"$A\" G", ""},
        ArchiveKindCase{"TarInBzip2", "x.tbz", "tar cjf \"$A\" G", ""},
        ArchiveKindCase{"TarInXz", "x.txz", "tar cJf \"$A\" G", ""},
        ArchiveKindCase{
            "BareGzip", "text.gz", "gzip -c text >\"$A\"",
            "it is a bare gzip stream, not an archive of a kind the suite takes (7z, zip or tar)"},
        ArchiveKindCase{
            "BareBzip2", "text.bz2", "bzip2 -c text >\"$A\"",
            "it is a bare bzip2 stream, not an archive of a kind the suite takes (7z, zip or tar)"},
        ArchiveKindCase{"BareXz", "text.xz", "xz -c text >\"$A\"",
                        "it is a bare xz stream, not an archive of a kind the suite takes (7z, zip or tar)"},
        ArchiveKindCase{
            "BareLzma", "text.lzma", "xz --format=lzma -c text >\"$A\"",
            "it is a bare lzma stream, not an archive of a kind the suite takes (7z, zip or tar)"},
        ArchiveKindCase{"PlainText", "text.7z", "cp text \"$A\"",
                        "it is not an archive of a kind the suite takes (7z, zip or tar)"}),
    [](const ::testing::TestParamInfo<ArchiveKindCase>& info) { return std::string(info.param.name); });

// One way of encrypting an archive, with the words the refusal must contain.
struct EncryptedCase {
    const char* name;
    const char* file;
    // Pasted unquoted into the shell command, so that "-t7z -mhe=on" arrives as two switches.
    const char* switches;
    // Only a part of the refusal, looked up with find, unlike the full texts in the tables above.
    const char* fault;
};

class EncryptedArchive : public CCompressTest, public ::testing::WithParamInterface<EncryptedCase> {};

// The suite never encrypts archives: no password is asked for, nothing is written.
TEST_P(EncryptedArchive, IsRefused) {
    const EncryptedCase& c = GetParam();
    m_temp.Write("secret/s.txt", "secret");
    const fs::path archive = m_temp.Path() / c.file;
    // -p sets the password "word". With -mhe=on the 7z header is encrypted as well, so the entry
    // names cannot be read and the refusal can speak only of the header; in the other cases it
    // names "secret/s.txt".
    ASSERT_EQ(
        RunProgram("sh", {"-c", std::string("7zz a -bso0 -bsp0 -pword ") + c.switches + " '" +
                                    archive.string() + "' '" + (m_temp.Path() / "secret").string() + "'"}),
        0);
    CCompress compress;
    EXPECT_EQ(compress.Decompress(archive, m_temp.Path() / "plain", 1, m_owner.hwnd), 0);
    EXPECT_EQ(m_owner.Pump().back().wParam, 0u);
    EXPECT_NE(compress.GetRefusal().find(c.fault), std::string::npos) << compress.GetRefusal();
    EXPECT_FALSE(fs::exists(m_temp.Path() / "plain"));
}

INSTANTIATE_TEST_SUITE_P(
    CCompress, EncryptedArchive,
    ::testing::Values(EncryptedCase{"SevenZip", "e.7z", "-t7z", "\"secret/s.txt\" is encrypted"},
                      EncryptedCase{"SevenZipWithItsHeaders", "e.7z", "-t7z -mhe=on",
                                    "its header is encrypted"},
                      EncryptedCase{"Zip", "e.zip", "-tzip", "\"secret/s.txt\" is encrypted"}),
    [](const ::testing::TestParamInfo<EncryptedCase>& info) { return std::string(info.param.name); });

// The count is exact: a zip with a data descriptor that tells the truth
// unpacks whole when the disk holds it.
TEST_F(CCompressTest, AZipWhoseDataDescriptorTellsTheTruthUnpacks) {
    // Both sizes are 2u << 20 = 2,097,152 bytes, so what the zip tells and what it holds agree. A
    // data descriptor follows the entry's data and carries the sizes that were not known when the
    // local header was written.
    const fs::path archive =
        m_temp.Write("zeros.zip", ArchiveFixtures::ZipOfZerosWithDescriptor("G/zeros", 2u << 20, 2u << 20));
    const fs::path target = m_temp.Path() / "target";
    CCompress compress;
    // 3 MiB of free space hold the 2 MiB entry but not twice as much, so counting the entry double
    // would not fit. The limit has to be set up before Decompress is called.
    FreeSpaceLimit disk(3 << 20);
    ASSERT_EQ(compress.Decompress(archive, target, 3, m_owner.hwnd), 1) << compress.GetRefusal();
    EXPECT_EQ(fs::file_size(target / "G" / "zeros"), 2u << 20);
    EXPECT_EQ(ReadFile(target / "G" / "zeros"), std::string(2u << 20, '\0'));
    // The size announced and the bytes really written are counted separately; for an honest
    // archive they end up equal.
    EXPECT_EQ(compress.GetUnpackCount().declared, 2u << 20);
    EXPECT_EQ(compress.GetUnpackCount().written, 2u << 20);
}

// Stopping an unpacking leaves nothing of it; without its window no message comes.
TEST_F(CCompressTest, AStoppedUnpackingLeavesNothing) {
    const fs::path zeros = m_temp.Write("src/big/zeros.dat", "");
    // Growing the empty file fills it with zeros: 64 << 20 = 67,108,864 bytes. They pack into a
    // small archive, yet unpacking must still write all of them, which leaves time to stop it.
    fs::resize_file(zeros, 64 << 20);
    const fs::path archive = m_temp.Path() / "zeros.7z";
    ASSERT_EQ(RunProgram("7zz", {"a", "-t7z", "-mx1", "-mmt1", "-bso0", "-bsp0", archive.string(),
                                 (m_temp.Path() / "src" / "big").string()}),
              0);
    const fs::path target = m_temp.Path() / "target";
    CCompress compress;
    // The lambda refers to the locals above. As run is declared after them it is destroyed first,
    // and the destructor of a future from std::async waits for the thread, so even an early return
    // from a failed ASSERT leaves no thread using dead objects.
    auto run =
        std::async(std::launch::async, [&] { return compress.Decompress(archive, target, 4, m_owner.hwnd); });
    // Asked again and again: the request of a call not yet started is forgotten.
    while (run.wait_for(1ms) != std::future_status::ready)
        compress.EndCompress();
    // Once get has returned, the worker is done and its messages and counts can be read without a
    // race.
    EXPECT_EQ(run.get(), 0);
    auto messages = m_owner.Pump();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].wParam, 0u);
    EXPECT_LT(compress.GetUnpackCount().written, 64u << 20) << "stopped before the end";
    EXPECT_FALSE(fs::exists(target));

    QEL::Win32::DestroyWindow(m_owner.hwnd);
    // The same archive with the window already gone: the call must give up by itself, without
    // EndCompress. The list keeps its one message from the stopped call, so a size of 1 means that
    // nothing was added.
    EXPECT_EQ(compress.Decompress(archive, target, 4, m_owner.hwnd), 0);
    EXPECT_EQ(m_owner.Pump().size(), 1u) << "no message to a window that is gone";
    EXPECT_FALSE(fs::exists(target));
}

// Each folder or file is packed under its own name, whatever it looks like:
// a name beginning with '-' is never read as a switch, one with a space is
// one name, a trailing slash changes nothing.
TEST_F(CCompressTest, PacksEachFolderOrFileUnderItsOwnNameWhateverItLooksLike) {
    // Write returns the path of the file it made, so parent_path is the folder to be packed.
    const fs::path dashed = m_temp.Write("src/-r/one.txt", "dashed").parent_path();
    const fs::path spaced = m_temp.Write("src/my folder/two.txt", "spaced").parent_path();
    const fs::path trailing = m_temp.Write("src/trailing/three.txt", "trailing").parent_path();
    const fs::path db = m_temp.Write("src/PersonalDB", "db");
    const fs::path archive = m_temp.Path() / "X.7z";
    CCompress compress;
    // For a std::filesystem path ending in a slash, filename() is empty, so the name "trailing"
    // cannot be had from it directly. The 4 must match the number of paths in the list.
    ASSERT_EQ(compress.Compress(4, {dashed, spaced, trailing.string() + "/", db}, archive, 1, m_owner.hwnd),
              1)
        << compress.GetRefusal();
    const fs::path unpacked = m_temp.Path() / "unpacked";
    // Unpacked by 7zz rather than by Decompress, so that a mistake made the same way in both
    // directions cannot hide.
    ASSERT_EQ(RunProgram("7zz", {"x", "-bso0", "-bsp0", "-o" + unpacked.string(), archive.string()}), 0);
    // "src" holds exactly the four things that were packed, so the two trees must agree as a
    // whole, with no extra level of folders.
    EXPECT_EQ(Tree(unpacked), Tree(m_temp.Path() / "src"));
}

TEST_F(CCompressTest, FailedOrUnstartableRunsStillPostTheFinishedMessage) {
    const fs::path failing = Script(m_temp, "failing7z", "exit 2");
    const fs::path folder = m_temp.Folder("A");
    struct Case {
        const char* name;
        fs::path program;
        // The count passed to Compress; the list always has one folder, so 2 asks for an entry
        // that is not there.
        int count;
    };
    const std::vector<Case> cases = {{"exit code", failing, 1},
                                     {"cannot start", m_temp.Path() / "no-such-program", 1},
                                     {"count past the list", failing, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor's argument is the program to be run in place of the default one.
        CCompress compress(c.program);
        EXPECT_EQ(compress.Compress(c.count, {folder}, m_temp.Path() / "X.7z", 4, m_owner.hwnd), 0);
        const auto messages = m_owner.Pump();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().message, QEL::Util::WM_COMPRESS_FINISHED);
        EXPECT_EQ(messages.back().wParam, 0u);
        EXPECT_EQ(messages.back().lParam, 4);
        // Without this the next round would find this round's message, which carries the same
        // values, and pass even if its own call had posted none.
        m_owner.received.clear();
    }
}

TEST_F(CCompressTest, OwnerWindowGoingAwayKillsTheProgramWithoutAMessage) {
    const fs::path started = m_temp.Path() / "started";
    // The file "started" tells the test that the program is really running. exec turns the shell
    // itself into sleep, so killing the one process ends it all and leaves no child behind.
    const fs::path slow = Script(m_temp, "slow7z", "touch '" + started.string() + "'; exec sleep 30");
    const fs::path folder = m_temp.Folder("A");
    CCompress compress(slow);
    auto run = std::async(std::launch::async, [&] {
        return compress.Compress(1, {folder}, m_temp.Path() / "X.7z", 0, m_owner.hwnd);
    });
    WaitUntilExists(started);
    // A wait of 0 ms only asks for the state: the call must still be running, or the window's end
    // would prove nothing.
    ASSERT_EQ(run.wait_for(0ms), std::future_status::timeout);
    QEL::Win32::DestroyWindow(m_owner.hwnd);
    // Killed at its next 100 ms step, long before the program's 30 s.
    ASSERT_EQ(run.wait_for(20s), std::future_status::ready);
    // The 20 s allowed above are less than the script's 30 s, so a call that merely waited for the
    // program to finish would have failed there.
    EXPECT_EQ(run.get(), 0);
    // The failed run has no window left to report to, so here, unlike in the other failures, the
    // list stays empty.
    EXPECT_TRUE(m_owner.Pump().empty());
}

TEST_F(CCompressTest, EndCompressStopsARunningProgram) {
    const fs::path started = m_temp.Path() / "started";
    const fs::path slow = Script(m_temp, "slow7z", "touch '" + started.string() + "'; exec sleep 30");
    const fs::path folder = m_temp.Folder("A");
    CCompress compress(slow);
    auto run = std::async(std::launch::async, [&] {
        return compress.Compress(1, {folder}, m_temp.Path() / "X.7z", 3, m_owner.hwnd);
    });
    WaitUntilExists(started);
    // One request is enough, because the program is known to be running; a request made before the
    // call had begun would be forgotten.
    compress.EndCompress();
    ASSERT_EQ(run.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(run.get(), 0);
    const auto messages = m_owner.Pump();
    // The window still exists, so the stopped run does report, once and with wParam 0.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].wParam, 0u);
}

TEST_F(CCompressTest, FolderSizeCountsFilesInSubFolders) {
    m_temp.Write("size/ten.bin", "0123456789");
    m_temp.Write("size/sub/five.bin", "01234");
    // The link points back at the folder that holds it. Following it would count the same files
    // again, or never end, so the total of 10 + 5 = 15 shows that it is not followed.
    fs::create_symlink(m_temp.Path() / "size", m_temp.Path() / "size" / "loop");
    EXPECT_EQ(CCompress::GetFolderSize(m_temp.Path() / "size"), 15.0);
    // A folder that does not exist has size 0 and raises no error.
    EXPECT_EQ(CCompress::GetFolderSize(m_temp.Path() / "missing"), 0.0);
}

} // namespace
