// A study's whole round trip between a recording site and a reading site:
// each site has its cloud client (worker thread), its transfer orchestrator
// (real 7-Zip) and its own system database; a listener forwards the replies to
// the orchestrator as the data manager does. Behind the client's table of
// functions a small cloud keeps cases, archives and reports in a folder and
// reports each transfer's result from the worker thread, as a transport does.
#include "suitecommon/cloud/CCloudLinkClient.h"
#include "suitecommon/cloud/CQELFileHandle.h"

#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CPatientDao.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace QEL::Cloud;
using namespace QEL::Win32;
using QEL::Comm::CloudFolders;
using QEL::Comm::CQELFileHandle;
using QEL::Comm::TransferResult;
using QEL::VY7::DAL::_CloudUpAndDownRecord;
using QEL::VY7::DAL::CAnalysisDataDao;
using QEL::VY7::DAL::CCloudPatientFileDao;
using QEL::VY7::DAL::CPatientDao;
using QEL::VY7::Entity::AnalysisData;
using QEL::VY7::Entity::Patient;

namespace {

// This is the bare form. Record folders and patient rows use the form in braces, while the case
// list and the transfer row lookups below are asked with this one, so the test also covers the
// step between the two.
constexpr const char* kGuid = "0A1B2C3D-0000-4000-8000-0000000000A1";

std::string Braced(const std::string& guid) {
    return "{" + guid + "}";
}

void WriteFile(const fs::path& path, const std::string& text) {
    // An ofstream creates no folders, so the parent is made first. The stream is a temporary,
    // closed at the end of the next statement, so the file is complete before anything packs it.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, so a comparison with the expected
    // text fails instead of throwing.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps just the low byte of each character, which is right for the ASCII paths under the
// temporary folder and would garble others. A null pointer gives an empty string.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out += static_cast<char>(*text);
    return out;
}

// The cloud of the test: cases, their archives and reports in a folder. Any thread.
class SmallCloud {
public:
    explicit SmallCloud(fs::path store) : m_store(std::move(store)) { fs::create_directories(m_store); }

