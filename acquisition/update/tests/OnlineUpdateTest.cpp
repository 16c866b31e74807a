// The update's work against a local HTTPS server with a test CA: the result
// codes of the check and of the download, the updater hand-over, and the
// real updater installing what was proved.

#include "UpdateTestSupport.h"

#include "acquisition/update/COnlineUpdate.h"
#include "acquisition/update/UpdateList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace QEL::DAq::Update::Test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// m_sink collects the codes of every work object it is given to, so tests that run several updates
// make a fresh sink for each one.
class OnlineUpdate : public ::testing::Test {
protected:
    // The check, then (when it read a version) the download; the codes in order.
    std::vector<int> Run(const UpdateSettings& settings) {
        // Works once per fixture: the download starts when the sink holds exactly one
        // kVersionRead, so a second call would find the earlier codes and leave the download out.
        COnlineUpdate work(settings, m_sink, m_run);
        work.RunCheck();
        if (m_sink.Results() == std::vector<int>{kVersionRead})
            work.RunDownload();
        return m_sink.Results();
    }
    // Paths relative to the download folder, of regular files alone, so empty folders left behind
    // do not count. The iterator throws if the download folder itself is gone.
    std::vector<std::string> Downloaded() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_world.DownloadDir()))
            if (entry.is_regular_file())
                names.push_back(entry.path().lexically_relative(m_world.DownloadDir()).string());
        return names;
    }

    CUpdateWorld m_world;
    CRecordingSink m_sink;
    // 1 lets the work go on; storing 0 from another thread stops it. It is declared after m_world
    // and m_sink and handed to each COnlineUpdate beside the sink.
    std::atomic<int> m_run{1};
};

