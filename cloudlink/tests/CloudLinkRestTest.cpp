// The REST functions against a scripted local HTTPS server: what goes on the
// wire, the result codes, and what the replies fill in.

#include "cloudlink/tests/CloudLinkTestSupport.h"
#include "comm/tcplink/tests/TcpTestSupport.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <functional>

namespace QEL::Cloud::Test {
namespace {

// 4294967301, chosen to need more than 32 bits: a truncated id would show up as 5.
constexpr std::uint64_t kCaseId = (std::uint64_t{1} << 32) + 5;

// One API function with its arguments already bound, so that a test can run the same list against
// a valid, a null or a logged-out handle and compare only the codes.
struct CCall {
    std::string name;
    std::function<int(void*)> run;
};

// The braces zero the whole record first, so a field not set here is zero or empty. The birthday
// comes out as "1983-07-09" in the expected request bodies.
_CloudPatient SamplePatient() {
    _CloudPatient patient{};
    patient.patientId = 77;
    std::wcscpy(patient.name, L"Zo\u00eb \u674e");
    patient.age = 41;
    patient.gender = 2;
    patient.birthYear = 1983;
    patient.birthMonth = 7;
    patient.birthDay = 9;
    patient.height = 172.5f;
    patient.weight = 65.3f;
    std::wcscpy(patient.mobile, L"5550199");
    std::wcscpy(patient.idCard, L"ID-42");
    std::wcscpy(patient.remark, L"snores");
    return patient;
}

_CloudPatientFile SampleCase() {
    _CloudPatientFile file{};
    file.patient = SamplePatient();
    std::wcscpy(file.deviceSerial, L"J8P-0042");
    std::strcpy(file.guid, "0b7e4a52-9c1d-4f7e-8a21-3d5e6f708192");
    std::strcpy(file.sha1, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // The high half is the type and the low half the subtype: 3 * 65536 + 17 = 196625, which goes
    // on the wire as snType 3 and subType 17.
    file.modelCode = (3u << 16) | 17u;
    file.size = 123456;
    file.duration = 28800;
    // SYSTEMTIME puts the day of the week between month and day, so the 0 is the weekday and the 5
    // the day: 2024-03-05 22:15:09.
    file.recordTime = {2024, 3, 0, 5, 22, 15, 9, 0};
    return file;
}

// Adds a private folder with a small report to the server and handle that CCloudTest provides.
// Calls binds every function to these files, so the tables in the tests need only names and
// expected results.
class CloudRestTest : public CCloudTest {
protected:
    // The report sits in a subfolder and has a space in its name, so an upload that sent the path
    // instead of the base name would be noticed. The process id keeps runs in parallel processes
    // apart.
    void SetUp() override {
        CCloudTest::SetUp();
        m_dir = std::filesystem::temp_directory_path() / ("cloudlink-rest-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "reports");
        m_report = (m_dir / "reports" / "night report.pdf").string();
        WriteFile(m_report, "%PDF-1.4 tiny report");
        m_download = (m_dir / "down.pdf").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Every call that takes a handle, with fixed arguments.
    std::vector<CCall> Calls() {
        // The paths are captured by value in the functions below, because those outlive this call.
        // Login must stay the first entry: a later test runs it by index 0.
        const std::wstring report = Wide(m_report);
        const std::wstring download = Wide(m_download);
        return {
            {"Login",
             [](void* h) {
                 _CloudUser u{};
                 return Login(h, L"dr.hale", L"pw", &u);
             }},
            {"ChangePassword", [](void* h) { return ChangePassword(h, L"old", L"new"); }},
            {"GetSubOrgList",
             [](void* h) {
                 _CloudOrganization* list = nullptr;
                 unsigned count = 0;
                 return GetSubOrgList(h, list, count);
             }},
            {"GetPatientFileList",
             [](void* h) {
                 const _CloudPatientFile* list = nullptr;
                 unsigned count = 0;
                 return GetPatientFileList(h, nullptr, nullptr, list, count);
             }},
            {"PreUploadFile",
             [](void* h) {
                 // A fresh record for each run, since PreUploadFile writes the new case id back
                 // into it.
                 _CloudPatientFile file = SampleCase();
                 return PreUploadFile(h, &file);
             }},
            {"ChangePatientInfo",
             [](void* h) {
                 const _CloudPatient patient = SamplePatient();
                 return ChangePatientInfo(h, &patient);
             }},
            {"CancelUploadFile", [](void* h) { return CancelUploadFile(h, kCaseId); }},
            {"CancelDownloadFile", [](void* h) { return CancelDownloadFile(h, kCaseId); }},
            {"DeleteUploadFile", [](void* h) { return DeleteUploadFile(h, kCaseId); }},
            {"UploadReport", [report](void* h) { return UploadReport(h, kCaseId, report.c_str(), nullptr); }},
            {"DownloadReport",
             [download](void* h) { return DownloadReport(h, kCaseId, download.c_str(), nullptr); }},
        };
    }

    std::filesystem::path m_dir;
    std::string m_report;
    std::string m_download;
};

// Runs each call once and compares the one recorded request with a table row. CancelDownloadFile
// has no row because it sends nothing, and DownloadReport is not covered here.
TEST_F(CloudRestTest, EachCallSendsItsMethodPathHeadersAndBody) {
    LogIn();
    ReplyToAll(*s_cloud, Body(200, Json::Value("ok")));
    Json::Value script;
    Json::Value caseData;
    caseData["caseId"] = static_cast<Json::UInt64>(kCaseId);
    script["POST /api/patient/add"] = CCloudTestServer::Reply(Body(200, caseData));
    script["POST /pub/J8/login"] = CCloudTestServer::Reply(Body(200, LoginData()));
    script["POST /api/patient/77/update"] = CCloudTestServer::Reply(Body(200, Json::Value("ok")));
    script["POST /api/J8/expert/9007199254740993/4294967301"] =
        CCloudTestServer::Reply(Body(200, Json::nullValue));
    // These keys carry no query although most of the calls add one: "GET /api/J8/expert/list" has
    // to answer a request that ends in "?doctorId=...&page=1&size=2147483647".
    for (const char* key : {"POST /api/doctor/9007199254740993/pwd", "GET /pub/J8/expert/hospital/list",
                            "GET /api/J8/expert/list", "GET /api/J8/case/4294967301/cancel",
                            "GET /api/J8/case/4294967301/delete"}) {
        script[key] = CCloudTestServer::Reply(Body(200, Json::nullValue));
    }
    s_cloud->Script(script);

    // This is 2^53 + 1, the first integer a double cannot hold. Ids passed through floating point
    // anywhere on the way would come out as 9007199254740992.
    const std::string doctor = "9007199254740993";
    const std::string caseId = "4294967301";
    struct CExpected {
        std::string call;
        std::string method;
        std::string path;
        bool contentType;
        bool authorization;
        std::string body; // JSON, "" for none
    };
    // Login is the only row without a token, since there is none yet. GET calls may still carry
    // the JSON content type, but the case list does not, and neither does the report upload, whose
    // body is a multipart form.
    const std::vector<CExpected> table = {
        {"Login", "POST", "/pub/J8/login", true, false, R"({"userName":"dr.hale","userPwd":"pw"})"},
        {"ChangePassword", "POST", "/api/doctor/" + doctor + "/pwd", true, true,
         R"({"doctorId":9007199254740993,"oldPwd":"old","newPwd":"new"})"},
        {"GetSubOrgList", "GET", "/pub/J8/expert/hospital/list?hospitalId=4294967301", true, true, ""},
        {"GetPatientFileList", "GET", "/api/J8/expert/list?doctorId=" + doctor + "&page=1&size=2147483647",
         false, true, ""},
        {"PreUploadFile", "POST", "/api/patient/add", true, true,
         R"({"doctorId":9007199254740993,"size":123456,"duration":28800,"snType":3,"subType":17,
             "sn":"J8P-0042","guid":"0b7e4a52-9c1d-4f7e-8a21-3d5e6f708192",
             "sha1":"da39a3ee5e6b4b0d3255bfef95601890afd80709","recordTime":"2024-03-05 22:15:09",
             "name":"Zo\u00eb \u674e","idcard":"ID-42","mobile":"5550199","remark":"snores",
             "birthday":"1983-07-09","height":172.5,"weight":65.3,"gender":2})"},
        {"ChangePatientInfo", "POST", "/api/patient/77/update", true, true,
         R"({"doctorId":9007199254740993,"patientId":77,"name":"Zo\u00eb \u674e","idcard":"ID-42",
             "mobile":"5550199","remark":"snores","birthday":"1983-07-09","height":172.5,"weight":65.3,
             "gender":2})"},
        {"CancelUploadFile", "GET", "/api/J8/case/" + caseId + "/cancel?doctorId=" + doctor, true, true, ""},
        {"DeleteUploadFile", "GET", "/api/J8/case/" + caseId + "/delete?doctorId=" + doctor, true, true, ""},
        {"UploadReport", "POST", "/api/J8/expert/" + doctor + "/" + caseId, false, true, ""},
    };
    for (const CExpected& expected : table) {
        SCOPED_TRACE(expected.call);
        // Emptied before each row so that the size check below proves exactly one request per
        // call.
        s_cloud->ClearLog();
        for (const CCall& call : Calls()) {
            if (call.name == expected.call) {
                EXPECT_EQ(call.run(m_handle.get()), 200);
            }
        }
        const std::vector<Json::Value> requests = s_cloud->Requests();
        ASSERT_EQ(requests.size(), 1u);
        const Json::Value& request = requests[0];
        EXPECT_EQ(request["method"].asString(), expected.method);
        EXPECT_EQ(request["path"].asString(), expected.path);
        EXPECT_TRUE(HasHeader(request, "platform:vantrelix"));
        EXPECT_EQ(HasHeader(request, "Content-Type:application/json"), expected.contentType);
        EXPECT_EQ(HasHeader(request, "Authorization:" + kToken), expected.authorization);
        // The check above looks for the right token only; this one also catches an Authorization
        // header with some other value where none is expected.
        EXPECT_EQ(HasHeaderNamed(request, "Authorization"), expected.authorization);
        if (!expected.body.empty()) {
            EXPECT_EQ(ParseJson(request["body"].asString()), ParseJson(expected.body))
                << request["body"].asString();
        }
    }
}

// User type 2 reads the expert list and type 1 the community list. Each date bound is added to the
// query only when its pointer is not null.
TEST_F(CloudRestTest, CaseListPathFollowsUserTypeAndDateBounds) {
    struct CRow {
        std::uint32_t type;
        bool from;
        bool to;
        std::string tail;
    };
    // Dates go out without leading zeros and without a time. The parameter names are compared
    // letter for letter, so these strings fix the spelling that is sent.
    const std::vector<CRow> rows = {
        {2, true, true,
         "/api/J8/expert/list?doctorId=9007199254740993&page=1&size=2147483647"
         "&beiginTime=2024-3-5&endTime=2024-12-25"},
        {1, true, false,
         "/api/J8/community/list?doctorId=9007199254740993&page=1&size=2147483647"
         "&beiginTime=2024-3-5"},
        {1, false, true,
         "/api/J8/community/list?doctorId=9007199254740993&page=1&size=2147483647"
         "&endTime=2024-12-25"},
    };
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.tail);
        // The user type comes from the login, so every row starts with a new handle. Its address
        // and CA file have to be set before LogIn can reach the test server.
        m_handle.reset(CreateCloudHandle());
        SetCloudBaseAddress(m_handle.get(), Wide(s_cloud->Url()).c_str());
        SetCloudCaFile(m_handle.get(), Wide(CTestCertificates::Get().caFile).c_str());
        LogIn(row.type);
        ReplyToAll(*s_cloud, Body(200, Json::nullValue));
        // The 23:59 is there to show that the time is dropped and not rounded: the bound is still
        // sent as 2024-3-5.
        QEL::Win32::SYSTEMTIME from{2024, 3, 0, 5, 23, 59, 0, 0};
        QEL::Win32::SYSTEMTIME to{2024, 12, 0, 25, 0, 0, 0, 0};
        const _CloudPatientFile* list = nullptr;
        unsigned count = 0;
        EXPECT_EQ(GetPatientFileList(m_handle.get(), row.from ? &from : nullptr, row.to ? &to : nullptr, list,
                                     count),
                  200);
        const auto requests = s_cloud->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0]["path"].asString(), row.tail);
    }
}

