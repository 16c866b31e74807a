// What must never go wrong on the wire: an unverified server gets nothing,
// the report address cannot send the token or the fetch elsewhere, redirects
// are not followed, and a failed download leaves no file.

#include "cloudlink/tests/CloudLinkTestSupport.h"

#include <filesystem>
#include <unistd.h>

namespace QEL::Cloud::Test {
namespace {

// 4294967301, the number in the scripted case path. An id cut to 32 bits would ask for case 5 and
// miss the script.
constexpr std::uint64_t kCaseId = (std::uint64_t{1} << 32) + 5;

class CloudTlsTest : public CCloudTest {
protected:
    void SetUp() override {
        // The base set-up comes first: it creates the handle and resets both servers.
        CCloudTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Within one process the tests run in turn, and TearDown removes the folder after
        // each.
        m_dir = std::filesystem::temp_directory_path() / ("cloudlink-tls-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        m_target = (m_dir / "report.pdf").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The first GET answers with `url`; the report itself lives at
    // /files/r.pdf on both servers.
    void ScriptReport(const std::string& url) {
        Json::Value script;
        script["GET /pub/J8/case/4294967301"] = CCloudTestServer::Reply(Body(200, Json::Value(url)));
        // The two servers answer the same path with different text, so the saved file shows which
        // one it came from. Call LogIn before this method, because LogIn ends by giving s_cloud an
        // empty script.
        script["GET /files/r.pdf"] = CCloudTestServer::Reply("cloud report bytes");
        s_cloud->Script(script);
        Json::Value other;
        other["GET /files/r.pdf"] = CCloudTestServer::Reply("stored report bytes");
        s_other->Script(other);
    }
    int Download() { return DownloadReport(m_handle.get(), kCaseId, Wide(m_target).c_str(), nullptr); }

    std::filesystem::path m_dir;
    std::string m_target;
};

TEST_F(CloudTlsTest, UnverifiedServerGetsNoRequest) {
    const CTestCertificates& tls = CTestCertificates::Get();
    // This certificate is checked against the right CA in the last row, so the name alone is what
    // must make the handshake fail.
    CCloudTestServer wrongName(tls.wrongNameCert, tls.wrongNameKey);
    ASSERT_TRUE(wrongName.Running());
    struct CRow {
        std::string what;
        std::string caFile; // "" for the system store
        const CCloudTestServer* server;
    };
    const std::vector<CRow> rows = {
        {"system store does not know the test CA", "", s_cloud},
        {"another CA", tls.rogueCaFile, s_cloud},
        {"certificate for another name", tls.caFile, &wrongName},
    };
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row needs a handle of its own, as m_handle already trusts the test CA.
        CHandle handle(CreateCloudHandle());
        ASSERT_EQ(SetCloudBaseAddress(handle.get(), Wide(row.server->Url()).c_str()), 1);
        ASSERT_EQ(SetCloudCaFile(handle.get(), Wide(row.caFile).c_str()), 1);
        _CloudUser user{};
        // The user name and password would be in the request, so the empty log matters as much as
        // the -2. The user starts zeroed, and a doctorId of 0 shows that nothing was filled in.
        EXPECT_EQ(Login(handle.get(), L"dr.hale", L"s3cret", &user), -2);
        EXPECT_EQ(user.doctorId, 0u);
        EXPECT_TRUE(row.server->Requests().empty());
    }
}

TEST_F(CloudTlsTest, OnlyHttpsBaseAddresses) {
    // 0 means refused. The rows cover other schemes, a missing scheme, an empty text, credentials
    // inside the address and a query string; the last check shows that a port and a path with a
    // closing slash are accepted.
    for (const wchar_t* url : {L"http://127.0.0.1:8080", L"ftp://127.0.0.1", L"127.0.0.1", L"",
                               L"https://u:p@host", L"https://host/?q=1"}) {
        EXPECT_EQ(SetCloudBaseAddress(m_handle.get(), url), 0) << Wide("x").size();
    }
    EXPECT_EQ(SetCloudBaseAddress(nullptr, L"https://host"), 0);
    EXPECT_EQ(SetCloudBaseAddress(m_handle.get(), L"https://cloud.example:8443/v1/"), 1);
}

TEST_F(CloudTlsTest, RedirectIsNotFollowed) {
    Json::Value script;
    Json::Value reply = CCloudTestServer::Reply("moved", 302);
    // The target is a working server with a scripted login success. A client that followed the
    // redirect would therefore return 200 and leave a request in the log of s_other, and both
    // checks below would fail.
    reply["headers"]["Location"] = s_other->Url("localhost") + "/pub/J8/login";
    script["POST /pub/J8/login"] = reply;
    s_cloud->Script(script);
    Json::Value other;
    other["POST /pub/J8/login"] = CCloudTestServer::Reply(Body(200, LoginData()));
    s_other->Script(other);
    _CloudUser user{};
    EXPECT_EQ(Login(m_handle.get(), L"dr.hale", L"s3cret", &user), -4);
    EXPECT_TRUE(s_other->Requests().empty());
}

TEST_F(CloudTlsTest, ReportComesOnlyFromCloudOrStorageHost) {
    LogIn();
    // The mixed case is deliberate input: the report address below says "localhost" and must still
    // match.
    ASSERT_EQ(SetCloudStorageHost(m_handle.get(), L"LocalHost"), 1);

    // On the cloud host: fetched with the token.
    ScriptReport(s_cloud->Url() + "/files/r.pdf");
    ASSERT_EQ(Download(), 200);
    EXPECT_EQ(ReadFile(m_target), "cloud report bytes");
    auto requests = s_cloud->Requests();
    // One request asks the cloud for the report's address and the second fetches the report, so
    // index 1 is the one that must carry the token.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["path"].asString(), "/files/r.pdf");
    EXPECT_TRUE(HasHeader(requests[1], "Authorization:" + kToken));
    EXPECT_TRUE(HasHeader(requests[1], "platform:vantrelix"));

    // On the storage host: fetched without the token.
    std::filesystem::remove(m_target);
    s_cloud->ClearLog();
    ScriptReport(s_other->Url("localhost") + "/files/r.pdf");
    ASSERT_EQ(Download(), 200);
    EXPECT_EQ(ReadFile(m_target), "stored report bytes");
    requests = s_other->Requests();
    // The address lookup went to s_cloud, so this server sees the fetch alone.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(HasHeaderNamed(requests[0], "Authorization"));

    // Anywhere else, or not over https: refused, nothing fetched, no file.
    ASSERT_EQ(SetCloudStorageHost(m_handle.get(), L""), 1);
    // The first address was accepted while the storage host was set and is now refused. The third
    // has the same host as the base address but the other server's port, so a matching host is not
    // enough. The fourth adds a user name to an otherwise accepted address.
    for (const std::string& url :
         {s_other->Url("localhost") + "/files/r.pdf",
          "http://127.0.0.1:" + std::to_string(s_cloud->Port()) + "/files/r.pdf",
          s_other->Url() + "/files/r.pdf",
          "https://user@127.0.0.1:" + std::to_string(s_cloud->Port()) + "/files/r.pdf",
          std::string("not a url"), std::string()}) {
        SCOPED_TRACE(url);
        // Removing the file and clearing the logs makes the checks below speak for this row alone;
        // remove does not fail when the file is absent.
        std::filesystem::remove(m_target);
        s_cloud->ClearLog();
        s_other->ClearLog();
        ScriptReport(url);
        EXPECT_EQ(Download(), -4);
        // The one request is the lookup that returned the address.
        EXPECT_EQ(s_cloud->Requests().size(), 1u);
        EXPECT_TRUE(s_other->Requests().empty());
        EXPECT_FALSE(std::filesystem::exists(m_target));
    }
    // "data" that is no text.
    Json::Value script;
    script["GET /pub/J8/case/4294967301"] = CCloudTestServer::Reply(Body(200, Json::Value(5)));
    s_cloud->Script(script);
    EXPECT_EQ(Download(), -4);
}

TEST_F(CloudTlsTest, FailedSecondGetLeavesNoFile) {
    LogIn();
    ScriptReport(s_cloud->Url() + "/files/missing.pdf");
    // No script has this path, and the status of the second GET comes back as the result.
    EXPECT_EQ(Download(), 404);
    EXPECT_FALSE(std::filesystem::exists(m_target));
    // The whole folder is checked, so a leftover under a temporary name would fail too.
    EXPECT_TRUE(std::filesystem::is_empty(m_dir));

    // An older file at the target stays as it was.
    WriteFile(m_target, "older report");
    // The failed fetch must neither truncate nor delete what was there, which rules out opening
    // the target for writing before the fetch has succeeded.
    EXPECT_EQ(Download(), 404);
    EXPECT_EQ(ReadFile(m_target), "older report");

    // A folder that cannot hold the file.
    const std::wstring nowhere = Wide((m_dir / "no" / "such" / "dir.pdf").string());
    ScriptReport(s_cloud->Url() + "/files/r.pdf");
    // The report is scripted again here, so -6 comes from the missing folder and not from the
    // fetch.
    EXPECT_EQ(DownloadReport(m_handle.get(), kCaseId, nowhere.c_str(), nullptr), -6);
}

} // namespace
} // namespace QEL::Cloud::Test