// Each case breaks one step of the check, in the order signature, SHA-1 trailer, XML, so the code
// shows which step refused. The cases that aim at a later step are signed with the right key, as
// they would otherwise end at the signature.
TEST_F(OnlineUpdate, TheCheckProvesTheListBeforeReadingIt) {
    const std::string xml = CUpdateWorld::ListXml("2.0.1", {{"a.dll", "AAAA"}});
    struct Case {
        const char* what;
        std::function<void()> serve;
        int code;
    };
    // The steps run in this order against one server folder, and each builds on what the one
    // before left. The last case deletes the list that the case before it wrote.
    const std::vector<Case> cases = {
        {"signed and sound", [&] { m_world.Serve(xml, {}); }, kVersionRead},
        {"unsigned", [&] { m_world.Serve(xml, {}, ""); }, kListCheckFailed},
        {"signed by another key", [&] { m_world.Serve(xml, {}, "other.key"); }, kListCheckFailed},
        {"tampered after signing",
         [&] {
             // Serve writes list and signature together; the list alone is then rewritten, so the
             // signature still belongs to the old bytes.
             m_world.Serve(xml, {});
             std::string served = CUpdateWorld::Read(m_world.ServedDir() / "verinfo");
             // The search finds the root's version, since the XML declaration says "1.0"; the list
             // then claims 9.0.1, with its length unchanged.
             served[served.find("2.0.1")] = '9';
             CUpdateWorld::Write(m_world.ServedDir() / "verinfo", served);
         },
         kListCheckFailed},
        {"wrong trailing SHA-1 (signed)", [&] { m_world.Serve(xml, {}, "sign.key", std::string(40, '0')); },
         kListCheckFailed},
        {"fewer than 40 bytes (signed)",
         [&] {
             // Five bytes cannot hold the 40-character trailer. The signature over them is right,
             // so the length has to be caught after the signature has passed.
             const std::string served = "short";
             m_world.ServeRaw(served, Sign(CUpdateWorld::Read(m_world.Root() / "sign.key"), served));
         },
         kListCheckFailed},
        {"unparsable XML (signed, right SHA-1)", [&] { m_world.Serve("<update version='1'><file>", {}); },
         kListNotParsed},
        {"no list on the server", [&] { fs::remove(m_world.ServedDir() / "verinfo"); }, kListNotDownloaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.serve();
        // A sink for each case, so the comparison below sees the codes of this case alone.
        CRecordingSink sink;
        COnlineUpdate work(m_world.Settings(), sink, m_run);
        work.RunCheck();
        ASSERT_EQ(sink.Results(), std::vector<int>{c.code});
        if (c.code == kVersionRead) {
            // With kVersionRead the text of the result is the version from the list's root.
            EXPECT_EQ(sink.LastText(), "2.0.1");
        }
    }
}

// The list served here is sound and rightly signed, so the refusal comes from the connection and
// is told as kListNotDownloaded, not as a failed check.
TEST_F(OnlineUpdate, PlainHttpAndAnUntrustedServerAreNotUsed) {
    m_world.Serve(CUpdateWorld::ListXml("2", {}), {});
    UpdateSettings plain = m_world.Settings();
    // Five characters, "https", give way to four, "http"; host, port and path stay, so the request
    // still goes to the running server.
    plain.listUrl.replace(0, 5, "http");
    UpdateSettings untrusted = m_world.Settings();
    untrusted.caFile.clear(); // the system's authorities do not know the test CA
    for (const UpdateSettings& settings : {plain, untrusted}) {
        CRecordingSink sink;
        COnlineUpdate work(settings, sink, m_run);
        work.RunCheck();
        EXPECT_EQ(sink.Results(), std::vector<int>{kListNotDownloaded});
    }
}

// The check passes and the download refuses: the path rules belong to the walk of the tree, which
// the check does not make.
TEST_F(OnlineUpdate, UnsafePathsAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        // The fields in use are path, content, listed content and a name in place of the path's
        // last part. "\x01" as listed content means the same as the content.
        ListFile file;
    };
    // In the first case the ".." before the slash becomes a directory element; the others put the
    // bad text into the file element itself, behind a harmless folderless path.
    for (const Case& c :
         {Case{"directory ..", {"../evil.dll", "X"}}, Case{"file ..", {"x", "X", "\x01", ".."}},
          Case{"absolute file", {"x", "X", "\x01", "/tmp/evil.dll"}},
          Case{"separator in a name", {"x", "X", "\x01", "bin\\evil.dll"}},
          Case{"drive colon", {"x", "X", "\x01", "C:evil.dll"}}}) {
        SCOPED_TRACE(c.what);
        CRecordingSink sink;
        // good.dll is sound and really on the server. It must not be fetched either, since one bad
        // entry refuses the whole list.
        m_world.Serve(CUpdateWorld::ListXml("2", {{"good.dll", "GOOD"}, c.file}), {{"good.dll", "GOOD"}});
        COnlineUpdate work(m_world.Settings(), sink, m_run);
        work.RunCheck();
        work.RunDownload();
        EXPECT_EQ(sink.Results(), (std::vector<int>{kVersionRead, kListTreeRefused}));
        EXPECT_TRUE(Downloaded().empty());
        EXPECT_FALSE(fs::exists(m_world.Root() / "evil.dll"));
        // Folders count here too, so the walk must not have created one before it refused.
        EXPECT_TRUE(fs::is_empty(m_world.ProgramDir()));
    }
}

TEST_F(OnlineUpdate, OnlyChangedFilesAreFetchedAndTheUpdaterDecides) {
    CUpdateWorld::Write(m_world.ProgramDir() / "same.dll", "SAME");
    // "OLD!" and "NEW!" are both four bytes long, so a comparison by size would miss the change;
    // the SHA-256 has to find it.
    CUpdateWorld::Write(m_world.ProgramDir() / "other.dll", "OLD!"); // right size, another digest
    const std::vector<ListFile> files = {
        {"same.dll", "SAME"}, {"other.dll", "NEW!"}, {"bin/new.dll", "NEWFILE"}};
    m_world.Serve(CUpdateWorld::ListXml("2", files), files);
    // The updater of Settings() is a script that just sets the result byte, so kUpdated shows that
    // the program goes by that byte; nothing is installed in this test.
    EXPECT_EQ(Run(m_world.Settings()), (std::vector<int>{kVersionRead, kUpdated}));
    const auto requests = m_world.Requests();
    // The server's log tells what was really requested: one request for each changed file and none
    // for same.dll.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/QEL/VY7/Acquisition/other.dll"), 1);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/QEL/VY7/Acquisition/bin/new.dll"), 1);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/QEL/VY7/Acquisition/same.dll"), 0);
    // ListXml writes folders before files, so bin/new.dll comes first though it was given last.
    // The name is shown without its folder, and the count is 2 because same.dll is not counted.
    EXPECT_EQ(m_sink.Files(), (std::vector<std::string>{"1/2 new.dll", "2/2 other.dll"})) << "document order";
    EXPECT_EQ(m_sink.Progress().back(), COnlineUpdate::kProgressMax);
    EXPECT_TRUE(Downloaded().empty()) << "emptied after the update";
    // Emptying must leave the folder itself in place.
    EXPECT_TRUE(fs::is_directory(m_world.DownloadDir()));
}