// Takes one handle through its states in order: null, not logged in, logged in, logged out. The
// steps build on each other, so moving one changes the codes the later ones should see.
TEST_F(CloudRestTest, ResultCodesForHandleStateAndReplyKinds) {
    // A null handle: -3 everywhere, Login and Logout included.
    for (const CCall& call : Calls()) {
        EXPECT_EQ(call.run(nullptr), -3) << call.name;
    }
    EXPECT_EQ(Logout(nullptr), -3);

    // Not logged in: 9999 for every call but Login, and nothing is sent.
    ReplyToAll(*s_cloud, Body(401, Json::nullValue));
    // The server is set to answer 401 here, so a 9999 can only have been decided locally, before
    // any request.
    for (const CCall& call : Calls()) {
        if (call.name != "Login") {
            EXPECT_EQ(call.run(m_handle.get()), 9999) << call.name;
        }
    }
    EXPECT_TRUE(s_cloud->Requests().empty());

    // Replies of every kind, for every call that sends one.
    LogIn();
    struct CReplyKind {
        std::string body;
        int expected;
    };
    // A code that reads as a number is passed on as the result, even though it arrives as text.
    // HTML, a missing code, a code in words and a reply that is not an object all give -4.
    const std::vector<CReplyKind> kinds = {
        {R"({"code":"401","data":null})", 401}, {R"({"code":"500"})", 500},
        {"<html>gateway error</html>", -4},     {R"({"data":{"caseId":5}})", -4},
        {R"({"code":"two hundred"})", -4},      {R"(["code","200"])", -4},
    };
    for (const CReplyKind& kind : kinds) {
        ReplyToAll(*s_cloud, kind.body);
        for (const CCall& call : Calls()) {
            if (call.name == "Login" || call.name == "CancelDownloadFile") {
                continue; // Login would replace the user; CancelDownloadFile sends nothing
            }
            EXPECT_EQ(call.run(m_handle.get()), kind.expected) << call.name << " on " << kind.body;
        }
    }
    ReplyToAll(*s_cloud, R"({"code":"401"})");
    // Entry 0 is Login. Its error code comes back unchanged, like that of the other calls.
    EXPECT_EQ(Calls()[0].run(m_handle.get()), 401);
    // No download runs for this case, yet cancelling it succeeds. It also shows that the refused
    // login just before did not log the earlier user out, as that would give 9999.
    EXPECT_EQ(CancelDownloadFile(m_handle.get(), 12345), 200);

    // After Logout: -3 for everything, Login too; the server hears nothing.
    s_cloud->ClearLog();
    // Only the first Logout succeeds. Afterwards the handle behaves like a null one, and even
    // Login cannot revive it.
    EXPECT_EQ(Logout(m_handle.get()), 200);
    for (const CCall& call : Calls()) {
        EXPECT_EQ(call.run(m_handle.get()), -3) << call.name;
    }
    EXPECT_EQ(Logout(m_handle.get()), -3);
    EXPECT_TRUE(s_cloud->Requests().empty());
}

