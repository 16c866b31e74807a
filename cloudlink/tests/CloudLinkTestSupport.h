/*
 * Gives a test a cloud handle wired to a local TLS server, with helpers that script the server's
 * replies and inspect the requests it received. The suite hooks start two servers with the same
 * certificate; each test's set-up then clears their scripts and logs, creates a handle, points it
 * at s_cloud and makes it trust the test CA. A test scripts replies, makes a CloudLink call, and
 * checks the return code and the logged requests. The set-up does not point the handle at s_other,
 * so a request logged there shows that a call went beyond the main server.
 */
#pragma once
// What the cloud tests share: servers per test suite, a handle aimed at the
// main server and trusting the test CA, and a login with large ids.

#include "cloudlink/CloudLink.h"
#include "cloudlink/tests/CCloudTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace QEL::Cloud::Test {

// 9007199254740993 is the first positive integer a double cannot hold. An id that passes through a
// double comes back as 9007199254740992, and the comparison fails.
inline constexpr std::uint64_t kDoctorId = (std::uint64_t{1} << 53) + 1;
// 4294967301 does not fit in 32 bits: cut to that width it becomes 5.
inline constexpr std::uint64_t kHospitalId = (std::uint64_t{1} << 32) + 5;
inline const std::string kToken = "tok-3f9a.b7";

inline std::wstring Wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

inline Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    return value;
}

// The whole line must match, spacing and value included: "platform:x" does not match "platform:
// x".
inline bool HasHeader(const Json::Value& request, const std::string& line) {
    for (const Json::Value& header : request["headers"]) {
        if (header.asString() == line) {
            return true;
        }
    }
    return false;
}

// Any header line of that name, whatever its value.
inline bool HasHeaderNamed(const Json::Value& request, const std::string& name) {
    for (const Json::Value& header : request["headers"]) {
        const std::string line = header.asString();
        // The length check comes first because it keeps both the index and the three-iterator
        // std::equal inside the line. The colon check stops a longer name that merely begins with
        // this one from matching.
        if (line.size() > name.size() && line[name.size()] == ':' &&
            std::equal(name.begin(), name.end(), line.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
            return true;
        }
    }
    return false;
}

struct CHandleDeleter {
    void operator()(void* handle) const { ReleaseCloudHandle(handle); }
};
using CHandle = std::unique_ptr<void, CHandleDeleter>;

class CCloudTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const CTestCertificates& tls = CTestCertificates::Get();
        s_cloud = new CCloudTestServer(tls.serverCert, tls.serverKey);
        s_other = new CCloudTestServer(tls.serverCert, tls.serverKey);
    }
    static void TearDownTestSuite() {
        delete s_cloud;
        delete s_other;
        s_cloud = s_other = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use both
        // servers and the handle without checking them again.
        ASSERT_TRUE(s_cloud->Running() && s_other->Running());
        s_cloud->Script(Json::objectValue);
        s_other->Script(Json::objectValue);
        s_cloud->ClearLog();
        s_other->ClearLog();
        m_handle.reset(CreateCloudHandle());
        ASSERT_NE(m_handle.get(), nullptr);
        ASSERT_EQ(SetCloudBaseAddress(m_handle.get(), Wide(s_cloud->Url()).c_str()), 1);
        ASSERT_EQ(SetCloudCaFile(m_handle.get(), Wide(CTestCertificates::Get().caFile).c_str()), 1);
    }

    static std::string Body(int code, const Json::Value& data) {
        Json::Value reply;
        // The code travels as text, "200" and not 200, while data may be any JSON value.
        reply["code"] = std::to_string(code);
        reply["data"] = data;
        return Json::writeString(Json::StreamWriterBuilder(), reply);
    }
    static Json::Value LoginData(std::uint32_t type = 2) {
        Json::Value data;
        // The cast picks the 64-bit integer form of Json::Value, so the id is written digit for
        // digit.
        data["doctorId"] = static_cast<Json::UInt64>(kDoctorId);
        data["hospitalId"] = static_cast<Json::UInt64>(kHospitalId);
        data["type"] = type;
        data["userName"] = "dr.hale";
        data["nickName"] = "Hale";
        data["hospitalName"] = "North Clinic";
        data["mobile"] = "5550100";
        data["authorization"] = kToken;
        return data;
    }
    // Logs the handle in; the login's request is dropped from the log.
    void LogIn(std::uint32_t type = 2) {
        Json::Value script;
        script["POST /pub/J8/login"] = CCloudTestServer::Reply(Body(200, LoginData(type)));
        s_cloud->Script(script);
        _CloudUser user{};
        ASSERT_EQ(Login(m_handle.get(), L"dr.hale", L"s3cret", &user), 200);
        // Both steps run after the login so that a test's request counts start at zero. Scripts
        // set before this call must be set again.
        s_cloud->Script(Json::objectValue);
        s_cloud->ClearLog();
    }
    // Every request gets this reply.
    static void ReplyToAll(CCloudTestServer& server, const std::string& body, int status = 200) {
        // Replies are looked up by method and path, so the ids in these keys must equal kDoctorId
        // and 4294967301, the value of kHospitalId. A call to a new path needs its own key here.
        Json::Value script;
        for (const char* key :
             {"POST /pub/J8/login",
              "POST /api/doctor/"
              "9007199254740993/pwd",
              "GET /pub/J8/expert/hospital/list", "GET /api/J8/expert/list", "GET /api/J8/community/list",
              "POST /api/patient/add", "POST /api/patient/77/update",
              "GET /api/J8/case/"
              "4294967301/cancel",
              "GET /api/J8/case/"
              "4294967301/delete",
              "POST /api/J8/expert/9007199254740993/4294967301", "GET /pub/J8/case/4294967301"}) {
            script[key] = CCloudTestServer::Reply(body, status);
        }
        server.Script(script);
    }

    static inline CCloudTestServer* s_cloud = nullptr;
    static inline CCloudTestServer* s_other = nullptr;
    CHandle m_handle;
};

} // namespace QEL::Cloud::Test