// The download is the same in the three cases and just the updater differs. Since none of them
// installs a.dll, it is still missing from the program folder in the next pass and is fetched
// again.
TEST_F(OnlineUpdate, TheUpdatersEndGivesTheResult) {
    const std::vector<ListFile> files = {{"a.dll", "AAAA"}};
    struct Case {
        const char* what;
        std::function<void(UpdateSettings&)> change;
        int code;
    };
    for (const Case& c :
         {Case{"sets byte 8", [&](UpdateSettings&) {}, kUpdated},
          Case{"leaves byte 8", [&](UpdateSettings& s) { s.updater = m_world.FakeUpdater(false); },
               kUpdaterFailed},
          Case{"missing", [&](UpdateSettings& s) { s.updater = m_world.Root() / "none"; },
               kUpdaterNotStarted}}) {
        SCOPED_TRACE(c.what);
        m_world.Serve(CUpdateWorld::ListXml("2", files), files);
        UpdateSettings settings = m_world.Settings();
        c.change(settings);
        CRecordingSink sink;
        COnlineUpdate work(settings, sink, m_run);
        work.RunCheck();
        work.RunDownload();
        EXPECT_EQ(sink.Results(), (std::vector<int>{kVersionRead, c.code}));
        // State 3 stands for a finished update; after a failed updater or one that did not start
        // the work is left in state 2.
        EXPECT_EQ(work.GetState(), c.code == kUpdated ? 3 : 2);
    }
}

// The entry lies in a folder "bin" that the locked program folder lacks. That it cannot be created
// must be told as kNotWritable, not as kListTreeRefused, the code CollectFiles has for such a
// folder.
TEST_F(OnlineUpdate, AReadOnlyProgramFolderEndsWithThePackageManagerMessage) {
    const std::vector<ListFile> files = {{"bin/a.dll", "AAAA"}};
    m_world.Serve(CUpdateWorld::ListXml("2", files), files);
    m_world.LockProgramFolder();
    EXPECT_EQ(Run(m_world.Settings()), (std::vector<int>{kVersionRead, kNotWritable}));
    EXPECT_TRUE(Downloaded().empty());
}

// Three runs on one world: a file with the wrong content, then nothing left to fetch, then a file
// the server does not have.
TEST_F(OnlineUpdate, FilesAreProvedAfterTheDownloadAndNothingMeansThree) {
    // The server holds another content than the list promises.
    const std::vector<ListFile> files = {{"a.dll", "SERVED", "LISTED"}};
    m_world.Serve(CUpdateWorld::ListXml("2", files), files);
    EXPECT_EQ(Run(m_world.Settings()), (std::vector<int>{kVersionRead, kFileWrong}));
    EXPECT_EQ(m_sink.LastText(), "a.dll");
    EXPECT_TRUE(Downloaded().empty()) << "a wrong file is not kept";

    CRecordingSink sink;
    // The installed file now equals the listed one, so the walk lists nothing and the result is
    // kNothingToDownload.
    CUpdateWorld::Write(m_world.ProgramDir() / "a.dll", "LISTED");
    m_world.Serve(CUpdateWorld::ListXml("2", {{"a.dll", "LISTED"}}), {});
    COnlineUpdate work(m_world.Settings(), sink, m_run);
    work.RunCheck();
    work.RunDownload();
    EXPECT_EQ(sink.Results(), (std::vector<int>{kVersionRead, kNothingToDownload}));

    CRecordingSink missing;
    fs::remove(m_world.ProgramDir() / "a.dll");
    // b.dll is in the list but not among the files handed to Serve, so its request fails and the
    // result's text names it.
    m_world.Serve(CUpdateWorld::ListXml("2", {{"b.dll", "B"}}), {});
    COnlineUpdate absent(m_world.Settings(), missing, m_run);
    absent.RunCheck();
    absent.RunDownload();
    EXPECT_EQ(missing.Results(), (std::vector<int>{kVersionRead, kFileNotDownloaded}));
    EXPECT_EQ(missing.LastText(), "b.dll");
}