// Checks how long texts are cut to the fields of _CloudUser, and that a login which fails on its
// data changes neither the caller's record nor the user already logged in.
TEST_F(CloudRestTest, LoginFillsUserAndNeedsData) {
    Json::Value data = LoginData(1);
    // Longer than the field: 40 characters come back as 31, and the 21 digits of the mobile number
    // as 19.
    data["userName"] = std::string(40, 'u');
    data["mobile"] = "555010012345678901234";
    Json::Value script;
    script["POST /pub/J8/login"] = CCloudTestServer::Reply(Body(200, data));
    s_cloud->Script(script);
    _CloudUser user{};
    ASSERT_EQ(Login(m_handle.get(), L"dr.hale", L"pw", &user), 200);
    EXPECT_EQ(user.doctorId, kDoctorId);
    EXPECT_EQ(user.hospitalId, kHospitalId);
    EXPECT_EQ(user.type, 1u);
    EXPECT_EQ(std::wstring(user.userName), std::wstring(31, L'u'));
    EXPECT_EQ(std::wstring(user.nickName), L"Hale");
    EXPECT_EQ(std::wstring(user.hospitalName), L"North Clinic");
    EXPECT_EQ(std::wstring(user.mobile), L"5550100123456789012");

    // No "data", or a token that would break the header line: -4, and the
    // user stays as it was.
    for (const std::string& body :
         {std::string(R"({"code":"200"})"), std::string(R"({"code":"200","data":[1]})"), Body(200, [] {
              // Apart from the token this is a complete login. The different doctor id would show
              // up in the record if the data were copied before the token was checked.
              Json::Value bad = LoginData();
              bad["doctorId"] = 5;
              bad["authorization"] = "tok\r\nX-Evil:1";
              return bad;
          }())}) {
        script["POST /pub/J8/login"] = CCloudTestServer::Reply(body);
        s_cloud->Script(script);
        _CloudUser other{};
        EXPECT_EQ(Login(m_handle.get(), L"dr.hale", L"pw", &other), -4) << body;
        EXPECT_EQ(other.doctorId, 0u);
    }
    ReplyToAll(*s_cloud, Body(200, Json::nullValue));
    s_cloud->ClearLog();
    // Any call that needs a login would do here. The old token on the wire proves that the three
    // failed logins did not replace the user.
    EXPECT_EQ(DeleteUploadFile(m_handle.get(), kCaseId), 200);
    const auto requests = s_cloud->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(HasHeader(requests[0], "Authorization:" + kToken));
}

