// cloud-transfer: the transfer orchestrator's two local halves on real
// folders, with a fake cloud client that only takes the requests.
//
//   cloud-transfer pack --sysdb FILE --records DIR --download-dir DIR --guid GUID
//     packs the study as a record upload does, up to its upload request;
//     prints state=, sha1= and size=; exit 0 when the upload was requested.
//   cloud-transfer unpack --sysdb FILE --records DIR --download-dir DIR --case CASE.json [--free-bytes N]
//     takes the archive {GUID}.7z already in the download folder as the
//     case's received download (checked, unpacked, registered); prints the
//     download row's state=; exit 0 only when the study was registered.
//     --free-bytes: the disk it is unpacked onto is taken to have at most N
//     bytes free (a small disk for the tests).
//   cloud-transfer upload|download --sysdb FILE --records DIR --download-dir DIR --guid GUID
//                  --cloud URL [--ca FILE] [--file-server HOST:PORT] [--server-key PUBLIC.pem]
//                  --user NAME --password TEXT
//     the same on a real cloud through the cloud client: upload logs in,
//     packs the study, registers its case and sends the archive to the file
//     service (prints state=, case=, sha1=, size=); download logs in, lists
//     the cases, fetches the case of GUID, checks, unpacks and registers it
//     (prints state=). Exit 0 only when the upload or the registration is done.
//
// Exit codes: 0 done, 1 failed or refused, 2 usage.

#include "cloudlink/CloudLink.h"
#include "foundation/utility/CCompress.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/cloud/CQELFileHandle.h"
#include "tools/src/cloud-transfer/CCloudSite.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace QEL::Win32;
using QEL::Comm::CloudFolders;
using QEL::Comm::CQELFileHandle;
using QEL::Comm::TransferResult;

namespace {

constexpr const char* kUsage =
    "usage: cloud-transfer pack --sysdb FILE --records DIR --download-dir DIR --guid GUID\n"
    "       cloud-transfer unpack --sysdb FILE --records DIR --download-dir DIR --case CASE.json\n"
    "                      [--free-bytes N]\n"
    "       cloud-transfer upload|download --sysdb FILE --records DIR --download-dir DIR --guid GUID\n"
    "                      --cloud URL [--ca FILE] [--file-server HOST:PORT] [--server-key PUBLIC.pem]\n"
    "                      --user NAME --password TEXT\n"
    "\n"
    "CASE.json: {\"guid\", \"caseId\", \"sha1\", \"size\", \"modelCode\", \"deviceSerial\", \"duration\",\n"
    "\"recordTime\": \"YYYY-MM-DD HH:MM:SS\", \"patient\": {\"name\", \"gender\", \"birthYear\",\n"
    "\"birthMonth\", \"birthDay\", \"height\", \"weight\", \"mobile\", \"idCard\", \"remark\"}}\n";

// Takes the orchestrator's requests; nothing goes anywhere.
class RequestTaker : public QEL::Comm::CICloudTransferRequests {
public:
    void UploadFile(const fs::path&, const _CloudPatientFile& file) override { upload = file; }
    void DownloadFile(const fs::path&, const _CloudPatientFile&) override {}
    void CancelTransfer(std::uint64_t, int) override {}
    void CancelDownload(std::uint64_t) override {}
    void UploadReport(std::uint64_t, const fs::path&) override {}
    void DownloadReport(std::uint64_t, const fs::path&) override {}

