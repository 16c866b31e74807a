/*
 * Offers a C interface for logging in to the cloud service, listing and changing its cases, and
 * moving archives and reports. The opaque handle carries everything calls share: the connection,
 * the addresses, the token and user stored by Login, the lists last handed out and the running
 * transfers. A typical call passes Usable and Gate, builds a Request and lets CallJson turn the
 * reply into a code, while archive transfers are handed to the registry and go on after the call
 * returns. Addresses are set and Login is called before the calls that need a doctor. Exceptions
 * caught at this border become kBadReply.
 */
#include "cloudlink/CloudLink.h"

#include "cloudlink/internal/CCloudHandle.h"
#include "cloudlink/internal/CCloudJson.h"
#include "cloudlink/internal/CCloudTask.h"
#include "cloudlink/internal/CReportForm.h"
#include "cloudlink/internal/CTransferRegistry.h"
#include "cloudlink/internal/CWideText.h"
#include "foundation/utility/CNoFollowFile.h"

#include <openssl/crypto.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <cwchar>

using QEL::Cloud::CCloudHandle;
using QEL::Cloud::CCloudJson;
using QEL::Cloud::CHttpRequest;
using QEL::Cloud::CTransferRequest;
using QEL::Cloud::CWideText;
using QEL::Win32::HWND;
using QEL::Win32::SYSTEMTIME;