// The first item fills every member, partly in unusual forms; the second leaves most of them out.
// Numbers may come as JSON numbers or as text, and bad values become defaults without failing the
// whole list.
TEST_F(CloudRestTest, CaseListReadsEveryMemberAndDataKinds) {
    LogIn();
    Json::Value item;
    item["caseId"] = static_cast<Json::UInt64>(kDoctorId);
    item["patientId"] = static_cast<Json::UInt64>(kHospitalId);
    item["sn"] = "J8P-00420000000000000000";
    // With its braces this has 38 characters and the field keeps 36, so the last digit and the
    // closing brace are lost.
    item["guid"] = "{0b7e4a52-9c1d-4f7e-8a21-3d5e6f708192}";
    item["sha1"] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    // Numbers as text: "3" and "17" must combine to the model code 196625, just as plain numbers
    // would.
    item["snType"] = "3";
    item["subType"] = "17";
    item["size"] = 123456;
    item["save"] = 1;
    item["status"] = 4;
    item["duration"] = 28800;
    item["gender"] = 2;
    // Three degrees of completeness: a time without seconds gets second 0, a date alone means
    // midnight, and a text without a date leaves the field all zero.
    item["createTime"] = "2024-03-05 14:07";
    item["record_time"] = "2024-03-05";
    item["reportTime"] = "no date at all";
    item["patientName"] = "Zo\u00eb \u674e";
    item["patientMobile"] = "5550199";
    item["idcard"] = "ID-42";
    item["remark"] = std::string(70, 'r');
    item["birthday"] = "1983-7-9";
    item["height"] = "172.5";
    // An empty text is not read as 0 but gives -1, which keeps an unknown weight apart from a real
    // value.
    item["weight"] = "";
    item["communityName"] = "Riverside";
    item["communityHospitalName"] = 17; // not a text: left empty
    item["expertName"] = "Dr Ode";
    item["expertHospitalName"] = "Central";
    Json::Value second;
    // With subType missing the low half of the model code stays 0, so snType 2 gives 131072. The
    // 30th of February is refused instead of rolling over into March.
    second["caseId"] = 12;
    second["snType"] = 2;
    second["createTime"] = "2024-02-30 10:00:00";
    Json::Value data(Json::arrayValue);
    data.append(item);
    data.append(second);
    ReplyToAll(*s_cloud, Body(200, data));

    const _CloudPatientFile* list = nullptr;
    unsigned count = 0;
    ASSERT_EQ(GetPatientFileList(m_handle.get(), nullptr, nullptr, list, count), 200);
    ASSERT_EQ(count, 2u);
    ASSERT_NE(list, nullptr);
    const _CloudPatientFile& file = list[0];
    EXPECT_EQ(file.caseId, kDoctorId);
    EXPECT_EQ(file.patient.patientId, kHospitalId);
    EXPECT_EQ(std::wstring(file.deviceSerial), std::wstring(L"J8P-00420000000000000000").substr(0, 19));
    EXPECT_STREQ(file.guid, "{0b7e4a52-9c1d-4f7e-8a21-3d5e6f70819");
    EXPECT_STREQ(file.sha1, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(file.modelCode, (3u << 16) | 17u);
    EXPECT_EQ(file.size, 123456u);
    EXPECT_EQ(file.save, 1u);
    EXPECT_EQ(file.status, 4u);
    EXPECT_EQ(file.duration, 28800u);
    EXPECT_EQ(file.patient.gender, 2);
    const QEL::Win32::SYSTEMTIME created = file.createTime;
    // The reply has no weekday, so the last value is worked out from the date: 5 March 2024 was a
    // Tuesday, which SYSTEMTIME counts as 2.
    EXPECT_EQ(std::vector<int>({created.wYear, created.wMonth, created.wDay, created.wHour, created.wMinute,
                                created.wSecond, created.wDayOfWeek}),
              std::vector<int>({2024, 3, 5, 14, 7, 0, 2}));
    const QEL::Win32::SYSTEMTIME recorded = file.recordTime;
    EXPECT_EQ(std::vector<int>({recorded.wYear, recorded.wMonth, recorded.wDay, recorded.wHour,
                                recorded.wMinute, recorded.wSecond}),
              std::vector<int>({2024, 3, 5, 0, 0, 0}));
    const QEL::Win32::SYSTEMTIME zero{};
    EXPECT_EQ(std::memcmp(&file.reportTime, &zero, sizeof zero), 0);
    EXPECT_EQ(std::wstring(file.patient.name), L"Zo\u00eb \u674e");
    EXPECT_EQ(std::wstring(file.patient.mobile), L"5550199");
    EXPECT_EQ(std::wstring(file.patient.idCard), L"ID-42");
    // 70 characters were sent, and the field keeps 63 and its terminator.
    EXPECT_EQ(std::wstring(file.patient.remark), std::wstring(63, L'r'));
    EXPECT_EQ(file.patient.birthYear, 1983);
    EXPECT_EQ(file.patient.birthMonth, 7);
    EXPECT_EQ(file.patient.birthDay, 9);
    EXPECT_FLOAT_EQ(file.patient.height, 172.5f);
    EXPECT_FLOAT_EQ(file.patient.weight, -1.0f);
    EXPECT_EQ(std::wstring(file.communityName), L"Riverside");
    EXPECT_EQ(std::wstring(file.communityHospitalName), L"");
    EXPECT_EQ(std::wstring(file.expertName), L"Dr Ode");
    EXPECT_EQ(std::wstring(file.expertHospitalName), L"Central");
    // A member missing, and a date that does not exist.
    EXPECT_EQ(list[1].caseId, 12u);
    EXPECT_EQ(list[1].modelCode, 2u << 16);
    EXPECT_EQ(std::memcmp(&list[1].createTime, &zero, sizeof zero), 0);
    EXPECT_EQ(std::memcmp(&list[1].recordTime, &zero, sizeof zero), 0);

    // "data" null: an empty list; an object: -4 with the out-parameters reset.
    ReplyToAll(*s_cloud, Body(200, Json::nullValue));
    EXPECT_EQ(GetPatientFileList(m_handle.get(), nullptr, nullptr, list, count), 200);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0u);
    ReplyToAll(*s_cloud, Body(200, Json::Value(Json::objectValue)));
    // Set to a wrong value first; without this the count would still be 0 from the call before and
    // a missing reset would go unnoticed.
    count = 9;
    EXPECT_EQ(GetPatientFileList(m_handle.get(), nullptr, nullptr, list, count), -4);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0u);
}