    // Both sites get a table of functions onto the same cloud; only the role captured by login
    // differs. The other functions that need the cloud capture this, so the SmallCloud must
    // outlive each client built from its table.
    CloudLinkApi Api(int role) {
        CloudLinkApi api;
        // The handle is the cloud itself, which the fixture owns, so releasing it has nothing to
        // free.
        api.createHandle = [this]() -> void* { return this; };
        api.releaseHandle = [](void*) {};
        // Any name and password is accepted. The role given to Api comes back as both the user's
        // id and type, which is how the recorder becomes type 1 and the reader type 2.
        api.login = [role](void*, const wchar_t*, const wchar_t*, _CloudUser* user) {
            user->doctorId = static_cast<std::uint64_t>(role);
            user->type = static_cast<std::uint32_t>(role);
            return 200;
        };
        // Registering assigns the id before the case is stored, so the stored copy and the
        // caller's struct agree. What the struct holds at this moment is what the reading site
        // will later see in its list; the transfers change only the status and the report time.
        api.preUploadFile = [this](void*, _CloudPatientFile* file) {
            std::lock_guard lock(m_mutex);
            file->caseId = m_nextCase++;
            file->status = 0;
            m_cases[file->caseId] = *file;
            return 200;
        };
        // The caller receives a pointer into m_list, which holds only until the next list call
        // from either site. The test waits for the reader's list before the recorder asks for its
        // own.
        api.getPatientFileList = [this](void*, SYSTEMTIME*, SYSTEMTIME*, const _CloudPatientFile*& list,
                                        unsigned int& count) {
            std::lock_guard lock(m_mutex);
            m_list.clear();
            for (const auto& [id, file] : m_cases)
                m_list.push_back(file);
            list = m_list.data();
            count = static_cast<unsigned int>(m_list.size());
            return 200;
        };
        // Each transfer ends at once: the result goes to the owner window from
        // this (the worker's) thread, as the transport's thread sends it.
        api.uploadFile = [this](void*, std::uint64_t id, const wchar_t*, const wchar_t*, std::uint32_t,
                                const wchar_t* path, HWND owner) {
            // Archives are kept by case id, so the first one becomes 501.dat. This overload of
            // copy_file throws if the source is not there.
            fs::copy_file(Narrow(path), m_store / (std::to_string(id) + ".dat"),
                          fs::copy_options::overwrite_existing);
            {
                // The lock covers the status change alone and is gone before Finish. SendMessage
                // waits for the receiver, and holding m_mutex meanwhile would block the other
                // site's calls, or block for good if handling the message led back here.
                std::lock_guard lock(m_mutex);
                m_cases[id].status = 1;
            }
            Finish(owner, WM_SERVICE_UPLOAD_RESULT, id);
            return 200;
        };
        api.downloadFile = [this](void*, std::uint64_t id, const wchar_t*, const wchar_t*, std::uint32_t,
                                  const wchar_t* path, HWND owner) {
            fs::copy_file(m_store / (std::to_string(id) + ".dat"), Narrow(path),
                          fs::copy_options::overwrite_existing);
            Finish(owner, WM_SERVICE_DOWNLOAD_RESULT, id);
            return 200;
        };
        // A report sends no window message: the return code is its whole result, and there is no
        // task to give back. That is why the count of released tasks covers the archive transfers
        // alone.
        api.uploadReport = [this](void*, std::uint64_t id, const wchar_t* path, HWND) {
            fs::copy_file(Narrow(path), m_store / (std::to_string(id) + ".report"),
                          fs::copy_options::overwrite_existing);
            // The report is on disk before the status becomes 3, so a site that sees 3 in its list
            // can fetch the file.
            std::lock_guard lock(m_mutex);
            m_cases[id].status = 3;
            m_cases[id].reportTime = {2026, 12, 0, 14, 9, 0, 0, 0};
            return 200;
        };
        api.downloadReport = [this](void*, std::uint64_t id, const wchar_t* path, HWND) {
            // With an error code a missing report becomes the result -6, which the listener does
            // not pass on, instead of an exception on the worker thread.
            std::error_code error;
            fs::copy_file(m_store / (std::to_string(id) + ".report"), Narrow(path),
                          fs::copy_options::overwrite_existing, error);
            return error ? -6 : 200;
        };
        // Here lParam is the address of the party built in Finish. It is copied out, since that
        // object lives only as long as the SendMessage call.
        api.describeEvent = [](UINT, WPARAM, LPARAM lParam, TransferEventParty& out) {
            out = *reinterpret_cast<const TransferEventParty*>(lParam);
            return true;
        };
        // The task is just an address to recognise. The check shows that the client hands back the
        // same pointer it was given, and the counter shows how often.
        api.releaseTask = [this](void* task) {
            EXPECT_EQ(task, &m_task);
            ++m_released;
        };
        return api;
    }

    int Released() const { return m_released; }

private:
    void Finish(HWND owner, UINT message, std::uint64_t id) {
        // The file service reports a whole transfer with 1.
        TransferEventParty party{&m_task, id, 0, 0};
        // The message carries the address of a local variable, so it has to be handled before this
        // call returns. PostMessage would leave the receiver with a pointer to an object already
        // gone.
        SendMessage(owner, message, 1, reinterpret_cast<LPARAM>(&party));
    }

