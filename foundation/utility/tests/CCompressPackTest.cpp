// Packing never follows a link: a folder holding a link, a FIFO, a device, a
// socket or a file with a second name is refused naming the entry; a link or
// folder swapped in once 7-Zip starts reaches nothing behind it; the suite's
// partial files are left out; folders keep the study's modes; the archive is
// renamed into place whole, never written through a link.

#include "foundation/utility/CCompress.h"

#include "foundation/utility/tests/CompressTestSupport.h"

#include <cstdlib>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

namespace {

using namespace CompressTests;

constexpr const char* kTop = "{0A1B2C3D-0000-4000-8000-000000000001}";

// What 7-Zip lists in an archive: path -> "/" for a folder, else its content.
std::map<std::string, std::string> Unpacked(const fs::path& archive, const fs::path& into) {
    if (RunProgram("7zz", {"x", "-bso0", "-bsp0", "-snl", "-o" + into.string(), archive.string()}) != 0)
        return {{"7zz x failed", ""}};
    return Tree(into);
}

// The names a folder holds.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CCompressPackTest : public CCompressTest {
protected:
    void SetUp() override {
        m_study = m_temp.Folder(std::string("records/") + kTop);
        m_temp.Write(std::string("records/") + kTop + "/PersonalDB", "personal database");
        m_temp.Write(std::string("records/") + kTop + "/PC_RawData/Signal1.dat",
                     std::string("\0\x01\x02", 3));
        m_temp.Write(std::string("records/") + kTop + "/notes.txt", "the study's own notes");
        m_temp.Folder(std::string("records/") + kTop + "/Default");
        // What must never reach an archive: another user's file and folder.
        m_secret = m_temp.Write("secret/file", "SECRET FILE");
        m_temp.Write("secret/folder/inner.txt", "SECRET FOLDER");
        m_temp.Write("secret/folder/Signal1.dat", "SECRET SIGNAL");
        m_out = m_temp.Folder("down");
        m_archive = m_out / (std::string(kTop) + ".7z");
    }

    // Packs the study; the refusal ("" on success) after "<archive> is not packed: ".
    std::string Pack(CCompress& compress) {
        const int result = compress.Compress(1, {m_study}, m_archive, 5, m_owner.hwnd);
        const auto messages = m_owner.Pump();
        m_owner.received.clear();
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.empty() ? 9u : messages.back().wParam, result == 1 ? 1u : 0u);
        const std::string start = m_archive.filename().string() + " is not packed: ";
        if (result == 1)
            return compress.GetRefusal().empty() ? "" : "a refusal after success: " + compress.GetRefusal();
        EXPECT_EQ(compress.GetRefusal().rfind(start, 0), 0u) << compress.GetRefusal();
        return compress.GetRefusal().substr(std::min(start.size(), compress.GetRefusal().size()));
    }

    std::string Pack() {
        CCompress compress;
        return Pack(compress);
    }

    // Packed while the process may keep only 128 files open: 7-Zip runs on
    // 32 of the study's files at a time.
    std::string PackWithFewFilesOpen(CCompress& compress) {
        rlimit before{};
        if (::getrlimit(RLIMIT_NOFILE, &before) != 0)
            return "no file limit to lower";
        rlimit few = before;
        few.rlim_cur = 128;
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
            return "the file limit cannot be lowered";
        const std::string refusal = Pack(compress);
        ::setrlimit(RLIMIT_NOFILE, &before);
        return refusal;
    }

    // No secret anywhere in what was packed.
    void ExpectNoSecretIn(const std::map<std::string, std::string>& tree) {
        for (const auto& [path, content] : tree)
            EXPECT_EQ(content.find("SECRET"), std::string::npos) << path;
    }

    fs::path m_study;
    fs::path m_secret;
    fs::path m_out;
    fs::path m_archive;
};

struct PlantedCase {
    const char* name;
    const char* entry; // below the study
    // Plants the entry at `path`; false when this user cannot make it.
    bool (*plant)(const fs::path& path, const fs::path& secrets);
    const char* what;
};

class PlantedEntry : public CCompressPackTest, public ::testing::WithParamInterface<PlantedCase> {};