// Two organisations are read with ids wider than 32 bits; after that, replies without a list must
// leave the caller with a null pointer and a count of 0, whether the call succeeds or not.
TEST_F(CloudRestTest, OrganisationListReplacesItsArray) {
    LogIn();
    Json::Value data(Json::arrayValue);
    for (std::uint64_t id : {kDoctorId, kHospitalId}) {
        Json::Value item;
        item["id"] = static_cast<Json::UInt64>(id);
        // The padding makes both names longer than the field: the first has 4 + 16 + 40 = 60
        // characters, of which 31 are kept.
        item["name"] = "Org " + std::to_string(id) + std::string(40, '.');
        data.append(item);
    }
    ReplyToAll(*s_cloud, Body(200, data));
    _CloudOrganization* list = nullptr;
    unsigned count = 0;
    ASSERT_EQ(GetSubOrgList(m_handle.get(), list, count), 200);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(list[0].id, kDoctorId);
    EXPECT_EQ(list[1].id, kHospitalId);
    EXPECT_EQ(std::wstring(list[0].name).size(), 31u);

    for (const auto& [reply, code] :
         std::vector<std::pair<Json::Value, int>>{{Json::Value(Json::nullValue), 200},
                                                  {Json::Value(Json::objectValue), -4},
                                                  {Json::Value("x"), -4}}) {
        ReplyToAll(*s_cloud, Body(200, reply));
        // Deliberately not a real address. The call must overwrite the pointer without reading or
        // freeing what it held, on the failing replies as well.
        list = reinterpret_cast<_CloudOrganization*>(1);
        count = 5;
        EXPECT_EQ(GetSubOrgList(m_handle.get(), list, count), code);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(count, 0u);
    }
}

