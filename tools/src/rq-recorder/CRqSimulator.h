#pragma once
// The recorder's side of the RQ600 and RQ1000 frame protocols over a memory
// image: requests come in as bytes (OnReceive), replies go out as whole
// frames (TakeFrames), each request answered at once.
//
// RQ600: 0x0106 flag block (136 bytes), 0x0402 sector read (512 bytes),
// 0x0602 sector write, 0x0205 clock; RQ1000: 2 password (a 4-byte reply when
// it matches, else a 1-byte one), 6 memory read, 5 memory write, 8 clock,
// 11 serial number, 12 software version. Its encoders are written apart from
// the clients' code.
//
// Faults on request damage or stretch single replies; a stall stops all
// answers. Not thread-safe: one thread drives it.

#include "tools/src/rq-recorder/CRqMemoryImage.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace QEL::Tools::RqSim {

using Bytes = std::vector<std::uint8_t>;

struct RqFaults {
    int wrongCheckAt = -1; // reply number (0-based) sent with a wrong check byte
    int wrongEndAt = -1;   // RQ600: reply number sent with a wrong end byte
    int garbageBefore = 0; // bytes (never 0xA5) sent before every reply
    bool longPatient =
        false;              // RQ600: patient reply of 700 bytes; RQ1000: every patient read answered with 255
    bool longIndex = false; // RQ600: index sector replies of 600 bytes
    bool longText = false;  // RQ1000: serial number and version of 200 characters
    int shortSector = -1;   // RQ600: this sector is answered with its first 300 bytes
    int stallAfter = -1;    // requests answered before the recorder goes silent
};

struct RqConfig {
    RqModel model = RqModel::RQ600;
    RqImage image;
    std::string password = "RQ1000PASS"; // RQ1000 access password
    std::string serialNumber = "RQC-104277";
    std::string version = "V1.07";
    RqFaults faults;
};

// One request as the simulator decoded it.
struct RqRequest {
    std::uint16_t command = 0;
    Bytes content;
};

class CRqSimulator {
public:
    // Called for every request frame received (for the tool's printout).
    using FrameLog = std::function<void(const RqRequest&, const Bytes& frame)>;

    explicit CRqSimulator(RqConfig config);

    void OnReceive(const std::uint8_t* data, int length);
    void TakeFrames(std::deque<Bytes>& out);
    void SetFrameLog(FrameLog log) { m_log = std::move(log); }

    const RqImage& GetImage() const { return m_config.image; }
    const std::vector<RqRequest>& GetRequests() const { return m_requests; }
    // Clock frames received, as their six content bytes.
    const std::vector<Bytes>& GetClockSettings() const { return m_clock; }
    bool IsStalled() const {
        return m_config.faults.stallAfter >= 0 && m_answered >= m_config.faults.stallAfter;
    }

    // Independent encoders (also for tests).
    static Bytes Rq600Frame(std::uint16_t command, const Bytes& content);
    static Bytes Rq1000Frame(std::uint8_t command, const Bytes& content);

private:
    void Extract600();
    void Extract1000();
    void Handle600(const RqRequest& request);
    void Handle1000(const RqRequest& request);
    void Reply600(std::uint16_t command, const Bytes& content);
    void Reply1000(std::uint8_t command, const Bytes& content);
    void Queue(Bytes frame, int checkAt, int endAt);

    RqConfig m_config;
    Bytes m_input;
    std::deque<Bytes> m_out;
    std::vector<RqRequest> m_requests;
    std::vector<Bytes> m_clock;
    FrameLog m_log;
    int m_answered = 0;
    std::uint32_t m_garbageSeed = 1;
};

// Hexadecimal bytes separated by blanks.
std::string Hex(const Bytes& bytes);

} // namespace QEL::Tools::RqSim
