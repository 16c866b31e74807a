#pragma once
// The acquisition's recorder listener: keeps the record state of the night,
// turns the recorder's 1 Hz status packets into the recording's time index
// and the status channels, fills seconds lost on the link, feeds the 50 Hz and
// 24-bit packets into the hub's live channel buffers, and creates the
// recording folder when the first complete second arrives.
//
// Record states: 0 idle, 1 connected, 2 recording, 3 link lost, 4 link back.
// A recording that cannot be created is never entered silently: the state
// stays 1, an ERROR is logged, the owner gets an alarm, and every following
// status packet tries again. The time index only ever grows: packets with an
// invalid device date, a date before the start, or a second already written
// are dropped (WARN).
//
// While the night is recorded the record folder's recording lock is held
// (CRecordingLock), so other programs know the night is being recorded;
// every second checks that its file is still there and takes the lock again
// when it was moved or removed, or raises the alarm once when it cannot. The
// clean end marks the night ended in its recording, so a lock file left or
// put beside it never makes it continue: only an interrupted night goes
// on, and one whose lock another program holds, even shared, is left and
// told as any lock found in the night's place. A write the disk refuses
// (full, or an I/O error) is an alarm to the owner at once: recording
// stops, the index keeps only the seconds every channel holds,
// the live curves go on, and every few seconds the waiting bytes are tried
// again; once the disk takes them the night goes on after a gap in the time
// index (filler would take the room the disk gave back). A fill mark the
// recording cannot store is an alarm too and is tried again every few
// seconds until it is stored or the night ends (then the log tells the lost
// time left unmarked). UI thread only.

#include "acquisition/CIVY7Listener.h"
#include "acquisition/acquisition_export.h"
#include "buffer/CKXBuffer.h"
#include "buffer/CRecordingLock.h"

#include <array>
#include <set>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Common {
class CAppPath;
}

namespace QEL::DAq {

class CDeviceHub;

class ACQUISITION_EXPORT CVY7Listener : public CIVY7Listener {
public:
    enum RecordState { kIdle = 0, kConnected = 1, kRecording = 2, kLinkLost = 3, kLinkBack = 4 };
    static constexpr int kReadBufSeconds = 1806;
    static constexpr int kWriteBufSeconds = 32;
    static constexpr double kBatteryHysteresisHours = 0.2;
    // A recorder's clock may come back this far (or a quarter of the outage)
    // beyond the time the link was down before it counts as set elsewhere.
    static constexpr std::int64_t kClockSlackSeconds = 5;
    // The PC time the recorder's pace is first measured over.
    static constexpr std::int64_t kPaceBaseMs = 2000;

    // What went in and what was lost, for the log and the headless summary.
    struct Counters {
        std::int64_t seconds = 0;    // time records written (filled ones included)
        std::int64_t lost1Hz = 0;    // seconds filled
        std::int64_t same1Hz = 0;    // repeated device seconds
        std::int64_t dropped1Hz = 0; // invalid or early device dates
        std::int64_t lost50Hz = 0;
        std::int64_t same50Hz = 0;
        std::int64_t lost250Hz = 0;
        std::int64_t same250Hz = 0;
        std::int64_t lostWrite = 0; // seconds not stored because the disk refused them
    };
    // How often the waiting bytes are tried again while the disk refuses them.
    static constexpr int kWriteRetrySeconds = 5;
    // The fewest missed seconds the time index shows as a gap.
    static constexpr int kShortestGapSeconds = 2;

    explicit CVY7Listener(CDeviceHub& hub);
    ~CVY7Listener() override;
    CVY7Listener(const CVY7Listener&) = delete;
    CVY7Listener& operator=(const CVY7Listener&) = delete;

