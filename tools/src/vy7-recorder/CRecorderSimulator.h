#pragma once
// The recorder's side of the VY7 protocol: answers the PC's requests of the
// connect chain and, once the PC started the automatic upload, streams the
// data frames of a J8-family recorder for the channel configuration it
// announced (250 frames/s of 24-bit EEG/ECG, 50 frames/s of slow channels, a
// status frame per second; optionally 16-bit EEG/ECG and other-channel frames).
//
// Time is the caller's: Advance(ms) produces the frames due up to that stream
// time. Frames come out whole through TakeFrames; faults are added later by
// CFaultInjector. Not thread-safe: one thread drives it.
//
// As a recorder does, it keeps sampling once the first upload started: while
// the link is down or the upload stopped, its clock, frame counters and
// samples run on and the frames of that time are lost to the PC.
//
// Its state is the recorder's: 2 ready, 3 recording on its card. The record
// commands (0x0342 start, 0x0341 stop) switch it, and each change is
// announced with a state frame after the command's reply; the upload of the
// live data is apart from it.
//
// Its GUID is that of the night's patient: a patient block the PC registers
// (0x0246) is kept and read back (0x0150), and its GUID (offset 278, 36
// characters) is the GUID the recorder reports from then on, also after a
// lost link. Before any registration it reports the GUID it was given, or one
// of its own made for the night.

#include "comm/devproto/VY7DeviceBlocks.h"
#include "tools/src/vy7-recorder/CSimFrameCodec.h"

#include <array>
#include <memory>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace QEL::Tools::Vy7Sim {

class CRecordingSource;

struct SimConfig {
    int modelIndex = 3; // 0 J8, 1 J8 Plus, 2 J8 Elite, 3 J8 Pro
    std::array<std::uint16_t, 16> channels = {0x0304, 0x0506, 0x0708, 0x0102, 0x090A, 0x0B0C, 0x0D0E, 0x0F10,
                                              0x1112, 2,      2,      1,      0x1314, 0x1516, 0,      0};
    std::string serialNumber = "J8P-000123";
    // The GUID of the night it holds, without braces (36 characters); empty:
    // a new one for this recorder's night. A patient the PC registers brings
    // its own.
    std::string guid;
    std::string softwareVersion = "V2.4.1";
    int usageCount = 42;
    int usageTime = 123456;
    int batteryType = 1;
    bool patientEmpty = true;
    float eegFactor = 0.0f;    // 0 lets the client apply its default
    int refuseStartUpload = 0; // refuse the first n start commands
    int refuseStopUpload = 0;
    std::uint16_t wrongLengthReply = 0; // reply to this request with one byte too many
    bool streamingAtConnect = false;    // streams before the PC asked (a recorder left running)
    bool recordingAtConnect = false;    // already records on its card (state 3)
    bool send16Bit = false;
    bool sendOther = false;
    // Data frames stop after this much streamed time.
    std::uint64_t maxStreamMs = UINT64_MAX;
    // Samples of a recording folder instead of the synthetic signals.
    std::shared_ptr<const CRecordingSource> recording;
    // Second of the night (and of the recorder's clock) the stream starts
    // at: a recorder restarted in the middle of a night.
    std::uint64_t startSecond = 0;
};

class CRecorderSimulator {
public:
    explicit CRecorderSimulator(SimConfig config = {});

    // Bytes from the PC.
    void OnReceive(const std::uint8_t* data, int length);
    // Produces the data frames due up to `streamMs` of the simulator's clock.
    void Advance(std::uint64_t streamMs);
    // Moves the frames produced so far (replies and data, in order) to `out`.
    void TakeFrames(std::deque<std::vector<std::uint8_t>>& out);

    // The link to the PC is gone: the upload stops, half-received requests
    // and frames not yet taken are dropped. The clock and counters go on.
    void DropLink();
    // A new link to the PC: the recorder streams at once only when it was
    // configured to (streamingAtConnect), else it waits for the start command.
    // Either way the stream goes on at the recorder's present time.
    void NewLink();

    bool IsStreaming() const { return m_streaming; }
    // The GUID it reports now (36 characters, no braces).
    const std::string& GetGuid() const { return m_guid; }
    // The state it reports: kStateReady or kStateRecording.
    std::uint8_t GetState() const { return m_state; }
    // True once maxStreamMs of data were sampled (sent or lost on the link).
    bool IsStreamDone() const { return m_eegFrames * kTickMs > m_config.maxStreamMs; }
    // Requests seen, in order (for tests and the log).
    const std::vector<std::uint16_t>& GetRequestLog() const { return m_requestLog; }
    std::uint64_t GetEegFrameCount() const { return m_eegFrames; }
    std::uint64_t GetSlowFrameCount() const { return m_slowFrames; }
    std::uint64_t GetStatusFrameCount() const { return m_statusFrames; }

    // One 24-bit EEG/ECG frame per tick (250 Hz).
    static constexpr std::uint64_t kTickMs = 4;
    static constexpr std::uint8_t kStateReady = 2;
    static constexpr std::uint8_t kStateRecording = 3;
    // Where a patient block keeps its GUID, and how long it is.
    static constexpr std::size_t kPatientGuidOffset = QEL::VY7::Device::_PatientInfoB::kGuidOffset;
    static constexpr std::size_t kGuidLength = QEL::VY7::Device::_PatientInfoB::kGuidLength;
    static constexpr std::size_t kPatientBlockSize = QEL::VY7::Device::_PatientInfoB::kSize;
    // A GUID text of 8-4-4-4-12 upper-case hexadecimal digits, new each call.
    static std::string NewGuid();

private:
    void Handle(const SimRequest& request);
    void Reply(std::uint16_t command, std::vector<std::uint8_t> content);
    void ReplyStatus(std::uint16_t command, std::uint8_t status);
    void EmitTick();
    void StartStreaming();
    void SwitchState(std::uint16_t reply, std::uint8_t state);
    void PutEegFrame();
    void PutSlowFrame();
    void PutStatusFrame();

    SimConfig m_config;
    std::string m_guid;
    std::vector<std::uint8_t> m_patient; // the registered block; empty before one came
    CSimFrameCodec m_codec;
    std::deque<std::vector<std::uint8_t>> m_frames;
    std::vector<std::uint16_t> m_requestLog;
    bool m_streaming = false;
    bool m_sampling = false; // the clock runs from the first upload on
    std::uint8_t m_state = kStateReady;
    int m_startRefusals = 0;
    int m_stopRefusals = 0;
    std::uint64_t m_streamStartMs = 0;
    std::uint64_t m_nowMs = 0;
    std::uint64_t m_tick = 0; // 4 ms ticks since the first upload started
    std::uint64_t m_eegFrames = 0;
    std::uint64_t m_slowFrames = 0;
    std::uint64_t m_statusFrames = 0;
    std::uint64_t m_eeg16Frames = 0;
};

} // namespace QEL::Tools::Vy7Sim
