#pragma once
// The PC side of the RQ1000 recorder protocol (protocol number 4).
//
// A transport joins it to its own client class in a bridge that implements
// GetCommType, Connect, IsConnected, Send and Close. OnConnected sends the
// access password; the chain then runs clock and memory head -> serial number
// -> software version -> patient block. DownloadData reads the recorded data
// block by block until a block holds only 0xFF and 0x7F bytes. Each accepted
// frame is taken as the reply the current state waits for.
//
// The access password is a setting (section [rq1000], key password of the
// suite's connection settings file defaults/ConnSetting.ini beside the
// program, or SetPassword); without a valid one (10 ASCII characters) the
// client does not connect: it logs why and closes the link.
//
// Every copy from a reply is bounded by its destination: patient bytes beyond
// the 644-byte block and serial or version texts of 128 characters or more
// are cut (and logged).

#include "comm/devproto/devproto_export.h"
#include "comm/devproto/rq/CIRQ1000Client.h"
#include "comm/devproto/rq/CRQ1000Message.h"
#include "comm/devproto/rq/CRQ1000Notifier.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace QEL::Comm::RQ1000 {

class CRQ1000Parser;

class DEVPROTO_EXPORT CRQ1000Client : public CIRQ1000Client {
public:
    static constexpr unsigned char kCmdPassword = 2;
    static constexpr unsigned char kCmdWrite = 5;
    static constexpr unsigned char kCmdRead = 6;
    static constexpr unsigned char kCmdSetTime = 8;
    static constexpr unsigned char kCmdSN = 11;
    static constexpr unsigned char kCmdVersion = 12;
    static constexpr int kPasswordLength = 10;
    static constexpr int kHeadLength = 32;
    static constexpr int kPatientReadLength = 448;
    static constexpr int kPatientWriteLength = 374;
    static constexpr int kPatientWritePiece = 64;
    static constexpr std::uint32_t kDefaultPatientAddress = 64;
    static constexpr int kTextLength = 128; // terminator included
    static constexpr int kPasswordReplyLength = 8;
    static constexpr int kHeadReplyLength = kHeadLength + CRQ1000Message::kOverhead;

    enum State {
        kStateNew = 0,
        kStatePassword = 1,
        kStateSN = 3,
        kStateVersion = 4,
        kStateHead = 5,
        kStatePatient = 6,
        kStatePatientWritten = 7,
        kStateData = 8
    };

    // Takes the password from the default settings file.
    CRQ1000Client();
    CRQ1000Client(const CRQ1000Client&) = delete;
    CRQ1000Client& operator=(const CRQ1000Client&) = delete;
    ~CRQ1000Client() override;

    // The settings file beside the program and the password it holds ("" when
    // there is none or the file is missing).
    static std::filesystem::path DefaultSettingsFile();
    static std::string ReadPasswordSetting(const std::filesystem::path& file);
    // A valid password is 10 printable ASCII characters; anything else leaves none set.
    void SetPassword(const std::string& password);
    bool HasPassword() const { return !m_password.empty(); }

    // CICommClient (protocol face)
    void OnConnected() override;
    void OnReceive(QEL::Util::CByteBuf& block) override;
    void OnClosed() override;

    // CIRQ1000Client
    const wchar_t* GetSN() override { return m_sn.data(); }
    const wchar_t* GetVersion() override { return m_version.data(); }
    const QEL::RQ1000::Device::PatientInfo* GetPatientInfo() override { return m_patient.get(); }
    void RegisterPatientInfo(const QEL::RQ1000::Device::PatientInfo* block) override;
    void DownloadData() override;
    const unsigned char* GetData(int& length) override;

    // Writes the next piece of the patient block (at most 64 bytes).
    virtual void RegisterPatientInfo();
    virtual void SyncTime();
    // The clock frame for a given local time (SyncTime sends the PC's).
    virtual void SetTime(int year, int month, int day, int hour, int minute, int second);
    // Nothing is sent without a valid password.
    virtual void RequestPass();
    virtual void RequestSN();
    virtual void RequestVersion();
    virtual void RequestHead();
    virtual void RequestPatientInfo();
    virtual void RequestData();
    // Writes the check byte at N + 3 and sends the N + 4 bytes.
    virtual void SendMessage(CRQ1000Message* message);

    CRQ1000Notifier& GetNotifier() { return m_notifier; }
    int GetState() const { return m_state; }
    // The memory head as the recorder sent it, and its fields in host order.
    const unsigned char* GetHead() const { return m_head.data(); }
    int GetBlockSize() const { return m_blockSize; }
    std::uint32_t GetPatientAddress() const { return m_patientAddress; }
    std::uint32_t GetDataAddress() const { return m_dataAddress; }

protected:
    // One accepted frame (start and check byte verified).
    void OnGetReply(CRQ1000Message& frame);

private:
    friend class CRQ1000Parser;

    CIRQ1000Client* Face() { return this; }
    void SendFrame(unsigned char command, const unsigned char* content, int length);
    void ReadMemory(std::uint32_t address, unsigned char count);
    void Resynchronise();
    void PickupMessage();
    void HeadReply(const unsigned char* content, int n, int total);
    void PatientReply(const unsigned char* content, int n);
    void DataReply(const unsigned char* content, int n);
    static void StoreText(std::array<wchar_t, kTextLength>& text, const unsigned char* bytes, int n,
                          const char* what);

    CRQ1000Notifier m_notifier;
    std::string m_password;
    std::array<unsigned char, CRQ1000Message::kMaxFrameLength> m_assembly{};
    int m_held = 0;
    std::array<unsigned char, kHeadLength> m_head{};
    int m_blockSize = 0;
    std::uint32_t m_patientAddress = kDefaultPatientAddress;
    std::uint32_t m_dataAddress = 0;
    std::unique_ptr<QEL::RQ1000::Device::PatientInfo> m_patient;
    std::unique_ptr<QEL::RQ1000::Device::PatientInfo> m_patientToWrite;
    int m_patientRead = 0;
    bool m_patientDone = false;
    int m_writeOffset = 0;
    QEL::Util::CByteBuf m_data;
    std::uint32_t m_dataOffset = 0;
    bool m_dataDone = false;
    std::array<wchar_t, kTextLength> m_sn{};
    std::array<wchar_t, kTextLength> m_version{};
    int m_state = kStateNew;
};

// Hands a frame to its client's reply handling.
class DEVPROTO_EXPORT CRQ1000Parser {
public:
    explicit CRQ1000Parser(CRQ1000Client& client) : m_client(client) {}
    CRQ1000Message* Parse(CRQ1000Message* frame) {
        if (frame != nullptr)
            m_client.OnGetReply(*frame);
        return nullptr;
    }

private:
    CRQ1000Client& m_client;
};

} // namespace QEL::Comm::RQ1000