    void OnSerialOpen() override {}
    void OnSerialOpenFail() override {}
    void OnTcpBindFail(unsigned port) override;
    void OnConnected(COMM_TYPE type) override;
    void OnDisconnected(COMM_TYPE type) override;
    void OnCommError(COMM_TYPE type) override;
    void OnCommTimeout(COMM_TYPE type) override;
    void OnCrcCheckFail(COMM_TYPE type) override;
    void OnStateChanged(PSG_STATE state) override;
    void OnSetPatient(int) override {}
    void OnStartAutoUpload() override {}
    void OnStopAutoUpload() override {}
    void OnOtherData1(QEL::Comm::VY7::CVY7OtherData1Hz* record) override;
    void OnOtherData2(QEL::Comm::VY7::CVY7OtherData50Hz* record) override;
    void OnEEGECGData24(QEL::Comm::VY7::CVY7EEGECGData24* record) override;
    void OnElectrodeImpedance(const unsigned char* values, int count) override;
    void OnImpedanceDetection(int) override {}
    void OnWaveformCalibration() override {}
    void OnBiologicalCalibration() override {}
    void OnStartRecordData(bool) override {}
    void OnStopRecordData(bool) override {}
    void OnRecorderRefused(const std::string& serial, const std::string& guid) override;

    // Creates the recording in the record folder's "PC_RawData" (OLE dates).
    // 0 when there is no protocol channel or the folder or files cannot be made.
    int CreateRecording(double deviceStart, double localStart);
    void FillLostSeconds(int n);

    // Set by the program once its main window exists.
    void SetFrameReady(int ready) { m_frameReady = ready; }
    int GetRecordState() const { return m_state; }
    COMM_TYPE GetActiveTransport() const { return static_cast<COMM_TYPE>(m_activeTransport); }
    // Every record state entered, starting with 0.
    const std::vector<int>& GetStateHistory() const { return m_stateHistory; }
    const Counters& GetCounters() const { return m_counters; }
    std::int64_t GetLastDeviceSecond() const { return m_lastDeviceSecond; }
    // The recorder that owns the night: the one whose status packet started
    // it (serial number and GUID; empty before the start).
    const std::string& GetRecorderSN() const { return m_recorderSN; }
    const std::string& GetRecorderGUID() const { return m_recorderGUID; }
    // True when the night's recording was one the acquisition left
    // unfinished (killed), continued from its last second on the disk.
    bool IsContinuedNight() const { return m_continued; }
    double GetDeviceStartTime() const { return m_deviceStart; }
    double GetLocalStartTime() const { return m_localStart; }

    QEL::VY7::Buffer::CKXBuffer& GetRecording() { return m_recording; }
    std::int64_t GetClockOffset() const { return m_clockOffset; }
    // True while the disk refuses the recording's bytes.
    bool IsWriteFailing() const { return m_writeFailed; }
    // The end of the night as far as the disk allows (CKXBuffer::Settle); the
    // seconds the disk did not take are counted in lostWrite. 1 when the whole
    // night was stored.
    int SettleRecording();
    // Flushes and closes the recording (end of the night) and lets the record
    // folder go.
    void CloseRecording();

private:
    void SetState(int state);
    void AppendStatus(const unsigned char* content);
    void UpdateBattery(int batteryAD);
    // 1 when the start succeeded (the recording exists afterwards).
    int StartRecording(std::int64_t deviceEpoch, std::int64_t localEpoch, int arrivalMs);
    // What became of a night found in the record folder.
    enum class FoundNight {
        Continued, // this recorder's interrupted night goes on
        Other,     // any other night: left as it is
        Locked,    // this recorder's interrupted night, whose lock another program holds (of either kind)
    };
    // Opens the interrupted night of this recorder in `record` (its
    // recording in `folder`) for appending and takes its start and last
    // stored second; otherwise `why` says why not.
    FoundNight ContinueNight(const std::filesystem::path& record, const std::filesystem::path& folder,
                             const std::vector<QEL::VY7::Buffer::FileDataHead>& heads, std::string& why);
    // Takes the lock of the record folder the paths name; one held by another
    // program or planted since the folder was entered sends the night to a
    // new folder beside it, whose lock is taken. False with m_createProblem.
    bool TakeFolderLock(QEL::VY7::Common::CAppPath& paths);
    // Points every channel buffer's handler at its channel of the recording,
    // or (`write` false) at none.
    void WriteChannelsToRecording(bool write);
    // The first status packet after a link came back (its arrival in PC
    // milliseconds from the local start): the seconds missed are filled (and
    // marked), a clock that went back or jumped ahead of the outage is moved
    // to it, every channel is brought to the index and recording goes on.
    void Resume(std::int64_t deviceEpoch, std::int64_t localMs);
    // The recorder's seconds that passed since the last stored second by the
    // PC's clock (at least 1).
    std::int64_t RecorderSecondsSinceLastStored(std::int64_t localMs) const;
    // Recording goes on at `second` after it stopped: the seconds since the
    // last stored one are filled with the last status values and stored
    // zeros and marked, or with `leaveGap` (and two seconds or more) left
    // out of the index as a gap; every channel is brought to the index. The
    // number of seconds missed.
    int ContinueRecording(std::int64_t second, bool leaveGap = false);
    // Writes time records and status values for n seconds after the last one.
    void FillSeconds(int n);
    // A write the disk refused since the last status packet stops recording.
    void CheckWrites();
    // The record folder's lock still held on the file its path names: taken
    // again when the file was moved or removed, an alarm once when it cannot be.
    void KeepFolderLock();
    // While the disk refuses: every few seconds the waiting bytes are tried
    // again; true when they went and recording continues at `second`.
    bool RetryWrites(std::int64_t second);
    // A fill mark the recording could not store: the alarm, once while marks wait.
    void FillNotMarked();
    // Every few seconds the marks that wait are stored again.
    void RetryFillMarks(std::int64_t second);
    void ReadActiveClient();
    static int CounterStep(int last, int counter);

