#pragma once
// One libcurl easy handle and the rules every cloud request follows: https
// only, peer and host verified (system CA store or a configured CA file), no
// redirects, connect and stall time-outs, headers written without a space
// after the colon. Results are mapped to the library's codes.

#include <curl/curl.h>

#include <cstdio>
#include <string>

namespace QEL::Cloud {

struct CHttpRequest {
    bool post = false;
    std::string url;
    bool contentType = false;                   // "Content-Type:application/json"
    const std::string* authorization = nullptr; // token, or none
    const std::string* body = nullptr;          // JSON body of a POST
    curl_mime* form = nullptr;                  // multipart body of a POST
    std::FILE* sink = nullptr;                  // reply body into a file instead of memory
};

class CHttpSession {
public:
    CHttpSession();
    ~CHttpSession();
    CHttpSession(const CHttpSession&) = delete;
    CHttpSession& operator=(const CHttpSession&) = delete;

    bool IsOpen() const { return m_easy != nullptr; }
    // Ends the easy handle for good.
    void Close();
    curl_mime* NewForm() { return m_easy ? curl_mime_init(m_easy) : nullptr; }

    void SetCaFile(const std::string& caFile) { m_caFile = caFile; }

    // 0 when the request went through (the HTTP status in `status`, the body
    // in `reply` unless a sink took it); otherwise the mapped failure code.
    int Perform(const CHttpRequest& request, long& status, std::string& reply);

    // The library's code of a libcurl result.
    static int MapResult(CURLcode code);

private:
    CURL* m_easy = nullptr;
    std::string m_caFile;
};

} // namespace QEL::Cloud
