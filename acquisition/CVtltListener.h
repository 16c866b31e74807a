#pragma once
// The acquisition's ventilator listener: records the ventilator's pressure,
// flow and leak beside the recorder's night (the recording folder's
// "PC_RawData/Vtlt_RawData"), and places every packet on the recorder's time
// axis so that the live ventilator curves run in step with the recorder's.
//
// A packet (VtltRealtimeData, 106 bytes) is written series by series as the
// record's description lays them out (50 bytes of pressure, 50 bytes of flow,
// 2 bytes of leak, as received), with one time record whose device
// part is its packet number from the recording's first packet. After each
// connection the first three packets are dropped; every later one of the
// recorded night is stored, from the night's first recorded second on (the
// live curves' time base may be fixed later). A ventilator that numbers its
// packets afresh (switched off and on) goes on after what is stored, however
// often it does. A ventilator that comes
// back continues the recording only with the serial number it had; so does
// one that comes back to a night the acquisition continued after a restart
// (the recording is appended to, its start kept, the packets missed counted
// lost). A recording that cannot be created or continued is an alarm, and
// every packet of the recorded night it misses is counted; so is a
// ventilator other than the night's, whichever way it is refused (the link
// keeps it from the recording, or the night's recording names another
// serial): one alarm naming both serials, its packets counted. A write
// the disk refuses is an alarm: the packets are not recorded (the index
// keeps what every channel holds) until the disk takes the waiting bytes
// again, tried every few packets; the index then goes on after a gap. A
// device that fails its challenge is an alarm too. UI thread only.

#include "acquisition/acquisition_export.h"
#include "buffer/CKXBuffer.h"
#include "comm/devproto/vtlt/VtltDeviceBlocks.h"
#include "titration/CIVtltListener.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace QEL::VY7::Curve {
class CKXCurve;
}

namespace QEL::DAq {

class CDeviceHub;

class ACQUISITION_EXPORT CVtltListener : public QEL::Titration::CIVtltListener {
public:
    static constexpr int kReadBufSeconds = 1803;
    static constexpr int kWriteBufSeconds = 32;
    static constexpr int kDroppedAfterConnect = 3;
    // The recording's channels, in the order of its files, as the record's description names them.
    static constexpr std::uint32_t kPressure = QEL::Vtlt::Device::kVtltPressure.channel;
    static constexpr std::uint32_t kFlow = QEL::Vtlt::Device::kVtltFlow.channel;
    static constexpr std::uint32_t kLeak = QEL::Vtlt::Device::kVtltLeak.channel;
    // How often the waiting bytes are tried again while the disk refuses them.
    static constexpr int kWriteRetryPackets = 5;

    using Packet = std::array<unsigned char, QEL::Vtlt::Device::VtltRealtimeData::kSize>;
    // The PC's tick count in ms (replaceable for tests).
    using TickSource = std::function<std::uint32_t()>;

    explicit CVtltListener(CDeviceHub& hub);
    ~CVtltListener() override;
    CVtltListener(const CVtltListener&) = delete;
    CVtltListener& operator=(const CVtltListener&) = delete;

    void OnGetSetup() override;
    void OnSetSetup() override;
    void OnStandby() override;
    void OnDisconnected() override;
    void OnGetRealTimingData(const QEL::Vtlt::Device::VtltRealtimeData* data,
                             const QEL::Win32::SYSTEMTIME& receiveTime) override;
    void OnSaveSetup(int changeFrom, int changeStatus) override;
    // An alarm naming the device and the key file, once per address while the program runs.
    void OnChallengeFailed(const std::string& peer, const std::string& keyFile) override;
    // A ventilator other than the night's: the alarm that this second
    // ventilator is not recorded while the night's one goes on, naming both
    // serials, once per ventilator while the program runs; each of its
    // packets of the recorded night counts as not written.
    void OnStrangerRefused(const std::string& serial, const std::string& expected) override;
    void OnStrangerRealtime() override;