    fs::path m_store;
    // Guards m_cases, m_list and m_nextCase, which the workers of both sites reach. m_released is
    // atomic instead, because the test reads it without the lock.
    std::mutex m_mutex;
    std::map<std::uint64_t, _CloudPatientFile> m_cases;
    std::vector<_CloudPatientFile> m_list;
    std::uint64_t m_nextCase = 501;
    int m_task = 0;
    std::atomic<int> m_released{0};
};

// One site: client, orchestrator and the data manager's forwarding listener.
class Site : public CICloudLinkListener {
public:
    // The order matters: the tables are created first, then the window and the client, and last
    // the orchestrator, which is given the client, its user and the window.
    Site(CIMessageLoop& loop, SmallCloud& cloud, int role, const fs::path& root) {
        folders.downloadDir = root / "down";
        folders.recordDataDir = root / "records";
        folders.sysDBPath = root / "SysDB";
        fs::create_directories(folders.recordDataDir);
        CCloudPatientFileDao rows;
        EXPECT_TRUE(rows.Open(folders.sysDBPath));
        EXPECT_TRUE(rows.CreateTable());
        CPatientDao patients;
        EXPECT_TRUE(patients.Open(folders.sysDBPath));
        EXPECT_TRUE(patients.CreateTable());
        // Each message except WM_DESTROY is noted with its wParam, so that Heard can look for it
        // afterwards. The lParam is dropped.
        main = CreateWindowHandle(loop, [this](HWND, UINT message, WPARAM wParam, LPARAM) {
            if (message != WM_DESTROY)
                done.push_back({message, wParam});
            return LRESULT{0};
        });
        client = std::make_unique<CCloudLinkClient>(loop, this, cloud.Api(role));
        handle = std::make_unique<CQELFileHandle>(loop, &client->GetUser(), client.get(), folders, main);
    }
    // The reverse of construction: the orchestrator holds plain pointers to the client and its
    // user, so it goes first. The client calls back into this object, so it ends while the members
    // are still alive.
    ~Site() override {
        handle.reset();
        client.reset();
        DestroyWindow(main);
    }

    void OnLogin(int code, const _CloudUser*) override { loggedIn = code == 200; }
    void OnLogout(int) override {}
    void OnChangePassword(int) override {}
    void OnGetPatientFileList(int code, const _CloudPatientFile* list, unsigned int count) override {
        if (code == 200)
            handle->SetFilesVector(list, static_cast<int>(count));
        // Set whatever the code was, so a refused list ends the wait at once and Current then
        // reports the missing case, rather than the wait running to its limit.
        listed = true;
    }
    void OnGetSubOrgList(int, const _CloudOrganization*, unsigned int) override {}
    void OnChangePatientInfo(int, std::int64_t) override {}
    // The id given by the cloud is matched to the local study by GUID, because the orchestrator's
    // entry had no id until then.
    void OnGetCase(int code, std::uint64_t caseId, const char* guid) override {
        if (code == 200)
            handle->OnGetCaseId(caseId, guid);
    }
    void OnCancelUploadFile(int, std::uint64_t) override {}
    void OnUploadFileProgress(std::uint64_t, int, int) override {}
    // The flag is set after the orchestrator has handled the result, so once the wait ends the
    // test can check the row's state and the archive's removal.
    void OnUploadFileResult(std::uint64_t caseId, int result) override {
        handle->OnUploadFileResult(caseId, result);
        uploaded = true;
    }
    void OnCancelDownloadFile(int, std::uint64_t) override {}
    void OnDownloadFileProgress(std::uint64_t, int, int) override {}
    // No flag here, because checking and unpacking still follow the transfer. The test waits for
    // the orchestrator's message to the main window instead.
    void OnDownloadFileResult(std::uint64_t caseId, int result) override {
        handle->OnDownLoadFileResult(caseId, result);
    }
    void OnDeleteFile(int, std::uint64_t) override {}
    void OnUploadReportProgress(std::uint64_t, int, int) override {}
    void OnUploadReportResult(int code, std::uint64_t caseId) override {
        if (code == 200)
            handle->OnUploadReportResult(caseId);
        reportSent = true;
    }
    void OnDownloadReportProgress(std::uint64_t, int, int) override {}
    void OnDownloadReportResult(int code, std::uint64_t caseId) override {
        if (code == 200)
            handle->OnDownLoadReportResult(caseId);
    }
    void OnFileError(std::uint64_t) override {}
    void OnServerMsgError(std::uint64_t, int) override {}
    void OnServerFail(std::uint64_t, int) override {}
    void OnVerifyFileFail(std::uint64_t) override {}
    void OnTransferReserved(std::uint64_t) override {}
    void OnTcpConnFail(std::uint64_t) override {}
    void OnTcpTimeout(std::uint64_t) override {}
    void OnTcpConnClose(std::uint64_t) override {}
    void OnCrcCheckFail(std::uint64_t) override {}