    std::optional<_CloudPatientFile> upload;
};

template <std::size_t N>
void CopyWide(wchar_t (&to)[N], const std::string& text) {
    // The fixture's texts are ASCII; anything else is kept byte for byte.
    std::size_t i = 0;
    for (; i < text.size() && i + 1 < N; ++i)
        to[i] = static_cast<unsigned char>(text[i]);
    to[i] = 0;
}

template <std::size_t N>
void CopyNarrow(char (&to)[N], const std::string& text) {
    const std::size_t count = std::min(text.size(), N - 1);
    std::memcpy(to, text.data(), count);
    to[count] = 0;
}

bool ParseCase(const fs::path& file, _CloudPatientFile& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string problems;
    if (!in || !Json::parseFromStream(builder, in, &root, &problems) || !root.isObject()) {
        error = "cannot read the case record " + file.string();
        return false;
    }
    out = {};
    CopyNarrow(out.guid, root.get("guid", "").asString());
    CopyNarrow(out.sha1, root.get("sha1", "").asString());
    out.caseId = root.get("caseId", 0).asUInt64();
    out.size = root.get("size", 0).asUInt();
    out.modelCode = root.get("modelCode", 0x4).asUInt();
    out.duration = root.get("duration", 0).asUInt();
    out.status = 1;
    CopyWide(out.deviceSerial, root.get("deviceSerial", "").asString());
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(root.get("recordTime", "").asCString(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) ==
        6)
        out.recordTime = {static_cast<std::uint16_t>(y),
                          static_cast<std::uint16_t>(mo),
                          0,
                          static_cast<std::uint16_t>(d),
                          static_cast<std::uint16_t>(h),
                          static_cast<std::uint16_t>(mi),
                          static_cast<std::uint16_t>(s),
                          0};
    const Json::Value p = root.get("patient", Json::Value(Json::objectValue));
    CopyWide(out.patient.name, p.get("name", "").asString());
    out.patient.gender = static_cast<std::uint8_t>(p.get("gender", 0).asUInt());
    out.patient.birthYear = static_cast<std::uint16_t>(p.get("birthYear", 0).asUInt());
    out.patient.birthMonth = static_cast<std::uint8_t>(p.get("birthMonth", 0).asUInt());
    out.patient.birthDay = static_cast<std::uint8_t>(p.get("birthDay", 0).asUInt());
    out.patient.height = p.get("height", -1).asFloat();
    out.patient.weight = p.get("weight", -1).asFloat();
    CopyWide(out.patient.mobile, p.get("mobile", "").asString());
    CopyWide(out.patient.idCard, p.get("idCard", "").asString());
    CopyWide(out.patient.remark, p.get("remark", "").asString());
    return true;
}

struct Session {
    explicit Session(const CloudFolders& folders, int role) {
        user.doctorId = 1;
        user.type = static_cast<std::uint32_t>(role);
        main = CreateWindowHandle(loop, [this](HWND, UINT message, WPARAM wParam, LPARAM) {
            if (message != WM_DESTROY)
                done.emplace(message, wParam);
            return LRESULT{0};
        });
        handle = std::make_unique<CQELFileHandle>(loop, &user, &client, folders, main);
    }
    ~Session() {
        handle.reset();
        DestroyWindow(main);
    }
    // Pumps until the main window heard `message`; its wParam (0 success).
    std::optional<WPARAM> WaitFor(UINT message) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(30);
        while (!done.count(message) && std::chrono::steady_clock::now() < deadline)
            loop.PumpFor(std::chrono::milliseconds(20));
        if (!done.count(message))
            return std::nullopt;
        return done[message];
    }

    CQueueMessageLoop loop;
    _CloudUser user{};
    RequestTaker client;
    HWND main = nullptr;
    std::map<UINT, WPARAM> done;
    std::unique_ptr<CQELFileHandle> handle;
};

void PrintProblems(const CQELFileHandle& handle) {
    for (const auto& problem : handle.GetProblems())
        std::fprintf(stderr, "cloud-transfer: %s\n", problem.c_str());
}

// The patient row of a GUID in the system database, its GUID without braces
// as a case record has it.
std::optional<QEL::VY7::Entity::Patient> PatientOf(const CloudFolders& folders, const std::string& guidText) {
    const auto guid = CQELFileHandle::CheckedGuid(guidText.c_str());
    if (!guid) {
        std::fprintf(stderr, "cloud-transfer: %s is no GUID\n", guidText.c_str());
        return std::nullopt;
    }
    QEL::VY7::DAL::CPatientDao patients;
    std::vector<QEL::VY7::Entity::Patient> all;
    if (!patients.Open(folders.sysDBPath) || !patients.GetAllPatient(all)) {
        std::fprintf(stderr, "cloud-transfer: cannot read %s\n", folders.sysDBPath.c_str());
        return std::nullopt;
    }
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.GUID == "{" + *guid + "}"; });
    if (found == all.end()) {
        std::fprintf(stderr, "cloud-transfer: %s is not in the system database\n", guid->c_str());
        return std::nullopt;
    }
    QEL::VY7::Entity::Patient patient = *found;
    patient.GUID = *guid;
    return patient;
}