// Both sizes are 0, so their sum is too; ProgressTotal gives 1 instead, which keeps a share of the
// total from dividing by zero. The files are missing from the program folder and are therefore
// fetched although empty.
TEST_F(OnlineUpdate, EmptyFilesStillCountAndTheProgressEndsAtTheTop) {
    const std::vector<ListFile> files = {{"empty1", ""}, {"empty2", ""}};
    m_world.Serve(CUpdateWorld::ListXml("2", files), files);
    EXPECT_EQ(Run(m_world.Settings()), (std::vector<int>{kVersionRead, kUpdated}));
    EXPECT_EQ(m_sink.Files().size(), 2U);
    for (unsigned position : m_sink.Progress())
        EXPECT_LE(position, COnlineUpdate::kProgressMax);
    EXPECT_EQ(m_sink.Progress().back(), COnlineUpdate::kProgressMax);
}

TEST_F(OnlineUpdate, AClearedRunFlagStopsTheDownloadAndLeavesNoPartialFile) {
    const std::vector<ListFile> files = {{"slow.bin", std::string(1 << 20, 'x')}};
    m_world.Serve(CUpdateWorld::ListXml("2", files), files);
    COnlineUpdate work(m_world.Settings(), m_sink, m_run);
    // The check runs on this thread and must be over before the worker starts, as RunDownload goes
    // on with the same object.
    work.RunCheck();
    ASSERT_EQ(m_sink.Results(), std::vector<int>{kVersionRead});
    // From here the sink is written by the worker and read by this thread; its mutex makes that
    // possible.
    std::thread worker([&] { work.RunDownload(); });
    // Half of the file is on its way: the partial file exists.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (Downloaded().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    // An EXPECT, not an ASSERT: leaving the test here would destroy a thread that was not joined,
    // which ends the whole program.
    EXPECT_FALSE(Downloaded().empty());
    m_run.store(0);
    // Joined before the results and the folder are read, so the worker can no longer add a code or
    // remove a file while they are compared.
    worker.join();
    EXPECT_EQ(m_sink.Results(), std::vector<int>{kVersionRead}) << "stopped without a result";
    EXPECT_TRUE(Downloaded().empty()) << "the partial file is gone";
}