// Registering a case is only useful with the id the server assigns, so a reply with code 200 but a
// zero or missing id counts as malformed and gives -4.
TEST_F(CloudRestTest, CaseRegistrationNeedsANonzeroCaseId) {
    LogIn();
    struct CRow {
        std::string body;
        int expected;
        std::uint64_t caseId;
    };
    const std::vector<CRow> rows = {
        {R"({"code":"200","data":{"caseId":9007199254740993}})", 200, kDoctorId},
        {R"({"code":"200","data":{"caseId":4294967301}})", 200, kCaseId},
        {R"({"code":"200","data":{"caseId":0}})", -4, 0},
        {R"({"code":"200","data":null})", -4, 0},
        {R"({"code":"200"})", -4, 0},
    };
    for (const CRow& row : rows) {
        ReplyToAll(*s_cloud, row.body);
        // The sample starts with case id 0, and a failed registration must leave it that way.
        _CloudPatientFile file = SampleCase();
        EXPECT_EQ(PreUploadFile(m_handle.get(), &file), row.expected) << row.body;
        EXPECT_EQ(file.caseId, row.caseId) << row.body;
    }
    // Optional members stay away when not given; a date that does not
    // exist goes as the service's invalid-date text.
    _CloudPatientFile bare{};
    // 2023 was not a leap year, so 29 February does not exist.
    bare.recordTime = {2023, 2, 0, 29, 0, 0, 0, 0};
    // The month stays 0: year and day alone are not enough for a birthday, and the member is left
    // out altogether.
    bare.patient.birthYear = 1990;
    bare.patient.birthDay = 3;
    // Not zero, but still treated as not given: the height is missing from the request below.
    bare.patient.height = 0.01f;
    s_cloud->ClearLog();
    // The result is not checked, because only the request matters here; the server still answers
    // with the last row, which has no data.
    PreUploadFile(m_handle.get(), &bare);
    const auto requests = s_cloud->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json::Value body = ParseJson(requests[0]["body"].asString());
    EXPECT_EQ(body["recordTime"].asString(), "Invalid DateTime");
    for (const char* member :
         {"name", "idcard", "mobile", "remark", "birthday", "height", "weight", "gender"}) {
        EXPECT_FALSE(body.isMember(member)) << member;
    }
    // Unlike the optional members, the serial number is sent even when it is empty.
    EXPECT_EQ(body["sn"].asString(), "");
}

