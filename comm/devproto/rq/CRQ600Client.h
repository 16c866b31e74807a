#pragma once
// The PC side of the RQ600 recorder protocol (protocol number 3).
//
// A transport joins it to its own client class in a bridge that implements
// GetCommType, Connect, IsConnected, Send and Close. OnConnected starts the
// chain flag block -> patient block -> record index; DownloadDetailed reads
// one record's sectors. Replies carry no meaning in their command: each
// accepted frame is taken as the reply the current state waits for.
//
// Every copy from a reply is bounded by its destination: a patient reply
// above 644 bytes, an index sector or a data sector above 512 bytes is cut
// (and logged). A download never asks for a sector past the 16-bit sector
// numbers, and once a record's last sector or the last index sector is in,
// further replies leave the data alone.
//
// Threads: OnReceive and the requests it chains run on the transport's
// receiving thread; the owner's requests and getters on the owner's thread.

#include "comm/devproto/devproto_export.h"
#include "comm/devproto/rq/CIRQ600Client.h"
#include "comm/devproto/rq/CRQ600Message.h"
#include "comm/devproto/rq/CRQ600Notifier.h"

#include <array>
#include <cstdint>
#include <memory>

namespace QEL::Comm::RQ600 {

class CRQ600Parser;

class DEVPROTO_EXPORT CRQ600Client : public CIRQ600Client {
public:
    static constexpr int kSectorSize = 512;
    static constexpr std::uint16_t kCmdReadFlag = 0x0106;
    static constexpr std::uint16_t kCmdSetTime = 0x0205;
    static constexpr std::uint16_t kCmdReadSector = 0x0402;
    static constexpr std::uint16_t kCmdWriteSector = 0x0602;
    static constexpr std::uint16_t kFlagReadArgument = 508;
    static constexpr int kPatientSector = 528;
    static constexpr int kFirstIndexSector = 576;
    static constexpr int kLastIndexSector = 591;
    static constexpr int kIndexEntries = 256;
    static constexpr int kFlagFrameLength = QEL::RQ600::Device::_SysFlag::kSize + CRQ600Message::kOverhead;

    enum State {
        kStateNew = 0,
        kStateFlag = 2,
        kStatePatient = 3,
        kStatePatientWritten = 4,
        kStateIndex = 5,
        kStateDetailed = 6
    };

    CRQ600Client();
    CRQ600Client(const CRQ600Client&) = delete;
    CRQ600Client& operator=(const CRQ600Client&) = delete;
    ~CRQ600Client() override;

    // CICommClient (protocol face)
    void OnConnected() override;
    void OnReceive(QEL::Util::CByteBuf& block) override;
    void OnClosed() override;

    // CIRQ600Client
    const QEL::RQ1000::Device::PatientInfo* GetPatientInfo() override { return m_patient.get(); }
    void RegisterPatientInfo(const QEL::RQ1000::Device::PatientInfo* block) override;
    const QEL::RQ600::Device::_SysFlag* GetFlag() override { return m_flag.get(); }
    const QEL::RQ600::Device::_UserRecordIndex* GetIndex(int& count) override;
    const unsigned char* GetDetailed(int& length) override;
    void DownloadDetailed(int serial) override;
    int GetDataSizePerSecond(const QEL::RQ600::Device::_UserRecordIndex& entry) override;

    void SetFlag(const QEL::RQ600::Device::_SysFlag* block);
    void SetPatientInfo(const QEL::RQ1000::Device::PatientInfo* block);

    virtual void SyncTime();
    // The clock frame for a given local time (SyncTime sends the PC's).
    virtual void SetTime(int year, int month, int day, int hour, int minute, int second);
    virtual void RequestPatientInfo();
    virtual void RequestFlag();
    virtual void RequestIndex();
    virtual void RequestNextIndexSector();
    virtual void RequestDetailed();
    virtual void RequestNextDetailedSector();
    // Writes the check byte at N + 5 and sends the N + 7 bytes.
    virtual void SendMessage(CRQ600Message* message);

    CRQ600Notifier& GetNotifier() { return m_notifier; }
    int GetState() const { return m_state; }
    int GetCurrentSector() const { return static_cast<int>(m_currentSector); }

protected:
    // One accepted frame (start, length, check and end byte verified).
    void OnGetReply(CRQ600Message& frame);

private:
    friend class CRQ600Parser;

    CIRQ600Client* Face() { return this; }
    void SendFrame(std::uint16_t command, const unsigned char* content, int length);
    void ReadSector(std::uint32_t sector);
    void Resynchronise();
    void PickupMessage();
    void FlagReply(const unsigned char* content, int n, int total);
    void PatientReply(const unsigned char* content, int n);
    void IndexReply(const unsigned char* content, int n);
    void DetailedReply(const unsigned char* content, int n);
    void FinishIndex();
    void ClearIndex();

    CRQ600Notifier m_notifier;
    std::array<unsigned char, CRQ600Message::kMaxFrameLength> m_assembly{};
    int m_held = 0;
    std::array<QEL::RQ600::Device::_UserRecordIndex, kIndexEntries> m_index{};
    int m_indexCount = 0;
    bool m_indexDone = false;
    QEL::Util::CByteBuf m_detailed;
    std::unique_ptr<QEL::RQ1000::Device::PatientInfo> m_patient;
    std::unique_ptr<QEL::RQ600::Device::_SysFlag> m_flag;
    int m_currentRecord = -1;
    std::uint32_t m_currentSector = 0;
    std::uint32_t m_lastSector = 0;
    bool m_detailedDone = false;
    int m_state = kStateNew;
};

// Hands a frame to its client's reply handling.
class DEVPROTO_EXPORT CRQ600Parser {
public:
    explicit CRQ600Parser(CRQ600Client& client) : m_client(client) {}
    // `frame` holds exactly one accepted frame; nothing is answered (null).
    CRQ600Message* Parse(CRQ600Message* frame) {
        if (frame != nullptr)
            m_client.OnGetReply(*frame);
        return nullptr;
    }

private:
    CRQ600Client& m_client;
};

} // namespace QEL::Comm::RQ600