// Refused naming the entry and what it is, before 7-Zip runs: no archive,
// nothing left beside its place, the secret read by no one.
TEST_P(PlantedEntry, RefusesThePackingNamingTheEntry) {
    const PlantedCase& c = GetParam();
    const fs::path planted = m_study / c.entry;
    fs::remove(planted);
    if (!c.plant(planted, m_temp.Path() / "secret"))
        GTEST_SKIP() << "this user cannot make " << c.what;
    const fs::path ran = m_temp.Path() / "ran";
    CCompress compress(Script(m_temp, "seven", "touch '" + ran.string() + "'; exec 7zz \"$@\""));
    EXPECT_EQ(Pack(compress), "\"" + std::string(kTop) + "/" + c.entry + "\" is " + c.what +
                                  "; only plain files and folders are packed");
    EXPECT_FALSE(fs::exists(ran)) << "7-Zip never ran";
    EXPECT_TRUE(fs::is_empty(m_out)) << "no archive, no staging left";
}

bool Link(const fs::path& path, const fs::path& target) {
    return ::symlink(target.c_str(), path.c_str()) == 0;
}

INSTANTIATE_TEST_SUITE_P(
    CCompress, PlantedEntry,
    ::testing::Values(
        PlantedCase{"LinkInAFilesPlace", "notes.txt",
                    [](const fs::path& p, const fs::path& s) { return Link(p, s / "file"); },
                    "a symbolic link"},
        PlantedCase{"LinkToAFolder", "more",
                    [](const fs::path& p, const fs::path& s) { return Link(p, s / "folder"); },
                    "a symbolic link"},
        PlantedCase{"LinkInAFolderBelow", "PC_RawData/Signal2.dat",
                    [](const fs::path& p, const fs::path& s) { return Link(p, s / "folder/Signal1.dat"); },
                    "a symbolic link"},
        PlantedCase{"LinkToNothing", "Default/Events.txt",
                    [](const fs::path& p, const fs::path&) { return Link(p, "/no/such/file"); },
                    "a symbolic link"},
        PlantedCase{"Fifo", "PC_RawData/pipe",
                    [](const fs::path& p, const fs::path&) { return ::mkfifo(p.c_str(), 0666) == 0; },
                    "a FIFO"},
        PlantedCase{"Socket", "Default/socket",
                    [](const fs::path& p, const fs::path&) {
                        // Bound at a short path (a socket's path is short), then moved into place.
                        const fs::path bound = "/tmp/pack-socket-" + std::to_string(::getpid());
                        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                        sockaddr_un address{};
                        address.sun_family = AF_UNIX;
                        std::strncpy(address.sun_path, bound.c_str(), sizeof address.sun_path - 1);
                        bool made = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                        ::close(s);
                        made = made && ::rename(bound.c_str(), p.c_str()) == 0;
                        ::unlink(bound.c_str());
                        return made;
                    },
                    "a socket"},
        PlantedCase{"Device", "PC_RawData/null",
                    [](const fs::path& p, const fs::path&) {
                        return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
                    },
                    "a device"}),
    [](const ::testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

// The study's own plain files are packed as they are; its partial files (a
// killed writer's leftover, a file being written) are left out; other names
// beginning with a dot are the study's.
TEST_F(CCompressPackTest, PacksThePlainFilesAndLeavesOutPartialFiles) {
    m_temp.Write(std::string("records/") + kTop + "/Default/.night.edf.partial-AbC123", "half a night");
    m_temp.Write(std::string("records/") + kTop + "/.Events.txt.partial-x1Y2z3", "half a list");
    m_temp.Write(std::string("records/") + kTop + "/Default/.hidden", "a dot name of the study");
    std::map<std::string, std::string> expected{{kTop, "/"}};
    for (const auto& [path, content] : Tree(m_study))
        if (path.find(".partial-") == std::string::npos)
            expected[std::string(kTop) + "/" + path] = content;

    ASSERT_EQ(Pack(), "");
    EXPECT_EQ(Names(m_out), std::vector<std::string>{m_archive.filename().string()}) << "no staging left";
    EXPECT_EQ(Unpacked(m_archive, m_temp.Path() / "x"), expected);
    EXPECT_EQ(RunProgram("7zz", {"t", "-bso0", "-bsp0", m_archive.string()}), 0);
}

struct SecondNameCase {
    const char* name;
    const char* entry; // below the study
    // Gives the entry at `entry` a second name; `secret` is another user's file.
    void (*link)(const fs::path& entry, const fs::path& secret, const fs::path& outside);
};

class SecondName : public CCompressPackTest, public ::testing::WithParamInterface<SecondNameCase> {};

// A file with a second name is refused naming it, before 7-Zip runs, however
// the kernel lets users link today: a link made while fs.protected_hardlinks
// was off reaches a file its maker could not read. (This user's own link
// stands for one made then: the packer cannot tell them apart.)
TEST_P(SecondName, RefusesThePackingNamingTheFile) {
    const SecondNameCase& c = GetParam();
    ::chmod(m_secret.c_str(), 0600);
    c.link(m_study / c.entry, m_secret, m_temp.Path() / "outside");
    const fs::path ran = m_temp.Path() / "ran";
    CCompress compress(Script(m_temp, "seven", "touch '" + ran.string() + "'; exec 7zz \"$@\""));
    EXPECT_EQ(Pack(compress),
              "\"" + std::string(kTop) + "/" + c.entry +
                  "\" is a file with 2 names; only plain files of one name and folders are packed");
    EXPECT_FALSE(fs::exists(ran)) << "7-Zip never ran";
    EXPECT_TRUE(fs::is_empty(m_out)) << "no archive, no staging left";
    EXPECT_EQ(ReadFile(m_secret), "SECRET FILE");
}

INSTANTIATE_TEST_SUITE_P(
    CCompress, SecondName,
    ::testing::Values(SecondNameCase{"AnotherUsersFileLinkedIn", "PC_RawData/Signal2.dat",
                                     [](const fs::path& e, const fs::path& secret, const fs::path&) {
                                         fs::create_hard_link(secret, e);
                                     }},
                      SecondNameCase{"AStudyFileLinkedOutside", "notes.txt",
                                     [](const fs::path& e, const fs::path&, const fs::path& outside) {
                                         fs::create_hard_link(e, outside);
                                     }},
                      SecondNameCase{"TwoNamesInTheStudy", "Default/notes-again.txt",
                                     [](const fs::path& e, const fs::path&, const fs::path&) {
                                         fs::create_hard_link(e.parent_path().parent_path() / "notes.txt", e);
                                     }}),
    [](const ::testing::TestParamInfo<SecondNameCase>& info) { return std::string(info.param.name); });

// Folder path -> its mode as 7-Zip lists it ("drwxr-x---").
std::map<std::string, std::string> FolderAttributes(const fs::path& archive) {
    const fs::path listing = archive.parent_path() / "listing";
    const int status =
        std::system(("7zz l -slt '" + archive.string() + "' > '" + listing.string() + "'").c_str());
    std::map<std::string, std::string> folders;
    std::ifstream in(listing);
    std::string path;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Path = ", 0) == 0)
            path = line.substr(7);
        else if (line.rfind("Attributes = ", 0) == 0) {
            // Windows flags first ("D", "RD" for a read-only folder), then the mode.
            const std::string attributes = line.substr(13);
            const std::size_t space = attributes.find(' ');
            if (space != std::string::npos && attributes.substr(0, space).find('D') != std::string::npos)
                folders[path] = attributes.substr(space + 1);
        }
    }
    fs::remove(listing);
    return status == 0 ? folders : std::map<std::string, std::string>{{"7zz l failed", ""}};
}

// The archive records each folder with the study's own mode, a read-only one
// among them, also when the study is packed in several runs of 7-Zip; the
// staging 7-Zip reads stays private (0700) meanwhile.
TEST_F(CCompressPackTest, FoldersArePackedWithTheStudysOwnModes) {
    for (int i = 0; i < 40; ++i)
        m_temp.Write(std::string("records/") + kTop + "/PC_RawData/Many" + std::to_string(i), "x");
    m_temp.Folder(std::string("records/") + kTop + "/Default/Reports");
    const std::map<std::string, mode_t> modes{
        {"", 0755}, {"/PC_RawData", 0550}, {"/Default", 0775}, {"/Default/Reports", 0700}};
    for (const auto& [below, mode] : modes)
        ASSERT_EQ(::chmod((m_study.string() + below).c_str(), mode), 0);
    const fs::path staging = m_temp.Path() / "staging-modes";
    CCompress compress(
        Script(m_temp, "seven", "stat -c %a .. >> '" + staging.string() + "'; exec 7zz \"$@\""));
    ASSERT_EQ(PackWithFewFilesOpen(compress), "");
    EXPECT_EQ(ReadFile(staging), "700\n700\n") << "two runs, each in the private staging";
    const std::string top = kTop;
    EXPECT_EQ(FolderAttributes(m_archive),
              (std::map<std::string, std::string>{{top, "drwxr-xr-x"},
                                                  {top + "/Default", "drwxrwxr-x"},
                                                  {top + "/Default/Reports", "drwx------"},
                                                  {top + "/PC_RawData", "dr-xr-x---"}}));
    ::chmod((m_study / "PC_RawData").c_str(), 0750);
}

// Between the check and 7-Zip's reading another user swaps a file and a
// folder for links to what they cannot read: 7-Zip reads the files that were
// checked, which this process holds open, and nothing behind the links.
TEST_F(CCompressPackTest, AFileOrFolderSwappedForALinkAsSevenZipStartsReachesNothingBehindIt) {
    const std::string swap = "(cd '" + m_study.string() + "' && rm notes.txt && ln -s '" + m_secret.string() +
                             "' notes.txt && mv PC_RawData old && ln -s '" +
                             (m_temp.Path() / "secret" / "folder").string() +
                             "' PC_RawData) && exec 7zz \"$@\"";
    std::map<std::string, std::string> expected{{kTop, "/"}};
    for (const auto& [path, content] : Tree(m_study))
        expected[std::string(kTop) + "/" + path] = content;
    CCompress compress(Script(m_temp, "swapping7z", swap));
    ASSERT_EQ(Pack(compress), "");
    ASSERT_TRUE(fs::is_symlink(m_study / "notes.txt")) << "the swap ran";
    const auto tree = Unpacked(m_archive, m_temp.Path() / "x");
    EXPECT_EQ(tree, expected);
    ExpectNoSecretIn(tree);
}

// A study of more files than the process keeps open at once is packed in
// runs of 7-Zip, each adding its part to the one archive.
TEST_F(CCompressPackTest, AStudyOfMoreFilesThanAreOpenAtOnceIsPackedWhole) {
    for (int i = 0; i < 60; ++i)
        m_temp.Write(std::string("records/") + kTop + "/PC_RawData/Many" + std::to_string(i),
                     std::to_string(i));
    std::map<std::string, std::string> expected{{kTop, "/"}};
    for (const auto& [path, content] : Tree(m_study))
        expected[std::string(kTop) + "/" + path] = content;
    const fs::path runs = m_temp.Path() / "runs";
    CCompress compress(Script(m_temp, "counting7z", "echo run >> '" + runs.string() + "'; exec 7zz \"$@\""));
    ASSERT_EQ(PackWithFewFilesOpen(compress), "");
    EXPECT_EQ(ReadFile(runs), "run\nrun\n") << "63 files in a run of 32, then the rest";
    EXPECT_EQ(Unpacked(m_archive, m_temp.Path() / "x"), expected);
}

// The archive's place may hold a link another user planted, and a packing
// killed before may have left its staging: the link is replaced, never
// written through, and the abandoned staging is removed.
TEST_F(CCompressPackTest, TheArchiveReplacesALinkInItsPlaceAndAnAbandonedStagingGoes) {
    const fs::path victim = m_temp.Write("victim", "must stay");
    fs::create_symlink(victim, m_archive);
    const std::string abandoned = "." + m_archive.filename().string() + ".pack-Old123";
    m_temp.Write(fs::path("down") / abandoned / "in" / "leftover", "x");
    ASSERT_EQ(Pack(), "");
    EXPECT_EQ(ReadFile(victim), "must stay");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_archive)));
    EXPECT_EQ(Names(m_out), std::vector<std::string>{m_archive.filename().string()});
    EXPECT_EQ(RunProgram("7zz", {"t", "-bso0", "-bsp0", m_archive.string()}), 0);
}

// The study's own folder, or a folder on the way to it, a link: refused.
TEST_F(CCompressPackTest, AStudyFolderThatIsALinkIsRefused) {
    const fs::path link = m_temp.Path() / "records" / "{LINKED}";
    fs::create_symlink(m_temp.Path() / "secret" / "folder", link);
    CCompress compress;
    EXPECT_EQ(compress.Compress(1, {link}, m_archive, 5, m_owner.hwnd), 0);
    EXPECT_EQ(compress.GetRefusal(),
              m_archive.filename().string() +
                  " is not packed: \"{LINKED}\" is a symbolic link; only plain files and "
                  "folders are packed");
    EXPECT_TRUE(fs::is_empty(m_out));
}

} // namespace