    // The ventilator's device row (once per ventilator) and its current setup
    // in the night's titration database; 1 when stored, 0 without a ventilator
    // setup or database.
    int StoreSnapshot();
    // The live ventilator curves (any may be null; all null unbinds).
    void BindCurves(QEL::VY7::Curve::CKXCurve* leak, QEL::VY7::Curve::CKXCurve* flow,
                    QEL::VY7::Curve::CKXCurve* pressure);
    // The recorder's current device second, set with every recorded status packet.
    void SetRecorderSecond(std::int64_t second) { m_recorderSecond = second; }
    // The recorder's night has a recorded second: from then on every packet is stored.
    bool IsNightRecorded() const { return m_recorderSecond >= 0; }
    // The live curves' placement on the recorder's time axis.
    bool IsTimeBaseFixed() const { return m_syncRecorderSecond >= 0; }
    void SyncTimeBase();
    void DrawPacket(std::int64_t timeMs, const Packet& packet, int first);
    // The recording made in `folder` (OLE dates); 1 when created, else 0 and why not.
    int CreateRecording(const std::filesystem::path& folder, double deviceStart, double localStart,
                        std::string& why);
    // The night's ventilator recording continued (append) from the packet it
    // holds last, when the recorder's night was continued; 1 when open, else
    // 0 and why not. A recording that names another ventilator than this one
    // refuses it: the link is told to expect that one, this one is told not
    // recorded (OnStrangerRefused), and the result is -1.
    int ContinueRecording(const std::filesystem::path& folder, std::int64_t n, std::string& why);

    void SetTickSource(TickSource ticks) { m_ticks = std::move(ticks); }
    QEL::VY7::Buffer::CKXBuffer& GetRecording() { return m_recording; }
    // The end of the recording as far as the disk allows (CKXBuffer::Settle);
    // 1 when every packet was stored.
    int SettleRecording();
    void CloseRecording();
    // Packets of the recorded night not stored: the ventilator recording
    // could not be created or continued, or the disk refused them.
    std::int64_t GetLostWrite() const { return m_lostWrite; }
    const std::string& GetSerial() const { return m_serial; }
    std::int64_t GetPackets() const { return m_packets; }
    std::int64_t GetLost() const { return m_lost; }
    std::int64_t GetSyncPacketNumber() const { return m_syncPacket; }
    int GetTickOffset() const { return m_tickOffset; }

private:
    enum Opened { kNotOpened, kCreated, kContinued };
    // The recording for packet n, once the night is recorded: a new one, or
    // the night's continued. One that cannot be opened is an alarm.
    Opened OpenRecording(std::int64_t n, std::int64_t arrival);
    // m_recording opened in `mode` with this ventilator's heads (OLE dates),
    // its series' files taken; 1 when open, else 0 and why not.
    int OpenFiles(const std::filesystem::path& folder, unsigned int mode, double created, double deviceStart,
                  double localStart, std::string& why);
    std::uint32_t Ticks() const;
    void Place(std::int64_t n, const Packet& packet, bool afterLoss);
    // Packet n of the recording: stored, or counted lost while the disk refuses it.
    void Store(std::int64_t n, const Packet& packet, std::int64_t arrival, int arrivalMs);

    CDeviceHub& m_hub;
    QEL::VY7::Buffer::CKXBuffer m_recording;
    std::string m_serial;
    std::string m_snapshotSerial; // the ventilator whose device row is stored
    std::int64_t m_lastPacket = -1;
    std::int64_t m_recorderSecond = -1;
    std::uint32_t m_latestTick = 0;
    int m_tickOffset = 0;
    int m_dropped = 0;
    int m_held = 0;
    std::int64_t m_lastDecisionSecond = -1;
    std::array<std::int64_t, 2> m_remainders{};
    std::int64_t m_localStartEpoch = 0;
    std::int64_t m_startPacket = -1;
    std::int64_t m_syncRecorderSecond = -1;
    std::int64_t m_syncPacket = -1;
    Packet m_latest{};
    Packet m_before{};
    QEL::VY7::Curve::CKXCurve* m_leakCurve = nullptr;
    QEL::VY7::Curve::CKXCurve* m_flowCurve = nullptr;
    QEL::VY7::Curve::CKXCurve* m_pressureCurve = nullptr;
    QEL::VY7::Buffer::CKXChannel* m_leakFile = nullptr;
    QEL::VY7::Buffer::CKXChannel* m_flowFile = nullptr;
    QEL::VY7::Buffer::CKXChannel* m_pressureFile = nullptr;
    bool m_createFailing = false;
    std::int64_t m_packets = 0;
    std::int64_t m_lost = 0;
    bool m_writeFailed = false;
    std::int64_t m_nextWriteRetry = 0; // packet number
    std::int64_t m_lostWrite = 0;
    std::string m_writeAlarm; // told when the packet is handled
    std::set<std::string> m_refusedAddresses;
    std::set<std::string> m_toldStrangers; // serials of the ventilators told not recorded
    TickSource m_ticks;
};

} // namespace QEL::DAq