int Pack(const CloudFolders& folders, const std::string& guidText) {
    const auto patient = PatientOf(folders, guidText);
    if (!patient)
        return 1;
    const std::optional<std::string> guid = patient->GUID;
    Session session(folders, 1);
    _CloudPatientFile file;
    CQELFileHandle::MakeCloudFileFromPatient(file, *patient, &session.user);
    session.handle->AddFile(file);
    if (session.handle->UploadFile(&file) != TransferResult::Started) {
        PrintProblems(*session.handle);
        std::fprintf(stderr, "cloud-transfer: the upload of %s did not start\n", guid->c_str());
        return 1;
    }
    // A study whose archive is ready asks for its upload at once.
    if (!session.client.upload) {
        const auto failed = session.WaitFor(QEL::Comm::WM_CLOUD_COMPRESS_DONE);
        if (!failed || *failed != 0 || !session.client.upload) {
            PrintProblems(*session.handle);
            std::fprintf(stderr, "cloud-transfer: packing %s failed\n", guid->c_str());
            return 1;
        }
    }
    QEL::VY7::DAL::CCloudPatientFileDao rows;
    QEL::VY7::DAL::_CloudUpAndDownRecord row;
    if (!rows.Open(folders.sysDBPath) || !rows.GetOneUploadRecordByGuid(row, *guid)) {
        std::fprintf(stderr, "cloud-transfer: no upload row for %s\n", guid->c_str());
        return 1;
    }
    std::printf("state=%d\nsha1=%s\nsize=%u\n", row.state, session.client.upload->sha1,
                session.client.upload->size);
    return 0;
}

int Unpack(const CloudFolders& folders, const fs::path& caseFile) {
    _CloudPatientFile file;
    std::string error;
    if (!ParseCase(caseFile, file, error)) {
        std::fprintf(stderr, "cloud-transfer: %s\n", error.c_str());
        return 1;
    }
    const auto guid = CQELFileHandle::CheckedGuid(file.guid);
    if (!guid || file.caseId == 0) {
        std::fprintf(stderr, "cloud-transfer: the case record needs a GUID and a case id\n");
        return 1;
    }
    Session session(folders, 2);
    session.handle->AddFile(file);
    const TransferResult started = session.handle->DownloadFile(&file);
    bool registered = false;
    if (started == TransferResult::Started) {
        // The archive is there already: the download's result starts the check and the unpacking.
        session.handle->OnDownLoadFileResult(file.caseId, 200);
        const auto failed = session.WaitFor(QEL::Comm::WM_CLOUD_FILE_DECOMPRESS_DONE);
        registered = failed && *failed == 0;
    }
    PrintProblems(*session.handle);
    QEL::VY7::DAL::CCloudPatientFileDao rows;
    QEL::VY7::DAL::_CloudUpAndDownRecord row;
    if (rows.Open(folders.sysDBPath) && rows.GetOneDownloadRecordByGuid(row, *guid))
        std::printf("state=%d\n", row.state);
    else
        std::printf("state=none\n");
    return registered ? 0 : 1;
}

// The state of a GUID's upload or download row; -100 without one.
int RowState(const CloudFolders& folders, const std::string& guid, bool upload) {
    QEL::VY7::DAL::CCloudPatientFileDao rows;
    QEL::VY7::DAL::_CloudUpAndDownRecord row;
    if (!rows.Open(folders.sysDBPath))
        return -100;
    const bool found =
        upload ? rows.GetOneUploadRecordByGuid(row, guid) : rows.GetOneDownloadRecordByGuid(row, guid);
    return found ? row.state : -100;
}

int Refused(QEL::Tools::CloudTransfer::CCloudSite& site, const std::string& what) {
    PrintProblems(site.Handle());
    std::fprintf(stderr, "cloud-transfer: %s: %s\n", what.c_str(), site.Failure().c_str());
    return 1;
}

int CloudUpload(const CloudFolders& folders, const QEL::Tools::CloudTransfer::CloudService& service,
                const std::string& guidText) {
    const auto patient = PatientOf(folders, guidText);
    if (!patient)
        return 1;
    QEL::Tools::CloudTransfer::CCloudSite site(folders, service);
    if (!site.Login())
        return Refused(site, "login");
    _CloudPatientFile file;
    CQELFileHandle::MakeCloudFileFromPatient(file, *patient, &site.User());
    const bool sent = site.Upload(file);
    // The orchestrator's record of the case: its id, SHA-1 and size as sent.
    std::vector<_CloudPatientFile> files;
    site.Handle().GetFilesVector(files);
    for (const _CloudPatientFile& f : files)
        if (patient->GUID == f.guid)
            file = f;
    std::printf("state=%d\ncase=%llu\nsha1=%s\nsize=%u\n", RowState(folders, patient->GUID, true),
                static_cast<unsigned long long>(file.caseId), file.sha1, file.size);
    return sent ? 0 : Refused(site, "upload of " + patient->GUID);
}

