#pragma once
// The file server's side of the file-service dialogue over one connection,
// apart from any transport: bytes from the client in, bytes to send back out.
// It serves a folder (one file per case, named <case id>.dat), answers the
// server check and the session key, takes uploads and serves downloads from
// where the client stands, and can be told to misbehave (FaultConfig).
// CFileServiceServer plays it over TCP on a loopback port.

#include "tools/src/ventilator/CSimVtltCodec.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace QEL::Comm::Vtlt {
class CIVtltChallenge;
}

namespace QEL::Tools::FileServiceSim {

// The file server speaks the ventilator's frame: the simulators share one codec.
using CSimServiceCodec = QEL::Tools::VentilatorSim::CSimVtltCodec;
using QEL::Tools::VentilatorSim::Bytes;
using QEL::Tools::VentilatorSim::SimMessage;

struct FaultConfig {
    bool failVerifyServer = false; // wrong answer numbers
    bool refuseKey = false;        // ConfirmKey answered with status 0
    bool refuseVerifyFile = false; // VerifyFile answered with param1 0
    int refuseStatus = 0;          // the first upload chunk or download request answered with it
    bool wrongOffset = false;      // download data always for offset 0
    bool wrongSize = false;        // upload answers of 3 bytes, download descriptions of 43
    bool shortLast = false;        // the last download chunk one byte short
    bool wrongDigest = false;      // another SHA-1 announced
    int stallAfter = -1;           // file requests answered before going silent (-1: never)
    int dropAfter = -1;            // file requests answered before closing (-1: never)
};

struct SimConfig {
    std::string folder;
    std::string privateKeyPem;
    // The transformation the client expects of the check's numbers; null:
    // the suite's own.
    std::shared_ptr<const QEL::Comm::Vtlt::CIVtltChallenge> challenge;
    FaultConfig faults;
};

struct SeenRequest {
    std::uint16_t command = 0;
    int codec = 0;
    std::uint16_t param1 = 0;
    std::uint16_t param2 = 0;
    std::uint32_t offset = 0;     // uploads and downloads
    std::uint32_t dataLength = 0; // upload chunk bytes
    std::uint32_t wanted = 0;     // download chunk size asked for
};

class CFileServiceSimulator {
public:
    explicit CFileServiceSimulator(SimConfig config);
    ~CFileServiceSimulator();

    // Bytes from the client; the frames to send back are appended to `out`.
    void Receive(const std::uint8_t* data, std::size_t length, Bytes& out);
    bool WantsClose() const { return m_close; }
    bool IsStalled() const { return m_stalled; }

    const std::vector<SeenRequest>& GetRequests() const { return m_requests; }
    // Requests for files (600-605), whatever their codec.
    int GetFileRequestCount() const;
    int GetBadFrames() const { return m_codec.GetBadFrames(); }
    static std::string PathFor(const std::string& folder, std::uint64_t caseId);
    static std::string Sha1Hex(const std::string& path);

    // A line per request for the tool's output (nothing secret).
    std::function<void(const std::string&)> log;

private:
    void Handle(const SimMessage& message, Bytes& out);
    void Reply(const SimMessage& request, int codec, std::uint16_t param1, std::uint16_t param2,
               const Bytes& content, Bytes& out);
    void OnVerifyFile(const SimMessage& message, Bytes& out);
    void OnUpload(const SimMessage& message, Bytes& out);
    void OnDownload(const SimMessage& message, Bytes& out);
    void Log(const std::string& line);

    SimConfig m_config;
    CSimServiceCodec m_codec;
    std::vector<SeenRequest> m_requests;
    std::uint64_t m_caseId = 0;
    bool m_described = false;
    bool m_close = false;
    bool m_stalled = false;
    bool m_refused = false;
    int m_answered = 0;
};

// Listens on 127.0.0.1 (port 0: a free one) and plays one simulator per
// connection, one connection at a time, on its own thread.
class CFileServiceServer {
public:
    explicit CFileServiceServer(SimConfig config, std::uint16_t port = 0);
    ~CFileServiceServer();
    CFileServiceServer(const CFileServiceServer&) = delete;
    CFileServiceServer& operator=(const CFileServiceServer&) = delete;

    bool IsListening() const { return m_listener >= 0; }
    std::uint16_t GetPort() const { return m_port; }
    int GetConnectionCount() const;
    // Every connection's requests, in order.
    std::vector<SeenRequest> GetRequests() const;
    int GetFileRequestCount() const;
    // Serves until Stop (from another thread) or `maxConnections` served.
    void Serve(int maxConnections = -1);
    void Stop();
    std::function<void(const std::string&)> log;

private:
    void Play(int socket);

    SimConfig m_config;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::uint16_t m_port = 0;
    mutable std::mutex m_mutex;
    int m_connections = 0;
    std::vector<SeenRequest> m_requests;
};

} // namespace QEL::Tools::FileServiceSim