    // The wParam must match too. With the default of 0, the same message sent with another value
    // does not count as heard.
    bool Heard(UINT message, WPARAM wParam = 0) const {
        for (const auto& [m, w] : done)
            if (m == message && w == wParam)
                return true;
        return false;
    }
    // Opens the database afresh on each call, so it reads what was really stored. The value -100
    // means that no row was found and cannot be mistaken for one of the states expected here.
    int UploadState() const {
        CCloudPatientFileDao rows;
        _CloudUpAndDownRecord row;
        rows.Open(folders.sysDBPath);
        return rows.GetOneUploadRecordByGuid(row, kGuid) ? row.state : -100;
    }
    int DownloadState() const {
        CCloudPatientFileDao rows;
        _CloudUpAndDownRecord row;
        rows.Open(folders.sysDBPath);
        return rows.GetOneDownloadRecordByGuid(row, kGuid) ? row.state : -100;
    }
    // If the case is absent the failure is recorded and a zeroed entry returned, so the test runs
    // on and its later checks fail as well.
    _CloudPatientFile Current() const {
        std::vector<_CloudPatientFile> files;
        handle->GetFilesVector(files);
        for (const auto& f : files)
            if (std::string(f.guid) == kGuid)
                return f;
        ADD_FAILURE() << "the case is not in the list";
        return {};
    }

    CloudFolders folders;
    HWND main = nullptr;
    std::vector<std::pair<UINT, WPARAM>> done;
    std::unique_ptr<CCloudLinkClient> client;
    std::unique_ptr<CQELFileHandle> handle;
    bool loggedIn = false;
    // These flags are not cleared again, so each serves one wait per site. A second list request
    // on the same site would need this one reset first, or the wait would end at once.
    bool listed = false;
    bool uploaded = false;
    bool reportSent = false;
};

class CloudRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/cloud-round-trip-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_cloud = std::make_unique<SmallCloud>(m_root / "cloud");
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(m_root, error);
    }

    // Replies reach the sites only while the loop runs, so waiting means pumping it in short
    // slices. The condition is tested before the first slice. The long limit leaves room for real
    // packing, and false lets the caller's ASSERT stop the test.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            m_loop.PumpFor(10ms);
        }
        return true;
    }

    // The recording site's study with its analysis "Auto".
    void MakeStudy(const Site& site) {
        const fs::path folder = site.folders.recordDataDir / Braced(kGuid);
        WriteFile(folder / "PC_RawData" / "Signal.dat", std::string(64 * 1024, 'r'));
        WriteFile(folder / "Auto" / "SingleAnalysis", "local Auto");
        Patient p;
        p.Name = "Ann Doe";
        p.GUID = Braced(kGuid);
        p.FilePath = site.folders.recordDataDir.string();
        p.DeviceModel = "J8 Pro";
        p.DeviceNumber = "J8-0042";
        p.DataSource = 2;
        // The same patient goes into the study's own database, which travels in the archive, and
        // into the site's system database. The latter already has its table from the Site
        // constructor, so creating it again must succeed.
        for (const fs::path& db : {folder / "PersonalDB", site.folders.sysDBPath}) {
            CPatientDao patients;
            ASSERT_TRUE(patients.Open(db));
            ASSERT_TRUE(patients.CreateTable());
            ASSERT_TRUE(patients.AddPatient(p));
        }
        CAnalysisDataDao analyses;
        ASSERT_TRUE(analyses.Open(folder / "PersonalDB"));
        ASSERT_TRUE(analyses.CreateTable());
        AnalysisData a;
        a.DataSource = "2";
        // The row's name matches the folder "Auto" written above, and the reader will use the same
        // name for its own analysis.
        a.AnalysisName = "Auto";
        ASSERT_TRUE(analyses.AddAnaData(a));
    }

    fs::path m_root;
    // The sites are locals of the test body and use the loop and the cloud until their destructors
    // end, so both belong to the fixture, which outlives them.
    CQueueMessageLoop m_loop;
    std::unique_ptr<SmallCloud> m_cloud;
};