namespace {

// 200 is also the code the service puts in its replies, so CallJson can hand that code on
// unchanged. The negative numbers are made on this side and tell the caller that no usable answer
// was had.
constexpr int kOk = 200;
constexpr int kConnectFailed = -2;
constexpr int kNoHandle = -3;
constexpr int kBadReply = -4;
constexpr int kNoHost = -5;
constexpr int kNoLocalFile = -6;
// Local paths of the archive transfers: the file service's path field less
// its terminator.
constexpr std::size_t kMaxTransferPath = 259;
constexpr int kNotLoggedIn = 9999;

// Holds a secret (password, body with a password) and wipes it at the end.
struct CSecret {
    std::string text;
    CSecret() = default;
    explicit CSecret(std::string value) : text(std::move(value)) {}
    // Copying is off because each copy would be one more buffer holding the secret.
    CSecret(const CSecret&) = delete;
    CSecret& operator=(const CSecret&) = delete;
    ~CSecret() {
        if (!text.empty()) {
            // A plain memset before the memory is freed may be dropped by the compiler as a dead
            // store; this call is not.
            OPENSSL_cleanse(text.data(), text.size());
        }
    }
};

struct CUrlParts {
    std::string scheme;
    std::string host;
    long port = 0;
    bool hasUser = false;
};

// Takes a URL apart with libcurl's own parser, so the host and port that get checked are read by
// the same rules libcurl uses to connect. On false the parts may be half filled and must not be
// used.
bool SplitUrl(const std::string& url, CUrlParts& parts) {
    CURLU* handle = curl_url();
    if (handle == nullptr) {
        return false;
    }
    // With no flags the scheme has to be written out: text such as "host/path" is refused, not
    // completed by a guess.
    bool ok = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    const auto get = [&](CURLUPart part, unsigned flags, std::string& out) {
        char* value = nullptr;
        if (curl_url_get(handle, part, &value, flags) != CURLUE_OK) {
            return false;
        }
        // The text belongs to libcurl, so it is copied before being freed.
        out = value;
        curl_free(value);
        return true;
    };
    std::string port;
    std::string user;
    ok = ok && get(CURLUPART_SCHEME, 0, parts.scheme) && get(CURLUPART_HOST, 0, parts.host) &&
         get(CURLUPART_PORT, CURLU_DEFAULT_PORT, port);
    // Kept out of ok, since a URL without a user is the normal case and the lookup then fails.
    parts.hasUser = get(CURLUPART_USER, 0, user);
    curl_url_cleanup(handle);
    if (!ok) {
        return false;
    }
    parts.port = std::strtol(port.c_str(), nullptr, 10);
    // Host names ignore case, but the comparisons in DownloadReport are plain string compares, so
    // both sides are held in lower case.
    for (char& c : parts.host) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return true;
}

// Gives the handle back only while its connection is open, so the null result stands for both a
// missing handle and one that was logged out. The clean-up of finished transfers runs before that
// test and so still happens after Logout.
CCloudHandle* Usable(void* handle) {
    auto* cloud = static_cast<CCloudHandle*>(handle);
    // Every call tears down the transfers whose last reference went meanwhile
    // (never done on their own threads).
    if (cloud != nullptr && cloud->transfers) {
        cloud->transfers->Collect();
    }
    return (cloud != nullptr && cloud->http.IsOpen()) ? cloud : nullptr;
}

// -3 or 9999 when the call cannot go out, else 0.
int Gate(CCloudHandle* cloud) {
    // The null test has to come first, as the login test reads the handle. A doctorId of 0 means
    // that no login has stored a user yet.
    if (cloud == nullptr) {
        return kNoHandle;
    }
    return cloud->user.doctorId == 0 ? kNotLoggedIn : 0;
}

std::string Path(const CCloudHandle& cloud, const std::string& path) {
    return cloud.baseUrl + path;
}

// Performs a request whose reply is the service's JSON; 200 or the code.
int CallJson(CCloudHandle& cloud, const CHttpRequest& request, Json::Value& reply) {
    // The HTTP status is received but not used: the code inside the JSON decides. A failure of the
    // request itself is returned as it is, and text that is no JSON object, or has no code, gives
    // -4.
    long status = 0;
    std::string text;
    const int failure = cloud.http.Perform(request, status, text);
    if (failure != 0) {
        return failure;
    }
    if (!CCloudJson::ParseObject(text, reply)) {
        return kBadReply;
    }
    const auto code = CCloudJson::Code(reply);
    return code ? *code : kBadReply;
}

CHttpRequest Request(CCloudHandle& cloud, const std::string& path, bool post, bool contentType,
                     bool withToken) {
    CHttpRequest request;
    request.post = post;
    request.url = Path(cloud, path);
    request.contentType = contentType;
    // The request points at the handle's token instead of copying it, so the handle must outlive
    // the request and the token must not change meanwhile. Callers set body in the same way, to a
    // string that has to live until the call returns.
    request.authorization = withToken ? &cloud.token : nullptr;
    return request;
}

// The optional patient members that case registration and patient changes share.
void AddPatientMembers(Json::Value& body, const _CloudPatient& patient, bool mobileAndRemark) {
    // Empty fields are left out instead of being sent as empty text, so a caller that blanks a
    // name sends no name at all.
    const std::string name = CWideText::FieldToUtf8(patient.name);
    if (!name.empty()) {
        body["name"] = name;
    }
    const std::string idCard = CWideText::FieldToUtf8(patient.idCard);
    if (!idCard.empty()) {
        body["idcard"] = idCard;
    }
    if (mobileAndRemark) {
        const std::string mobile = CWideText::FieldToUtf8(patient.mobile);
        if (!mobile.empty()) {
            body["mobile"] = mobile;
        }
        const std::string remark = CWideText::FieldToUtf8(patient.remark);
        if (!remark.empty()) {
            body["remark"] = remark;
        }
    }
    // A date goes out only when all three parts are set; year 1980 with month 0 sends no birthday.
    if (patient.birthYear != 0 && patient.birthMonth != 0 && patient.birthDay != 0) {
        SYSTEMTIME birthday;
        birthday.wYear = patient.birthYear;
        birthday.wMonth = patient.birthMonth;
        birthday.wDay = patient.birthDay;
        body["birthday"] = CCloudJson::FormatTime(birthday, false);
    }
    // ReadCase stores -1 for a height or weight the service did not give. The threshold keeps that
    // mark, and zero, from being sent back as a measurement.
    if (patient.height > 0.01f) {
        body["height"] = static_cast<double>(patient.height);
    }
    if (patient.weight > 0.01f) {
        body["weight"] = static_cast<double>(patient.weight);
    }
    if (patient.gender != 0) {
        body["gender"] = static_cast<Json::UInt>(patient.gender);
    }
}

void ReadBirthday(const Json::Value& value, _CloudPatient& patient) {
    const std::string text = CCloudJson::Text(value);
    int y = 0, m = 0, d = 0;
    // The scan stops after the day, so "1980-5-17 08:00:00" is read as well. The upper bounds are
    // those of the fields, not of the calendar: they keep the casts below from wrapping. On a
    // mismatch the patient is left untouched.
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) == 3 && y > 0 && y <= 0xFFFF && m > 0 &&
        m <= 0xFF && d > 0 && d <= 0xFF) {
        patient.birthYear = static_cast<std::uint16_t>(y);
        patient.birthMonth = static_cast<std::uint8_t>(m);
        patient.birthDay = static_cast<std::uint8_t>(d);
    }
}

