/*
 * Runs one HTTPS request at a time on a reused libcurl easy handle. Perform resets the handle,
 * sets headers, options and body afresh, and blocks until the transfer ends, while OnData passes
 * the reply to a string or a file. A libcurl failure is turned into a return code by MapResult; an
 * HTTP error status is no failure here and reaches the caller through the status. After Close, or
 * when the handle could not be made, Perform returns -3.
 */
#include "cloudlink/internal/CHttpSession.h"

#include <memory>

namespace QEL::Cloud {

namespace {

// JSON replies larger than this are no reply of this service.
constexpr std::size_t kMaxReplyBytes = 64u * 1024u * 1024u;

struct CReplySink {
    std::string* text = nullptr;
    std::FILE* file = nullptr;
};

std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<CReplySink*>(user);
    const std::size_t bytes = size * count;
    if (sink->file != nullptr) {
        return std::fwrite(data, 1, bytes, sink->file);
    }
    // Returning fewer bytes than were offered makes libcurl abort the transfer with a write error.
    // A reply of exactly 67108864 bytes still passes, and one byte more ends it. The limit covers
    // replies kept in memory, not those written to a file.
    if (sink->text->size() + bytes > kMaxReplyBytes) {
        return 0;
    }
    sink->text->append(data, bytes);
    return bytes;
}

int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return 0; // never stops a transfer
}

struct CSlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

CHttpSession::CHttpSession() : m_easy(curl_easy_init()) {}

CHttpSession::~CHttpSession() {
    Close();
}

void CHttpSession::Close() {
    if (m_easy != nullptr) {
        curl_easy_cleanup(m_easy);
        m_easy = nullptr;
    }
}

int CHttpSession::MapResult(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return 0;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            return -5;
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return -2;
        default:
            // Other libcurl codes pass through as positive numbers, a time-out as 28 for example,
            // so they cannot be mistaken for the negative codes above.
            return static_cast<int>(code);
    }
}

int CHttpSession::Perform(const CHttpRequest& request, long& status, std::string& reply) {
    // Cleared before the first return, so a failed call never leaves the status or text of an
    // earlier reply.
    status = 0;
    reply.clear();
    if (m_easy == nullptr) {
        return -3;
    }
    CURL* easy = m_easy;
    // Drops the options of the previous request but keeps open connections for reuse. Every option
    // a request relies on must therefore be set again below.
    curl_easy_reset(easy);

    std::unique_ptr<curl_slist, CSlistFree> headers;
    const auto addHeader = [&headers](const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown != nullptr) {
            // Appending to a list that is not empty returns the same head, so ownership is let go
            // first; a plain reset would free the list just extended. A null result leaves the old
            // list owned as it was.
            headers.release();
            headers.reset(grown);
        }
    };
    if (request.contentType) {
        addHeader("Content-Type:application/json");
    }
    addHeader("platform:vantrelix");
    if (request.authorization != nullptr) {
        addHeader("Authorization:" + *request.authorization);
    }
    // libcurl would add "Expect: 100-continue" to large posts; the service
    // gets the body straight away.
    addHeader("Expect:");

    CReplySink sink{&reply, request.sink};
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // A redirect is therefore handed back as an ordinary result, with its 3xx status.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, m_caFile.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 20L);
    // A request that moves nothing for a minute is given up.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    if (request.form != nullptr) {
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, request.form);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    } else if (request.post) {
        const std::string* body = request.body;
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // libcurl does not copy this body, so the caller's string must stay alive and unchanged
        // until the perform call returns. The explicit size lets a body with zero bytes go out
        // whole, and a missing body becomes a post of length 0.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body ? body->data() : "");
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode result = curl_easy_perform(easy);
    // Nothing of the request (token, password in the body) stays referenced.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, nullptr);
    if (result != CURLE_OK) {
        // Drops a reply that broke off part way; bytes already written to a file sink stay there.
        reply.clear();
        return MapResult(result);
    }
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return 0;
}

} // namespace QEL::Cloud