TEST_F(CloudRoundTripTest, AStudyGoesUpIsReadAndItsReportComesBack) {
    Site recorder(m_loop, *m_cloud, 1, m_root / "recorder");
    Site reader(m_loop, *m_cloud, 2, m_root / "reader");
    MakeStudy(recorder);
    recorder.client->Login(L"rec", L"pw");
    reader.client->Login(L"read", L"pw");
    ASSERT_TRUE(PumpUntil([&] { return recorder.loggedIn && reader.loggedIn; }));
    EXPECT_EQ(recorder.client->GetUser().type, 1u);

    // Recording site: pack, register the case, upload.
    Patient p;
    p.GUID = kGuid;
    p.Name = "Ann Doe";
    p.DeviceModel = "J8 Pro";
    _CloudPatientFile file;
    CQELFileHandle::MakeCloudFileFromPatient(file, p, &recorder.client->GetUser());
    // Puts the case into the recorder's own list. The recorder has not fetched a list yet, so this
    // entry is the one in which Current later finds the id 501.
    recorder.handle->AddFile(file);
    ASSERT_EQ(recorder.handle->UploadFile(&file), TransferResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return recorder.uploaded; }));
    EXPECT_TRUE(recorder.Heard(QEL::Comm::WM_CLOUD_COMPRESS_DONE));
    EXPECT_EQ(recorder.UploadState(), 1);
    // The archive is only an intermediate file: after a successful upload it must be gone from the
    // recording site.
    EXPECT_FALSE(fs::exists(recorder.handle->ArchiveOf(kGuid)));
    EXPECT_EQ(recorder.Current().caseId, 501u);

    // Reading site: the case list, download, check, unpack, register.
    reader.client->GetPatientFileList(nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return reader.listed; }));
    const _CloudPatientFile listed = reader.Current();
    EXPECT_EQ(listed.status, 1u);
    // A SHA-1 is 20 bytes, hence 40 hex digits. The cloud stores the entry as it was registered,
    // so a full value here shows that packing and hashing came before the registration.
    EXPECT_EQ(std::strlen(listed.sha1), 40u);
    ASSERT_EQ(reader.handle->DownloadFile(&listed), TransferResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return reader.Heard(QEL::Comm::WM_CLOUD_FILE_DECOMPRESS_DONE); }));
    EXPECT_EQ(reader.DownloadState(), 2);
    const fs::path copy = reader.handle->RecordFolderOf(kGuid);
    EXPECT_EQ(copy, reader.folders.recordDataDir / Braced(kGuid));
    EXPECT_EQ(ReadFile(copy / "PC_RawData" / "Signal.dat"), std::string(64 * 1024, 'r'));

    // The reader's own analysis, then its report goes up.
    {
        CAnalysisDataDao analyses;
        ASSERT_TRUE(analyses.Open(copy / "PersonalDB"));
        AnalysisData a;
        a.DataSource = "65537";
        a.AnalysisName = "Auto";
        // The downloaded database already lists the recorder's "Auto", so that row is removed
        // before the reader's is added and the name stays single.
        ASSERT_TRUE(analyses.DeleteAnaData("Auto"));
        ASSERT_TRUE(analyses.AddAnaData(a));
        // Overwrites the unpacked file with a different text, which later tells the two analyses
        // apart on the recording site.
        WriteFile(copy / "Auto" / "SingleAnalysis", "read Auto");
    }
    ASSERT_EQ(reader.handle->UploadReport(&listed), TransferResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return reader.reportSent; }));
    EXPECT_EQ(reader.DownloadState(), 3);

    // Recording site: the report comes back and is merged beside the local analysis.
    recorder.client->GetPatientFileList(nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return recorder.listed; }));
    const _CloudPatientFile reported = recorder.Current();
    EXPECT_EQ(reported.status, 3u);
    ASSERT_EQ(recorder.handle->DownloadReport(&reported), TransferResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Heard(QEL::Comm::WM_CLOUD_REPORT_DECOMPRESS_DONE); }));
    const fs::path local = recorder.folders.recordDataDir / Braced(kGuid);
    // Both analyses are named "Auto". The local one must keep its text, while the one from the
    // report lands in a folder with "-cloud" added to the name.
    EXPECT_EQ(ReadFile(local / "Auto" / "SingleAnalysis"), "local Auto");
    EXPECT_EQ(ReadFile(local / "Auto-cloud" / "SingleAnalysis"), "read Auto");
    EXPECT_EQ(recorder.UploadState(), 2);
    // Every finished transfer gave its task back on the worker.
    EXPECT_EQ(m_cloud->Released(), 2);
}

} // namespace