int CloudDownload(const CloudFolders& folders, const QEL::Tools::CloudTransfer::CloudService& service,
                  const std::string& guidText) {
    const auto guid = CQELFileHandle::CheckedGuid(guidText.c_str());
    if (!guid) {
        std::fprintf(stderr, "cloud-transfer: %s is no GUID\n", guidText.c_str());
        return 1;
    }
    QEL::Tools::CloudTransfer::CCloudSite site(folders, service);
    if (!site.Login())
        return Refused(site, "login");
    if (!site.ListCases())
        return Refused(site, "case list");
    std::vector<_CloudPatientFile> cases;
    site.Handle().GetFilesVector(cases);
    const auto found =
        std::find_if(cases.begin(), cases.end(), [&](const _CloudPatientFile& c) { return *guid == c.guid; });
    if (found == cases.end()) {
        std::fprintf(stderr, "cloud-transfer: the cloud lists no case %s\n", guid->c_str());
        return 1;
    }
    // The orchestrator keeps a pointer to the case while its job runs.
    const _CloudPatientFile file = *found;
    const bool registered = site.Download(file);
    std::printf("state=%d\n", RowState(folders, *guid, false));
    return registered ? 0 : Refused(site, "download of " + *guid);
}

// Reads HOST:PORT; false when it is not one.
bool ParseHostPort(const std::string& text, std::string& host, unsigned short& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str() + colon + 1, &end, 10);
    if (end == text.c_str() + colon + 1 || *end != '\0' || value == 0 || value > 65535)
        return false;
    host = text.substr(0, colon);
    port = static_cast<unsigned short>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc >= 2 ? argv[1] : "";
    const bool cloud = command == "upload" || command == "download";
    if (command != "pack" && command != "unpack" && !cloud) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::map<std::string, std::string> values;
    for (int i = 2; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc || option.rfind("--", 0) != 0) {
            std::fprintf(stderr, "cloud-transfer: %s needs a value\n%s", option.c_str(), kUsage);
            return 2;
        }
        values[option] = argv[i + 1];
    }
    std::vector<std::string> required = {"--sysdb", "--records", "--download-dir",
                                         command == "unpack" ? "--case" : "--guid"};
    std::set<std::string> known(required.begin(), required.end());
    if (command == "unpack")
        known.insert("--free-bytes");
    if (cloud) {
        for (const char* option : {"--cloud", "--user", "--password"})
            required.emplace_back(option);
        known = {required.begin(), required.end()};
        known.insert({"--ca", "--file-server", "--server-key"});
    }
    for (const std::string& option : required) {
        if (values[option].empty()) {
            std::fprintf(stderr, "cloud-transfer: %s is required\n%s", option.c_str(), kUsage);
            return 2;
        }
    }
    for (const auto& [option, value] : values) {
        if (known.count(option) == 0) {
            std::fprintf(stderr, "cloud-transfer: unknown option %s\n%s", option.c_str(), kUsage);
            return 2;
        }
    }
    // Log lines go to the data root's StudyDesk.log, whose transfers these are
    // (beside the system database, or this user's own file there): the
    // terminal gets this tool's own words only. Where no log can be written
    // none is kept.
    {
        namespace Log = QEL::Log;
        Log::CQelLog::SetupProgramOrSilence(Log::ProgramLog::StudyDesk,
                                            fs::path(values["--sysdb"]).parent_path() / "Log");
    }
    CloudFolders folders;
    folders.sysDBPath = values["--sysdb"];
    folders.recordDataDir = values["--records"];
    folders.downloadDir = values["--download-dir"];
    if (command == "pack")
        return Pack(folders, values["--guid"]);
    if (command == "unpack") {
        if (const auto limit = values.find("--free-bytes"); limit != values.end()) {
            char* end = nullptr;
            const long long bytes = std::strtoll(limit->second.c_str(), &end, 10);
            if (end == limit->second.c_str() || *end != '\0' || bytes < 0) {
                std::fprintf(stderr, "cloud-transfer: --free-bytes takes a number of bytes\n%s", kUsage);
                return 2;
            }
            QEL::Util::CCompress::LimitFreeSpace(bytes);
        }
        return Unpack(folders, values["--case"]);
    }

    QEL::Tools::CloudTransfer::CloudService service;
    service.base = values["--cloud"];
    service.caFile = values["--ca"];
    service.user = values["--user"];
    service.password = values["--password"];
    if (!values["--file-server"].empty() &&
        !ParseHostPort(values["--file-server"], service.fileHost, service.filePort)) {
        std::fprintf(stderr, "cloud-transfer: --file-server takes HOST:PORT\n");
        return 2;
    }
    if (!values["--server-key"].empty()) {
        std::ifstream in(values["--server-key"], std::ios::binary);
        service.serverKeyPem.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (service.serverKeyPem.find("PUBLIC KEY") == std::string::npos) {
            std::fprintf(stderr, "cloud-transfer: %s holds no PEM public key\n",
                         values["--server-key"].c_str());
            return 2;
        }
    }
    return command == "upload" ? CloudUpload(folders, service, values["--guid"])
                               : CloudDownload(folders, service, values["--guid"]);
}