std::uint32_t DecimalTextOr0(const Json::Value& value, bool numberToo) {
    // A missing member arrives as a null value, which is neither text nor number and so gives 0.
    if (value.isString() || (numberToo && value.isNumeric())) {
        const auto v = CCloudJson::UInt64(value);
        return v ? static_cast<std::uint32_t>(*v) : 0;
    }
    return 0;
}

_CloudPatientFile ReadCase(const Json::Value& item) {
    // Starts zeroed, so whatever the reply lacks stays zero or empty. item is const, so looking up
    // a missing member yields a null value and adds nothing to the reply.
    _CloudPatientFile file{};
    file.caseId = CCloudJson::UInt64(item["caseId"]).value_or(0);
    _CloudPatient& patient = file.patient;
    patient.patientId = CCloudJson::UInt64(item["patientId"]).value_or(0);
    CWideText::Copy(file.deviceSerial, CCloudJson::Text(item["sn"]));
    CWideText::CopyAscii(file.guid, CCloudJson::Text(item["guid"]));
    CWideText::CopyAscii(file.sha1, CCloudJson::Text(item["sha1"]));
    const std::uint32_t snType = DecimalTextOr0(item["snType"], true);
    const std::uint32_t subType = DecimalTextOr0(item["subType"], true);
    // Packs both types into one number, snType in the upper 16 bits: 3 and 5 give 0x00030005. The
    // mask keeps a large subType from spilling into the upper half. PreUploadFile takes the number
    // apart again.
    file.modelCode = (snType << 16) | (subType & 0xFFFF);
    file.size = CCloudJson::UInt32Or0(item["size"]);
    file.save = CCloudJson::UInt32Or0(item["save"]);
    file.status = CCloudJson::UInt32Or0(item["status"]);
    file.duration = CCloudJson::UInt32Or0(item["duration"]);
    patient.gender = static_cast<std::uint8_t>(CCloudJson::UInt32Or0(item["gender"]));
    file.createTime = CCloudJson::ParseTime(item["createTime"]);
    file.recordTime = CCloudJson::ParseTime(item["record_time"]);
    file.reportTime = CCloudJson::ParseTime(item["reportTime"]);
    CWideText::Copy(patient.name, CCloudJson::Text(item["patientName"]));
    CWideText::Copy(patient.mobile, CCloudJson::Text(item["patientMobile"]));
    CWideText::Copy(patient.idCard, CCloudJson::Text(item["idcard"]));
    CWideText::Copy(patient.remark, CCloudJson::Text(item["remark"]));
    ReadBirthday(item["birthday"], patient);
    // -1 marks an unknown value, since 0 could not be told from a number the service sent.
    patient.height = static_cast<float>(CCloudJson::DecimalText(item["height"]).value_or(-1.0));
    patient.weight = static_cast<float>(CCloudJson::DecimalText(item["weight"]).value_or(-1.0));
    CWideText::Copy(file.communityName, CCloudJson::Text(item["communityName"]));
    CWideText::Copy(file.communityHospitalName, CCloudJson::Text(item["communityHospitalName"]));
    CWideText::Copy(file.expertName, CCloudJson::Text(item["expertName"]));
    CWideText::Copy(file.expertHospitalName, CCloudJson::Text(item["expertHospitalName"]));
    return file;
}

std::string DateBound(const SYSTEMTIME& time) {
    // Drops the time of day and does not pad: 1 March 2024 becomes "2024-3-1".
    return std::to_string(time.wYear) + "-" + std::to_string(time.wMonth) + "-" + std::to_string(time.wDay);
}

// A GET of the case path that names the doctor (cancel, delete).
int CaseCommand(CCloudHandle* cloud, std::uint64_t caseId, const char* verb) {
    // Accepts a null handle, because DeleteUploadFile passes the result of Usable straight on.
    if (const int gate = Gate(cloud); gate != 0) {
        return gate;
    }
    Json::Value reply;
    // Case 42 and doctor 7 with the verb "cancel" give "/api/J8/case/42/cancel?doctorId=7".
    const std::string path = "/api/J8/case/" + std::to_string(caseId) + "/" + verb +
                             "?doctorId=" + std::to_string(cloud->user.doctorId);
    return CallJson(*cloud, Request(*cloud, path, false, true, true), reply);
}

void StopTransfer(CCloudHandle& cloud, std::uint64_t caseId) {
    if (cloud.transfers) {
        cloud.transfers->Stop(caseId);
    }
}

// The file server's first IPv4 address, dotted; empty when it has none.
std::string ResolveFileServer(const std::string& host) {
    if (host.empty()) {
        return {};
    }
    addrinfo hints{};
    // Asking for IPv4 only is what makes the cast to sockaddr_in below valid. The lookup blocks
    // the calling thread until it is answered.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return {};
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    // The address is already copied into text as dotted numbers, so the list can go before the
    // result is built.
    freeaddrinfo(found);
    return ok ? std::string(text) : std::string();
}