    CDeviceHub& m_hub;
    QEL::VY7::Buffer::CKXBuffer m_recording;
    std::array<unsigned char, 18> m_lastStatus{};
    bool m_haveStatus = false;
    int m_frameReady = 0;
    int m_state = kIdle;
    int m_activeTransport = 0;
    std::int64_t m_lastDeviceSecond = -1;
    std::int64_t m_lastLocalSecond = -1;
    // PC milliseconds from the local start of the last and the first second
    // the recorder itself sent (-1 before the first).
    std::int64_t m_lastLocalMs = -1;
    std::int64_t m_firstLocalMs = -1;
    // Added to the recorder's seconds after its clock went back on a reconnect.
    std::int64_t m_clockOffset = 0;
    // Start times as seconds of the calendar (device clock and PC clock) and as OLE dates.
    std::int64_t m_deviceStartEpoch = 0;
    std::int64_t m_localStartEpoch = 0;
    double m_deviceStart = 0.0;
    double m_localStart = 0.0;
    int m_last50HzCounter = -1;
    int m_last24BitCounter = -1;
    std::array<unsigned short, 16> m_channelConfig{};
    std::string m_recorderSN;
    std::string m_recorderGUID;
    bool m_createFailing = false;
    bool m_continued = false;
    std::string m_createProblem;
    // What was found in the night's place and where the night went instead:
    // told once the night runs, so that the message never meets a half-made start.
    std::string m_folderTold;
    QEL::VY7::Buffer::CRecordingLock m_folderLock;
    // Its loss was told; cleared once it is held again.
    bool m_lockLost = false;
    bool m_writeFailed = false;
    // The last second in the index when the disk refused (device seconds and
    // local seconds), and when the waiting bytes are tried next.
    std::int64_t m_lastStoredSecond = -1;
    std::int64_t m_lastStoredLocal = -1;
    std::int64_t m_nextWriteRetry = 0;
    // An alarm of the disk, told when the packet is handled.
    std::string m_writeAlarm;
    // Fill marks that wait: their alarm (told when the packet is handled),
    // whether it was told, and when they are tried next.
    std::string m_fillAlarm;
    bool m_fillAlarmTold = false;
    std::int64_t m_nextFillRetry = 0;
    std::set<std::string> m_toldRefused;
    std::vector<int> m_stateHistory{kIdle};
    Counters m_counters;
};

} // namespace QEL::DAq