// Code 200 alone is not enough, as data must be present and not null. An error code takes
// precedence: 403 comes back as 403 although data is there.
TEST_F(CloudRestTest, PatientChangeNeedsData) {
    LogIn();
    const _CloudPatient patient = SamplePatient();
    for (const auto& [body, expected] :
         std::vector<std::pair<std::string, int>>{{R"({"code":"200","data":true})", 200},
                                                  {R"({"code":"200","data":null})", -4},
                                                  {R"({"code":"200"})", -4},
                                                  {R"({"code":"403","data":true})", 403}}) {
        ReplyToAll(*s_cloud, body);
        EXPECT_EQ(ChangePatientInfo(m_handle.get(), &patient), expected) << body;
    }
}

TEST_F(CloudRestTest, ReportUploadSendsBaseNameFromMemoryOrStreamed) {
    LogIn();
    ReplyToAll(*s_cloud, Body(200, Json::nullValue));
    // The two sizes lie on either side of the limit between sending from memory and streaming, and
    // the request has to look the same for both.
    for (const std::size_t size : {std::size_t{8388607}, std::size_t{8388608}}) {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // The i / 977 term shifts the pattern, which would otherwise repeat every 256 bytes:
            // at i = 977 the byte is 244 instead of 243. The test itself compares only the size.
            content[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
        }
        WriteFile(m_report, content);
        s_cloud->ClearLog();
        ASSERT_EQ(UploadReport(m_handle.get(), kCaseId, Wide(m_report).c_str(), nullptr), 200);
        const auto requests = s_cloud->Requests();
        ASSERT_EQ(requests.size(), 1u);
        const Json::Value& parts = requests[0]["parts"];
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0]["name"].asString(), "file");
        EXPECT_EQ(parts[0]["filename"].asString(), "night report.pdf");
        EXPECT_EQ(parts[0]["size"].asUInt64(), static_cast<std::uint64_t>(size));
        // libcurl adds "Expect: 100-continue" to large HTTP/1.1 uploads by itself and then waits
        // for the server's go-ahead, so the upload has to suppress that header.
        EXPECT_FALSE(HasHeaderNamed(requests[0], "Expect"));
    }
    const std::wstring missing = Wide((m_dir / "missing.pdf").string());
    // A missing file and a folder are both refused with -6, the code that building the form gives
    // for them.
    EXPECT_EQ(UploadReport(m_handle.get(), kCaseId, missing.c_str(), nullptr), -6);
    EXPECT_EQ(UploadReport(m_handle.get(), kCaseId, Wide(m_dir.string()).c_str(), nullptr), -6);
}

// Tells two failures apart: a host that refuses the connection gives -2, a host name that cannot
// be resolved gives -5.
TEST_F(CloudRestTest, ServerThatIsNotThereGivesConnectionCodes) {
    _CloudUser user{};
    {
        // Kept alive for the whole block, so that the port is still the refusing one when Login
        // tries to connect.
        const QEL::Comm::Test::CRefusingPort refusing;
        ASSERT_NE(refusing.Port(), 0);
        ASSERT_EQ(SetCloudBaseAddress(m_handle.get(),
                                      (L"https://127.0.0.1:" + std::to_wstring(refusing.Port())).c_str()),
                  1);
        EXPECT_EQ(Login(m_handle.get(), L"u", L"p", &user), -2);
    }
    // The .invalid domain is reserved and does not resolve, so this fails in the name lookup,
    // before any connection is tried.
    ASSERT_EQ(SetCloudBaseAddress(m_handle.get(), L"https://no-such-host.invalid"), 1);
    EXPECT_EQ(Login(m_handle.get(), L"u", L"p", &user), -5);
}

} // namespace
} // namespace QEL::Cloud::Test