// Shared by upload and download. A return of 200 means that the registry took the request, or
// already had one for the case, not that the file has been moved. The path is checked before the
// name lookup, so a bad path costs no wait.
int StartTransfer(void* handle, CTransferRequest::Kind kind, std::uint64_t caseId, const wchar_t* serial,
                  const wchar_t* guid, unsigned int size, const wchar_t* path, HWND owner) {
    try {
        CCloudHandle* cloud = Usable(handle);
        if (const int gate = Gate(cloud); gate != 0) {
            return gate;
        }
        if (!cloud->transfers) {
            return kNoHandle;
        }
        // A path cut to fit would put the archive somewhere else; a download
        // also needs room for its partial file's suffix.
        const std::size_t room =
            kind == CTransferRequest::Download
                ? kMaxTransferPath -
                      std::char_traits<char>::length(QEL::Cloud::CCloudTransferStarter::kPartialSuffix)
                : kMaxTransferPath;
        // Length is counted in wide characters, not UTF-8 bytes, and the limit itself is allowed:
        // an upload path of 259 characters passes, one of 260 gives -6.
        if (path == nullptr || *path == 0 || std::wcslen(path) > room) {
            return kNoLocalFile;
        }
        const std::string address = ResolveFileServer(cloud->fileServerHost);
        if (address.empty()) {
            return kNoHost;
        }
        CTransferRequest request =
            CTransferRequest::Make(kind, cloud->user.doctorId, caseId, serial, guid, size, path, owner);
        // The request carries its own copy of the address, so a later SetCloudFileServer does not
        // reach it.
        request.host = address;
        request.port = cloud->fileServerPort;
        // 0: the case already has a transfer, which goes on.
        return cloud->transfers->Add(request) < 0 ? kConnectFailed : kOk;
    } catch (...) {
        return kBadReply;
    }
}

} // namespace