// Goes the whole way from the served list to the installed files. The first half installs with the
// matching key; the second changes nothing but the key beside the updater, so the refusal must be
// the updater's own.
TEST_F(OnlineUpdate, TheRealUpdaterInstallsOnlyWhatIsProved) {
    CUpdateWorld::Write(m_world.ProgramDir() / "keep.dll", "KEEP");
    const std::vector<ListFile> files = {
        {"keep.dll", "KEEP"}, {"bin/new.dll", "NEWFILE"}, {"old.dll", "NEW!"}};
    CUpdateWorld::Write(m_world.ProgramDir() / "old.dll", "OLD!");
    m_world.Serve(CUpdateWorld::ListXml("3", files), files);
    // The real updater, given the test key as the shipped one.
    const fs::path updaterDir = m_world.Root() / "updater";
    fs::create_directories(updaterDir);
    // A small script takes the updater's place: it calls the real program with the key file lying
    // beside the script and passes on its first argument, the hand-over file. Exchanging that key
    // file is then enough to change the updater's key.
    CUpdateWorld::Write(updaterDir / "Update",
                        "#!/bin/sh\nexec '" + std::string(UPDATER_PROGRAM) +
                            "' --public-key \"$(dirname \"$0\")/update-key.pem\" \"$1\"\n");
    fs::permissions(updaterDir / "Update", fs::perms(0755));
    fs::copy_file(m_world.Root() / "sign.pub", updaterDir / "update-key.pem");
    UpdateSettings settings = m_world.Settings();
    settings.updater = updaterDir / "Update";
    // keep.dll is the same on both sides, old.dll has a new digest at equal size, and bin/new.dll
    // needs its folder made; the reads below look at each of them.
    EXPECT_EQ(Run(settings), (std::vector<int>{kVersionRead, kUpdated}));
    EXPECT_EQ(CUpdateWorld::Read(m_world.ProgramDir() / "bin/new.dll"), "NEWFILE");
    EXPECT_EQ(CUpdateWorld::Read(m_world.ProgramDir() / "old.dll"), "NEW!");
    EXPECT_EQ(CUpdateWorld::Read(m_world.ProgramDir() / "keep.dll"), "KEEP");

    // With another key beside it the updater refuses the same list.
    CRecordingSink sink;
    const std::vector<ListFile> next = {{"old.dll", "NEWER"}};
    m_world.Serve(CUpdateWorld::ListXml("4", next), next);
    const std::string otherPub = m_world.Root() / "other.pub";
    // The fixtures copied into the world hold just the private half of the other pair, so openssl
    // derives the public one.
    ASSERT_EQ(std::system(("openssl pkey -in '" + (m_world.Root() / "other.key").string() +
                           "' -pubout -out '" + otherPub + "'")
                              .c_str()),
              0);
    // The settings still hold sign.pub, so the program accepts the list and hands it over; the
    // updater then checks it against the other key and refuses.
    fs::copy_file(otherPub, updaterDir / "update-key.pem", fs::copy_options::overwrite_existing);
    COnlineUpdate work(settings, sink, m_run);
    work.RunCheck();
    work.RunDownload();
    EXPECT_EQ(sink.Results(), (std::vector<int>{kVersionRead, kUpdaterFailed}));
    EXPECT_EQ(CUpdateWorld::Read(m_world.ProgramDir() / "old.dll"), "NEW!") << "nothing installed";
}

TEST_F(OnlineUpdate, TheSigningToolWritesWhatOpensslAccepts) {
    const fs::path list = m_world.Root() / "verinfo";
    // Forty 'f' fill the place of the trailer. CheckList is not called in this test, so the
    // trailer need not fit the XML; what counts is the signature over the whole file.
    CUpdateWorld::Write(list, CUpdateWorld::ListXml("5", {}) + std::string(40, 'f'));
    const std::string tool = std::string(SUITE_BINARY_DIR) + "/bin/sign-update-list";
    if (!fs::exists(tool))
        GTEST_SKIP() << "the tools are not configured";
    ASSERT_EQ(std::system(
                  ("'" + tool + "' '" + list.string() + "' '" + (m_world.Root() / "sign.key").string() + "'")
                      .c_str()),
              0);
    ASSERT_EQ(fs::file_size(list.string() + ".sig"), kSignatureSize);
    // Ed25519 signs the message itself and not a digest made beforehand, so openssl is told by
    // -rawin to take the file's raw bytes.
    const std::string verify = "openssl pkeyutl -verify -rawin -pubin -inkey '" +
                               (m_world.Root() / "sign.pub").string() + "' -sigfile '" + list.string() +
                               ".sig' -in '" + list.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(verify.c_str()), 0);
    // The same signature goes through the program's own check as well, so tool, openssl and
    // program must agree on key format and signed bytes.
    EXPECT_TRUE(VerifySignature(CUpdateWorld::Read(m_world.Root() / "sign.pub"), CUpdateWorld::Read(list),
                                CUpdateWorld::Read(list.string() + ".sig")));
}

} // namespace
} // namespace QEL::DAq::Update::Test