extern "C" {

bool GlobalInitCloud() {
    // Belongs before the first CreateCloudHandle, paired with one GlobalCleanupCloud after the
    // last handle is released.
    return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

void GlobalCleanupCloud() {
    curl_global_cleanup();
}

void* CreateCloudHandle() {
    try {
        auto cloud = std::make_unique<CCloudHandle>();
        if (!cloud->http.IsOpen()) {
            return nullptr;
        }
        cloud->transfers = std::make_unique<QEL::Cloud::CTransferRegistry>(
            std::make_shared<QEL::Cloud::CCloudTransferStarter>(), true);
        // From here the caller owns the handle and gives it back through ReleaseCloudHandle. On
        // the earlier exits the unique_ptr destroys it.
        return cloud.release();
    } catch (...) {
        return nullptr;
    }
}

void ReleaseCloudHandle(void* handle) {
    // This also ends the lists handed out by GetSubOrgList and GetPatientFileList, which live
    // inside the handle. Null does nothing.
    delete static_cast<CCloudHandle*>(handle);
}

int SetCloudBaseAddress(void* handle, const wchar_t* baseUrl) {
    // The setters do not go through Usable, so they also work on a handle whose connection is
    // closed. They return 1 or 0, not the codes of the service calls, and a refused value leaves
    // the earlier setting in place.
    auto* cloud = static_cast<CCloudHandle*>(handle);
    if (cloud == nullptr) {
        return 0;
    }
    std::string url = CWideText::ToUtf8(baseUrl);
    CUrlParts parts;
    if (!SplitUrl(url, parts) || parts.scheme != "https" || parts.hasUser ||
        url.find_first_of("?#") != std::string::npos) {
        return 0;
    }
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    cloud->baseUrl = url;
    // Host and port are kept apart from the text so that DownloadReport can tell whether a report
    // URL points at this service.
    cloud->cloudHost = parts.host;
    cloud->cloudPort = parts.port;
    return 1;
}

int SetCloudCaFile(void* handle, const wchar_t* caFile) {
    auto* cloud = static_cast<CCloudHandle*>(handle);
    if (cloud == nullptr) {
        return 0;
    }
    cloud->http.SetCaFile(CWideText::ToUtf8(caFile));
    return 1;
}

int SetCloudStorageHost(void* handle, const wchar_t* host) {
    auto* cloud = static_cast<CCloudHandle*>(handle);
    if (cloud == nullptr) {
        return 0;
    }
    std::string name = CWideText::ToUtf8(host);
    // Only a bare name can ever equal the host that SplitUrl returns, so "host:443" or a full URL
    // is refused. An empty name passes and switches the storage host off.
    if (name.find_first_of("/:@?# ") != std::string::npos) {
        return 0;
    }
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    cloud->storageHost = name;
    return 1;
}

int SetCloudFileServer(void* handle, const wchar_t* host, unsigned short port) {
    auto* cloud = static_cast<CCloudHandle*>(handle);
    if (cloud == nullptr || host == nullptr || *host == 0 || port == 0) {
        return 0;
    }
    // Stored as a name and resolved by each StartTransfer, so a changed DNS entry takes effect
    // with the next transfer.
    cloud->fileServerHost = CWideText::ToUtf8(host);
    cloud->fileServerPort = port;
    return 1;
}

int Login(void* handle, const wchar_t* user, const wchar_t* password, _CloudUser* out) {
    try {
        // Gate is not used here, as it tests for the very user that this call stores.
        CCloudHandle* cloud = Usable(handle);
        if (cloud == nullptr) {
            return kNoHandle;
        }
        Json::Value body;
        body["userName"] = CWideText::ToUtf8(user);
        {
            // The inner scope ends the life of this converted copy at once, before the request is
            // made, instead of at the end of the call.
            CSecret secret(CWideText::ToUtf8(password));
            body["userPwd"] = secret.text;
        }
        CSecret text(CCloudJson::Write(body));
        body["userPwd"] = "";
        // Goes out without a token, even when an earlier login left one in the handle.
        CHttpRequest request = Request(*cloud, "/pub/J8/login", true, true, false);
        request.body = &text.text;
        Json::Value reply;
        const int code = CallJson(*cloud, request, reply);
        if (code != kOk) {
            return code;
        }
        const Json::Value& data = reply["data"];
        // A reply without data lands here too, since the lookup then yields a null value.
        if (!data.isObject()) {
            return kBadReply;
        }
        std::string token = CCloudJson::Text(data["authorization"]);
        // A token that could end the header line would let the server write
        // our request headers.
        if (token.find_first_of("\r\n") != std::string::npos) {
            OPENSSL_cleanse(token.data(), token.size());
            return kBadReply;
        }
        // Filled as a local first: the handle is changed only after the whole reply has been
        // converted, so a failed login leaves the earlier token and user in force.
        _CloudUser logged{};
        logged.doctorId = CCloudJson::UInt64(data["doctorId"]).value_or(0);
        logged.hospitalId = CCloudJson::UInt64(data["hospitalId"]).value_or(0);
        logged.type = CCloudJson::UInt32Or0(data["type"]);
        CWideText::Copy(logged.userName, CCloudJson::Text(data["userName"]));
        CWideText::Copy(logged.nickName, CCloudJson::Text(data["nickName"]));
        CWideText::Copy(logged.hospitalName, CCloudJson::Text(data["hospitalName"]));
        CWideText::Copy(logged.mobile, CCloudJson::Text(data["mobile"]));
        // Moving a new token in does not clear the old characters, so they are wiped first.
        if (!cloud->token.empty()) {
            OPENSSL_cleanse(cloud->token.data(), cloud->token.size());
        }
        cloud->token = std::move(token);
        cloud->user = logged;
        if (out != nullptr) {
            *out = logged;
        }
        return kOk;
    } catch (...) {
        return kBadReply;
    }
}

int Logout(void* handle) {
    CCloudHandle* cloud = Usable(handle);
    if (cloud == nullptr) {
        return kNoHandle;
    }
    // No request is built for the service. Once the connection is closed Usable returns null, so
    // the gated calls, and a second Logout, give -3.
    cloud->http.Close();
    return kOk;
}

int ChangePassword(void* handle, const wchar_t* oldPassword, const wchar_t* newPassword) {
    try {
        CCloudHandle* cloud = Usable(handle);
        if (const int gate = Gate(cloud); gate != 0) {
            return gate;
        }
        Json::Value body;
        body["doctorId"] = static_cast<Json::UInt64>(cloud->user.doctorId);
        {
            CSecret oldText(CWideText::ToUtf8(oldPassword));
            CSecret newText(CWideText::ToUtf8(newPassword));
            body["oldPwd"] = oldText.text;
            body["newPwd"] = newText.text;
        }
        CSecret text(CCloudJson::Write(body));
        body["oldPwd"] = "";
        body["newPwd"] = "";
        // For doctor 7 the path is "/api/doctor/7/pwd", with the same ID repeated in the body. A
        // success does not touch the token held in the handle.
        CHttpRequest request =
            Request(*cloud, "/api/doctor/" + std::to_string(cloud->user.doctorId) + "/pwd", true, true, true);
        request.body = &text.text;
        Json::Value reply;
        return CallJson(*cloud, request, reply);
    } catch (...) {
        return kBadReply;
    }
}

int GetSubOrgList(void* handle, _CloudOrganization*& list, unsigned int& count) {
    // Cleared before anything can fail, so each error return leaves the caller with null and 0.
    list = nullptr;
    count = 0;
    try {
        CCloudHandle* cloud = Usable(handle);
        if (const int gate = Gate(cloud); gate != 0) {
            return gate;
        }
        const std::string path =
            "/pub/J8/expert/hospital/list?hospitalId=" + std::to_string(cloud->user.hospitalId);
        Json::Value reply;
        const int code = CallJson(*cloud, Request(*cloud, path, false, true, true), reply);
        if (code != kOk) {
            return code;
        }
        const Json::Value& data = reply["data"];
        // Null or missing data counts as an empty list and returns 200; any other type that is not
        // an array gives -4.
        if (!data.isNull() && !data.isArray()) {
            return kBadReply;
        }
        std::vector<_CloudOrganization> organizations;
        if (data.isArray()) {
            for (const Json::Value& item : data) {
                _CloudOrganization organization{};
                organization.id = CCloudJson::UInt64(item["id"]).value_or(0);
                CWideText::Copy(organization.name, CCloudJson::Text(item["name"]));
                organizations.push_back(organization);
            }
        }
        // The handle owns the array and the caller only borrows it. It stays valid until the next
        // successful call of this function or the release of the handle; a failed call keeps the
        // old one. An empty result is passed out as null, not as a pointer to nothing.
        cloud->organizations = std::move(organizations);
        count = static_cast<unsigned int>(cloud->organizations.size());
        list = cloud->organizations.empty() ? nullptr : cloud->organizations.data();
        return kOk;
    } catch (...) {
        return kBadReply;
    }
}

int GetPatientFileList(void* handle, SYSTEMTIME* from, SYSTEMTIME* to, const _CloudPatientFile*& list,
                       unsigned int& count) {
    list = nullptr;
    count = 0;
    try {
        CCloudHandle* cloud = Usable(handle);
        if (const int gate = Gate(cloud); gate != 0) {
            return gate;
        }
        // The account type picks the list: 1 asks for the community's cases, any other type for
        // the expert's.
        std::string path = cloud->user.type == 1 ? "/api/J8/community/list" : "/api/J8/expert/list";
        // Asks for one page of 2147483647 entries, the largest signed 32-bit number, so there is
        // no loop over further pages.
        path += "?doctorId=" + std::to_string(cloud->user.doctorId) + "&page=1&size=2147483647";
        if (from != nullptr) {
            // The service spells the start bound this way.
            path += "&beiginTime=" + DateBound(*from);
        }
        // Each bound is optional by itself; a null pointer leaves that side of the period open.
        if (to != nullptr) {
            path += "&endTime=" + DateBound(*to);
        }
        Json::Value reply;
        const int code = CallJson(*cloud, Request(*cloud, path, false, false, true), reply);
        if (code != kOk) {
            return code;
        }
        const Json::Value& data = reply["data"];
        if (!data.isNull() && !data.isArray()) {
            return kBadReply;
        }
        std::vector<_CloudPatientFile> cases;
        if (data.isArray()) {
            for (const Json::Value& item : data) {
                cases.push_back(ReadCase(item));
            }
        }
        // The cases have a vector of their own, so fetching organizations does not invalidate this
        // list. As there, only a successful call replaces it.
        cloud->cases = std::move(cases);
        count = static_cast<unsigned int>(cloud->cases.size());
        list = cloud->cases.empty() ? nullptr : cloud->cases.data();
        return kOk;
    } catch (...) {
        return kBadReply;
    }
}

// Registers the case with its patient and writes the new ID into file->caseId, the number that the
// transfer, cancel and report calls take.
int PreUploadFile(void* handle, _CloudPatientFile* file) {
    try {
        CCloudHandle* cloud = Usable(handle);
        if (const int gate = Gate(cloud); gate != 0) {
            return gate;
        }
        if (file == nullptr) {
            return kBadReply;
        }
        Json::Value body;
        body["doctorId"] = static_cast<Json::UInt64>(cloud->user.doctorId);
        body["size"] = static_cast<Json::UInt>(file->size);
        body["duration"] = static_cast<Json::UInt>(file->duration);
        // Reverses the packing done in ReadCase: 0x00030005 is sent as snType 3 and subType 5.
        body["snType"] = static_cast<Json::Int>(file->modelCode >> 16);
        body["subType"] = static_cast<Json::Int>(file->modelCode & 0xFFFF);
        body["sn"] = CWideText::FieldToUtf8(file->deviceSerial);
        body["guid"] = CWideText::AsciiField(file->guid);
        body["sha1"] = CWideText::AsciiField(file->sha1);
        body["recordTime"] = CCloudJson::FormatTime(file->recordTime, true);
        AddPatientMembers(body, file->patient, true);
        const std::string text = CCloudJson::Write(body);
        CHttpRequest request = Request(*cloud, "/api/patient/add", true, true, true);
        request.body = &text;
        Json::Value reply;
        const int code = CallJson(*cloud, request, reply);
        if (code != kOk) {
            return code;
        }
        const Json::Value& data = reply["data"];
        if (!data.isObject()) {
            return kBadReply;
        }
        const std::uint64_t caseId = CCloudJson::UInt64(data["caseId"]).value_or(0);
        // Stored before it is tested, so a reply without a caseId sets the field to 0 and returns
        // -4. The earlier error returns leave the struct as it was.
        file->caseId = caseId;
        return caseId != 0 ? kOk : kBadReply;
    } catch (...) {
        return kBadReply;
    }
}

int ChangePatientInfo(void* handle, const _CloudPatient* patient) {
    try {
        CCloudHandle* cloud = Usable(handle);
        if (const int gate = Gate(cloud); gate != 0) {
            return gate;
        }
        if (patient == nullptr) {
            return kBadReply;
        }
        Json::Value body;
        body["doctorId"] = static_cast<Json::UInt64>(cloud->user.doctorId);
        body["patientId"] = static_cast<Json::UInt64>(patient->patientId);
        AddPatientMembers(body, *patient, true);
        const std::string text = CCloudJson::Write(body);
        CHttpRequest request = Request(
            *cloud, "/api/patient/" + std::to_string(patient->patientId) + "/update", true, true, true);
        request.body = &text;
        Json::Value reply;
        const int code = CallJson(*cloud, request, reply);
        if (code != kOk) {
            return code;
        }
        // Code 200 alone is not enough here: the service must also return data that is not null,
        // otherwise the change counts as failed.
        return reply.isMember("data") && !reply["data"].isNull() ? kOk : kBadReply;
    } catch (...) {
        return kBadReply;
    }
}

int UploadFile(void* handle, std::uint64_t caseId, const wchar_t* serial, const wchar_t* guid,
               unsigned int size, const wchar_t* path, HWND owner) {
    return StartTransfer(handle, CTransferRequest::Upload, caseId, serial, guid, size, path, owner);
}

int DownloadFile(void* handle, std::uint64_t caseId, const wchar_t* serial, const wchar_t* guid,
                 unsigned int size, const wchar_t* path, HWND owner) {
    return StartTransfer(handle, CTransferRequest::Download, caseId, serial, guid, size, path, owner);
}

int CancelUploadFile(void* handle, std::uint64_t caseId) {
    try {
        CCloudHandle* cloud = Usable(handle);
        if (const int gate = Gate(cloud); gate != 0) {
            return gate;
        }
        // The local transfer is stopped before the service is told. That stop stands even if the
        // request then fails, and the code returned is that of the request alone.
        StopTransfer(*cloud, caseId);
        return CaseCommand(cloud, caseId, "cancel");
    } catch (...) {
        return kBadReply;
    }
}

int CancelDownloadFile(void* handle, std::uint64_t caseId) {
    try {
        CCloudHandle* cloud = Usable(handle);
        if (const int gate = Gate(cloud); gate != 0) {
            return gate;
        }
        // Purely local, with no request to the service. StopTransfer reports nothing back, so 200
        // does not tell whether the case had a transfer.
        StopTransfer(*cloud, caseId);
        return kOk;
    } catch (...) {
        return kBadReply;
    }
}

int DeleteUploadFile(void* handle, std::uint64_t caseId) {
    try {
        // Unlike CancelUploadFile this stops no local transfer. A null from Usable is turned into
        // -3 by the Gate inside CaseCommand.
        return CaseCommand(Usable(handle), caseId, "delete");
    } catch (...) {
        return kBadReply;
    }
}

int UploadReport(void* handle, std::uint64_t caseId, const wchar_t* path, HWND) {
    try {
        CCloudHandle* cloud = Usable(handle);
        if (const int gate = Gate(cloud); gate != 0) {
            return gate;
        }
        // Only the base name leaves the machine, never the local path.
        std::unique_ptr<curl_mime, void (*)(curl_mime*)> form(cloud->http.NewForm(), &curl_mime_free);
        QEL::Cloud::CReportForm report;
        // A code other than 0 goes straight to the caller, before anything has been sent.
        if (const int built = report.Build(form.get(), CWideText::ToUtf8(path)); built != 0) {
            return built;
        }
        // contentType is off because libcurl writes the multipart header itself, including the
        // boundary that only it knows.
        CHttpRequest request = Request(
            *cloud, "/api/J8/expert/" + std::to_string(cloud->user.doctorId) + "/" + std::to_string(caseId),
            true, false, true);
        request.form = form.get();
        Json::Value reply;
        return CallJson(*cloud, request, reply);
    } catch (...) {
        return kBadReply;
    }
}

// Works in two steps: the service is asked for the report's URL, then that URL is fetched into a
// partial file that takes the target's name at the end. Failures on the way leave an existing
// target as it was.
int DownloadReport(void* handle, std::uint64_t caseId, const wchar_t* path, HWND) {
    try {
        CCloudHandle* cloud = Usable(handle);
        if (const int gate = Gate(cloud); gate != 0) {
            return gate;
        }
        Json::Value reply;
        const int code = CallJson(
            *cloud, Request(*cloud, "/pub/J8/case/" + std::to_string(caseId), false, false, true), reply);
        if (code != kOk) {
            return code;
        }
        const std::string url = CCloudJson::Text(reply["data"]);
        // The report is fetched only over https from the cloud host (which
        // gets the token) or the storage host (which does not).
        CUrlParts parts;
        if (url.empty() || !SplitUrl(url, parts) || parts.scheme != "https" || parts.hasUser) {
            return kBadReply;
        }
        // The port counts as well: with a base address on 443, a URL for the same host on 8443 is
        // not the cloud host and gets no token.
        const bool cloudHost = parts.host == cloud->cloudHost && parts.port == cloud->cloudPort;
        const bool storageHost = !cloud->storageHost.empty() && parts.host == cloud->storageHost;
        if (!cloudHost && !storageHost) {
            return kBadReply;
        }

        const std::filesystem::path target(CWideText::ToUtf8(path));
        if (target.empty()) {
            return kNoLocalFile;
        }
        // Written beside the target and renamed over it only when complete.
        std::filesystem::path partial = target;
        partial += ".part";
        // Never through a link put in the partial file's place.
        std::string why;
        // O_TRUNC empties what an earlier broken attempt may have left under this name.
        const int descriptor =
            QEL::Util::CNoFollowFile::OpenPlain(partial, O_WRONLY | O_CREAT | O_TRUNC, 0644, why);
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(
            descriptor >= 0 ? ::fdopen(descriptor, "wb") : nullptr, &std::fclose);
        if (!out) {
            // When fdopen fails it does not take over the descriptor, which then has to be closed
            // by hand. On success fclose closes both.
            if (descriptor >= 0) {
                ::close(descriptor);
            }
            return kNoLocalFile;
        }
        CHttpRequest request;
        // The request is filled by hand because the URL is already complete; Request would put the
        // base address in front of it.
        request.url = url;
        request.authorization = cloudHost ? &cloud->token : nullptr;
        request.sink = out.get();
        long status = 0;
        std::string ignored;
        const int failure = cloud->http.Perform(request, status, ignored);
        // Closed before the result is judged, because buffered bytes may fail to reach the disk
        // only now. release() keeps the unique_ptr from closing the stream a second time.
        const bool flushed = std::fclose(out.release()) == 0;
        // There is no JSON code in this reply, so the HTTP status decides. A failed request
        // returns its own code, a failed close -6, and otherwise the status itself is returned,
        // such as 404.
        if (failure != 0 || status < 200 || status > 299 || !flushed) {
            QEL::Util::CNoFollowFile::Remove(partial, why);
            if (failure != 0) {
                return failure;
            }
            return flushed ? static_cast<int>(status) : kNoLocalFile;
        }
        // Both names lie in the same folder, so the rename stays within one directory and needs no
        // copying. If it fails, the partial file is removed.
        if (!QEL::Util::CNoFollowFile::Rename(partial, target, why)) {
            QEL::Util::CNoFollowFile::Remove(partial, why);
            return kNoLocalFile;
        }
        return kOk;
    } catch (...) {
        return kBadReply;
    }
}

} // extern "C"
