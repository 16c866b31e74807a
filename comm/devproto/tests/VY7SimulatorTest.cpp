/*
 * Runs the client against an in-process recorder simulator, from the connect chain through live
 * streaming to faults, lost links and playback of recording folders. Connect attaches the window
 * and exchanges requests and replies until the chain is through; after that Advance makes frames
 * up to a stream time, TakeFrames fetches them, a CFaultInjector cuts or damages them, and Feed
 * and Pump bring them to the owner's callback. The simulator counts what it makes, so arrivals can
 * be compared exactly. Most stream time is passed in by the tests and does not depend on the wall
 * clock.
 */
#include "comm/devproto/CVY7EEGECGData24.h"
#include "comm/devproto/CVY7OtherData1Hz.h"
#include "comm/devproto/CVY7OtherData50Hz.h"
#include "comm/devproto/VY7Messages.h"
#include "comm/devproto/tests/TestLink.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "tools/src/vy7-recorder/CFaultInjector.h"
#include "tools/src/vy7-recorder/CRecordingSource.h"
#include "tools/src/vy7-recorder/CSyntheticSignals.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <deque>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <thread>

using namespace QEL::Comm::VY7;
using namespace QEL::Comm::VY7::Test;
using namespace QEL::Tools::Vy7Sim;

namespace {

// The order matters: the upload is stopped first and the time set, the recorder is then read item
// by item, and only after the channel configuration (0x0148) does 0x0343 start the upload.
const std::vector<std::uint16_t> kChain = {0x0344, 0x0240, 0x0140, 0x0111, 0x0143, 0x014B, 0x0112, 0x0141,
                                           0x014A, 0x014C, 0x014D, 0x0150, 0x014E, 0x0148, 0x0343};

// Checks that every data frame's samples arrive once and in order.
class CStreamChecker {
public:
    // Expected values come from the same generator functions the simulator uses, called with the
    // running index of the frame. Attach the checker only after Connect, so that it counts from
    // the first streamed frame.
    void operator()(const QEL::Win32::MSG& m) {
        ++arrived;
        if (m.message == WM_VY7_EEG_ECG_DATA24) {
            const auto* r = reinterpret_cast<const CVY7EEGECGData24*>(m.lParam);
            // The index has 64 bits and the counter 16, so only the low 16 bits can be compared.
            // At 250 frames a second the counter wraps after about 262 seconds.
            if (r->GetCounter() != static_cast<std::uint16_t>(eeg)) {
                ++eegGaps; // resynchronise on the counter so one loss is one gap
                // The 16-bit difference moves the index forward across a wrap as well: expecting
                // 65535 and receiving 1 gives a step of 2, so the index becomes 65537.
                eeg += static_cast<std::uint16_t>(r->GetCounter() - static_cast<std::uint16_t>(eeg));
            }
            for (int position = 0; position < 16; ++position) {
                if (r->GetSample(position) != CSyntheticSignals::Eeg24(position, eeg))
                    ++wrongSamples;
            }
            ++eeg;
        } else if (m.message == WM_VY7_OTHER_DATA_50HZ) {
            const auto* r = reinterpret_cast<const CVY7OtherData50Hz*>(m.lParam);
            if (r->GetCounter() != static_cast<std::uint16_t>(slow)) {
                ++slowGaps;
                slow += static_cast<std::uint16_t>(r->GetCounter() - static_cast<std::uint16_t>(slow));
            }
            for (int position = 0; position < 7; ++position) {
                if (r->GetSample(position) != CSyntheticSignals::Slow50(position, slow))
                    ++wrongSamples;
            }
            ++slow;
        } else if (m.message == WM_VY7_OTHER_DATA_1HZ) {
            const auto* r = reinterpret_cast<const CVY7OtherData1Hz*>(m.lParam);
            // No counter is compared here: the index simply counts arrivals, so a lost status
            // frame would shift the expected values of those after it.
            if (r->GetSpO2() != CSyntheticSignals::SpO2(status) ||
                r->GetPulse() != CSyntheticSignals::Pulse(status))
                ++wrongSamples;
            ++status;
        }
    }

    std::uint64_t eeg = 0, slow = 0, status = 0, arrived = 0;
    int eegGaps = 0, slowGaps = 0, wrongSamples = 0;
};

// The window is set before OnConnected, because messages posted during the chain would otherwise
// have no owner.
void Connect(CTestLink& link, CRecorderSimulator& sim, COwnerWindow& owner) {
    link.GetNotifier().SetHwnd(owner.Hwnd());
    link.OnConnected();
    Exchange(link, sim, &owner);
}

void Stream(CTestLink& link, CRecorderSimulator& sim, CFaultInjector& faults, COwnerWindow& owner,
            std::uint64_t fromMs, std::uint64_t toMs) {
    std::deque<Bytes> frames;
    // Both ends are included, and time 0 already yields frames: 0 to 1000 ms gives 251 EEG frames,
    // not 250. Pumping at each step returns the records to their pools before the next 100 ms are
    // made.
    for (std::uint64_t ms = fromMs; ms <= toMs; ms += 100) {
        sim.Advance(ms);
        sim.TakeFrames(frames);
        for (const Bytes& chunk : faults.Process(frames))
            link.Feed(chunk);
        owner.Pump();
    }
}

} // namespace

TEST(VY7Simulator, ConnectChainSendsTheSequenceAndAnnouncesTheConfigurationOnce) {
    COwnerWindow owner;
    CTestLink link;
    CRecorderSimulator sim;
    Connect(link, sim, owner);
    // Compared on both sides, so a request that is sent but not understood by the simulator would
    // show as well.
    EXPECT_EQ(link.SentCommands(), kChain);
    EXPECT_EQ(sim.GetRequestLog(), kChain);
    EXPECT_EQ(owner.Count(WM_VY7_GET_CHANNEL_CONFIG), 1);
    EXPECT_TRUE(sim.IsStreaming());
    EXPECT_EQ(link.GetModel(), static_cast<unsigned>(kDeviceJ8Pro));
    EXPECT_EQ(link.GetSN(), "J8P-000123");
    EXPECT_EQ(link.GetGUID(), sim.GetGuid());
    EXPECT_EQ(link.GetSoftwareVersion(), "V2.4.1");
    EXPECT_EQ(link.GetUsageCount(), 42);
    EXPECT_EQ(link.GetUsageTime(), 123456);
    EXPECT_EQ(link.GetBatteryType(), 1);
    ASSERT_NE(link.GetFlag(), nullptr);
    ASSERT_NE(link.GetConfig(), nullptr);
    // Filled in by GetChannelConfig with the number of codes behind the returned pointer.
    int count = 0;
    const unsigned short* codes = link.GetChannelConfig(count);
    ASSERT_EQ(count, 16);
    EXPECT_EQ(codes[0], 0x0304);
    for (QEL::Win32::UINT m :
         {WM_VY7_GET_STATE, WM_VY7_GET_MODEL, WM_VY7_GET_SN, WM_VY7_GET_GUID, WM_VY7_GET_SOFTWARE_VERSION,
          WM_VY7_GET_USAGE, WM_VY7_GET_FLAG, WM_VY7_GET_CONFIG, WM_VY7_GET_SETUP, WM_VY7_GET_CHANNEL_KVALUE,
          WM_VY7_START_AUTO_UPLOAD})
        EXPECT_EQ(owner.Count(m), 1) << m;
}

// As the recorder does: the record commands switch its state (2 ready, 3
// recording) and each change is announced; the live upload goes on.
TEST(VY7Simulator, RecordCommandsSwitchTheStateAndAnnounceEachChange) {
    COwnerWindow owner;
    CTestLink link;
    CRecorderSimulator sim;
    Connect(link, sim, owner);
    EXPECT_EQ(link.GetState(), 2);
    // Each command is given twice. The repeat is still acknowledged but changes nothing, so it
    // announces no state: 2 to 3 is announced once, then 3 to 3 not at all, and likewise on the
    // way back.
    const struct {
        int on;
        int state;
        int announced;
    } steps[] = {{1, 3, 1}, {1, 3, 0}, {0, 2, 1}, {0, 2, 0}};
    for (const auto& step : steps) {
        // Clears the messages of the previous step, so the counts below belong to this command
        // alone.
        owner.Clear();
        link.RecordData(step.on);
        Exchange(link, sim, &owner);
        EXPECT_EQ(sim.GetState(), step.state) << step.on;
        EXPECT_EQ(link.GetState(), step.state) << step.on;
        EXPECT_EQ(owner.Count(WM_VY7_GET_STATE), step.announced) << step.on;
        EXPECT_EQ(owner.Count(step.on != 0 ? WM_VY7_START_RECORD_DATA : WM_VY7_STOP_RECORD_DATA), 1);
        EXPECT_TRUE(sim.IsStreaming());
    }
    // One that already records says so when asked.
    SimConfig config;
    config.recordingAtConnect = true;
    COwnerWindow secondOwner;
    CTestLink second;
    CRecorderSimulator recording(config);
    Connect(second, recording, secondOwner);
    EXPECT_EQ(second.GetState(), 3);
}

// A recorder's GUID is its night's: each night (run) has its own until the
// PC registers a patient, whose GUID it keeps and reports, also on a new link;
// one given to it (a recorder restarted in its night) is the one it reports.
TEST(VY7Simulator, ReportsTheGuidOfItsNightAndOfThePatientRegisteredOnIt) {
    CRecorderSimulator first, second;
    EXPECT_NE(first.GetGuid(), second.GetGuid()) << "every night its own GUID";
    for (const CRecorderSimulator* sim : {&first, &second}) {
        const std::string& guid = sim->GetGuid();
        ASSERT_EQ(guid.size(), 36u);
        // The conditional binds more loosely than ||, so the four positions select the dash and
        // every other index a hex digit.
        for (std::size_t i = 0; i < guid.size(); ++i)
            EXPECT_TRUE(i == 8 || i == 13 || i == 18 || i == 23 ? guid[i] == '-'
                                                                : std::isxdigit(guid[i]) != 0)
                << guid;
    }
    SimConfig config;
    config.guid = "0C6D1C9E-5E4B-4C52-9C1B-3A1F00000B0B";
    EXPECT_EQ(CRecorderSimulator(config).GetGuid(), config.guid);

    COwnerWindow owner;
    CTestLink link;
    Connect(link, first, owner);
    EXPECT_EQ(link.GetGUID(), first.GetGuid());
    EXPECT_EQ(owner.Count(WM_VY7_GET_PATIENT), 0) << "no patient before one is registered";
    // Zero-initialised, so the bytes not written below are known and the whole block can be
    // compared later.
    QEL::VY7::Device::_PatientInfoB block{};
    const std::string night = "6F1B2A3C-0D4E-4F50-8A61-72839405A6B7";
    // The GUID lies at byte 278 of the patient block as 36 characters. This is where the simulator
    // takes its new GUID from.
    std::memcpy(block.bytes + 278, night.data(), night.size());
    std::memcpy(block.bytes, "Night", 5);
    link.RegisterPatientInfo(&block);
    Exchange(link, first, &owner);
    EXPECT_EQ(owner.Count(WM_VY7_SET_PATIENT), 1);
    EXPECT_EQ(first.GetGuid(), night);

    // A new link reads the night's GUID and the registered patient back.
    first.DropLink();
    first.NewLink();
    COwnerWindow again;
    CTestLink relink;
    Connect(relink, first, again);
    EXPECT_EQ(relink.GetGUID(), night);
    // The patient now arrives during the connect chain, without a separate request by the test.
    ASSERT_EQ(again.Count(WM_VY7_GET_PATIENT), 1);
    ASSERT_NE(relink.GetPatientInfo(), nullptr);
    EXPECT_EQ(std::memcmp(relink.GetPatientInfo()->bytes, block.bytes, sizeof block.bytes), 0);
}

TEST(VY7Simulator, WrongReplyLengthStallsTheChain) {
    SimConfig config;
    config.wrongLengthReply = 0x0141; // usage
    COwnerWindow owner;
    CTestLink link;
    CRecorderSimulator sim(config);
    Connect(link, sim, owner);
    // The first eight commands, up to and including the usage request. Its reply is dropped for
    // its length, and since each request waits for the reply before it, the chain goes no further.
    const std::vector<std::uint16_t> upToUsage(kChain.begin(), kChain.begin() + 8);
    EXPECT_EQ(link.SentCommands(), upToUsage);
    EXPECT_EQ(owner.Count(WM_VY7_GET_CHANNEL_CONFIG), 0);
    EXPECT_FALSE(sim.IsStreaming());
}

TEST(VY7Simulator, RefusedStartIsRetriedUntilTheRecorderStreams) {
    SimConfig config;
    config.refuseStartUpload = 2;
    COwnerWindow owner;
    CTestLink link;
    // Set before Connect, because the first refusal already happens in there.
    link.SetUploadRetryPolicy(5, std::chrono::milliseconds(5));
    CRecorderSimulator sim(config);
    Connect(link, sim, owner);
    // The retries come with elapsed time, not from Exchange, so the loop sleeps and then passes on
    // whatever is due. The 60 seconds are only an upper limit.
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !sim.IsStreaming() && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Exchange(link, sim, &owner);
    }
    EXPECT_TRUE(sim.IsStreaming());
    // Two refusals and the start that is accepted: each reply is announced.
    EXPECT_EQ(owner.Count(WM_VY7_START_AUTO_UPLOAD), 3);
}

TEST(VY7Simulator, RecorderAlreadyStreamingIsStoppedAndReadFirst) {
    SimConfig config;
    config.streamingAtConnect = true;
    COwnerWindow owner;
    CTestLink link;
    CRecorderSimulator sim(config);
    sim.Advance(2000); // two status frames wait in front of the replies
    Connect(link, sim, owner);
    // The status frames arrive before the client has the configuration, so they are not handed to
    // the owner.
    EXPECT_EQ(owner.Count(WM_VY7_OTHER_DATA_1HZ), 0);
    EXPECT_EQ(owner.Count(WM_VY7_GET_CHANNEL_CONFIG), 1);
    EXPECT_TRUE(sim.IsStreaming());
}

TEST(VY7Simulator, TenMinutesAtFiftyTimesSpeedArriveWhole) {
    COwnerWindow owner;
    CTestLink link;
    CRecorderSimulator sim;
    Connect(link, sim, owner);
    ASSERT_TRUE(sim.IsStreaming());
    FaultConfig faultConfig;
    // Random cuts make frames straddle Feed calls without changing a byte, so nothing may be lost.
    faultConfig.randomSplits = true;
    faultConfig.seed = 20261213;
    CFaultInjector faults(faultConfig);
    CStreamChecker checker;
    // Set after Connect, and by reference, so the counts can be read from checker when the stream
    // is over.
    owner.onRecord = [&](const QEL::Win32::MSG& m) { checker(m); };

    constexpr std::uint64_t kStreamMs = 10 * 60 * 1000;
    // Ten minutes at this speed take 12 seconds; each 10 ms sleep lets about 500 ms of stream pile
    // up.
    constexpr double kSpeed = 50.0;
    const auto start = std::chrono::steady_clock::now();
    std::deque<Bytes> frames;
    std::uint64_t streamMs = 0;
    while (streamMs < kStreamMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Measured from the start instead of adding up sleeps, so a late wake-up is caught up in
        // the next step.
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The cap makes the last Advance end at exactly 600000 ms, which the exact counts below
        // rely on.
        streamMs = std::min<std::uint64_t>(kStreamMs, static_cast<std::uint64_t>(elapsedMs * kSpeed));
        sim.Advance(streamMs);
        sim.TakeFrames(frames);
        for (const Bytes& chunk : faults.Process(frames))
            link.Feed(chunk);
        owner.Pump();
    }
    EXPECT_EQ(checker.eeg, sim.GetEegFrameCount());
    // One frame every 4 ms and one at time 0: 600000 / 4 + 1 = 150001. The counter wraps twice on
    // the way.
    EXPECT_EQ(checker.eeg, kStreamMs / 4 + 1);
    EXPECT_EQ(checker.slow, sim.GetSlowFrameCount());
    EXPECT_EQ(checker.status, sim.GetStatusFrameCount());
    EXPECT_EQ(checker.status, 601u);
    EXPECT_EQ(checker.eegGaps, 0);
    EXPECT_EQ(checker.slowGaps, 0);
    EXPECT_EQ(checker.wrongSamples, 0);
    EXPECT_EQ(link.GetCrcFailureCount(), 0u);
}

TEST(VY7Simulator, InjectedFaultsCostExactlyTheDamagedFrames) {
    COwnerWindow owner;
    CTestLink link;
    CRecorderSimulator sim;
    Connect(link, sim, owner);
    FaultConfig faultConfig;
    faultConfig.randomSplits = true;
    faultConfig.garbageEveryFrames = 7;
    // Both positions lie well inside the 20 seconds, which hold 5001 EEG frames alone.
    faultConfig.flipAtFrame = 1000;
    faultConfig.dropAtFrame = 2000;
    CFaultInjector faults(faultConfig);
    CStreamChecker checker;
    owner.onRecord = [&](const QEL::Win32::MSG& m) { checker(m); };
    Stream(link, sim, faults, owner, 0, 20000);
    const std::uint64_t sent = sim.GetEegFrameCount() + sim.GetSlowFrameCount() + sim.GetStatusFrameCount();
    // One frame fails its checksum and one is never delivered. The garbage between frames must not
    // cost any.
    EXPECT_EQ(checker.arrived, sent - 2);
    EXPECT_EQ(checker.wrongSamples, 0);
    // An upper bound, as either frame may be a status frame, which has no counter to show a gap.
    EXPECT_LE(checker.eegGaps + checker.slowGaps, 2);
    // Only the flipped frame is seen and refused; a dropped one leaves nothing to check.
    EXPECT_EQ(owner.Count(WM_VY7_MSG_CHECK_FAIL), 1);
}

TEST(VY7Simulator, PlaysTheChannelsOfARecordingFolder) {
    // The process id keeps test programs that run at the same time out of each other's folders.
    const auto folder =
        std::filesystem::temp_directory_path() / ("vy7-sim-folder-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Stored samples are unsigned with 32768 for zero; the head's zoom (a
    // double at byte 112) scales what the recorder sends, its coefficient (at
    // 104) is the calibration factor the recorder reports for the channel's group.
    auto writeChannel = [&](const char* name, int count, int (*value)(int), double zoom, double coef) {
        std::ofstream out(folder / name, std::ios::binary);
        std::string head(512, ' ');
        std::memcpy(head.data() + 104, &coef, sizeof(coef));
        std::memcpy(head.data() + 112, &zoom, sizeof(zoom));
        out.write(head.data(), 512);
        for (int i = 0; i < count; ++i) {
            const int v = value(i);
            const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
            out.write(bytes, 2);
        }
    };
    // Stored values run from 32718 to 32817, that is -50 to 49 about zero, and repeat every 100
    // samples during playback.
    writeChannel(
        "Signal1.dat", 100, [](int i) { return 32768 + i - 50; }, 1.0, 0.5);
    // The SpO2 value is stored as it is, without the 32768 offset: 97 in the file is 97 in the
    // status frame.
    writeChannel(
        "Signal2.dat", 10, [](int) { return 97; }, 1.0, 1.0);
    writeChannel(
        "Signal3.dat", 100, [](int i) { return 32768 + i - 50; }, 8.0, 2.0);
    writeChannel(
        "Signal4.dat", 50, [](int) { return 32768; }, 1.0, 0.75);
    writeChannel(
        "Signal5.dat", 100, [](int i) { return 32768 + i - 50; }, 1.0, 0.02);
    {
        // Covers both spellings of an entry, attributes and child elements, and one file name that
        // leads out of the folder.
        std::ofstream list(folder / "SignalCfg.kxft");
        list << "<channels>\n"
                "  <channel dataID=\"770\" dataName=\"C3-M2\" frequency=\"250\" fileName=\"Signal1.dat\"/>\n"
                "  "
                "<channel><dataID>21</dataID><frequency>1</frequency><fileName>Signal2.dat</fileName></"
                "channel>\n"
                "  <channel dataID=\"771\" frequency=\"250\" fileName=\"../Signal1.dat\"/>\n"
                "  <channel dataID=\"4370\" dataName=\"LA-RA\" frequency=\"250\" fileName=\"Signal3.dat\"/>\n"
                "  <channel dataID=\"6\" dataName=\"Flow\" frequency=\"50\" fileName=\"Signal4.dat\"/>\n"
                "  <channel dataID=\"2306\" dataName=\"EOG1-M2\" frequency=\"250\" "
                "fileName=\"Signal5.dat\"/>\n"
                "</channels>\n";
    }
    auto source = std::make_shared<CRecordingSource>();
    std::string error;
    ASSERT_TRUE(source->Open(folder, error)) << error;
    // Holds the 250 Hz channels in list order; the 1 Hz and 50 Hz entries take no place here, and
    // unused places are 0.
    const auto codes = source->FastChannelCodes();
    EXPECT_EQ(codes[0], 770);
    EXPECT_EQ(codes[1], 4370); // the entry that points outside the folder is not followed
    EXPECT_EQ(codes[2], 2306);
    EXPECT_EQ(codes[3], 0);
    SimConfig config;
    // The simulator announces these codes as its channel configuration, so the sample positions
    // checked below follow the same order.
    std::copy(codes.begin(), codes.end(), config.channels.begin());
    // Shared with the simulator, because the test asks the source for its step values again after
    // streaming.
    config.recording = source;

    COwnerWindow owner;
    CTestLink link;
    CRecorderSimulator sim(config);
    Connect(link, sim, owner);
    int eeg = 0, wrong = 0, spo2 = 0;
    owner.onRecord = [&](const QEL::Win32::MSG& m) {
        if (m.message == WM_VY7_EEG_ECG_DATA24) {
            // First sample worked through: -50 steps of 0.5 uV are -25 uV, and -25 / 0.0447 rounds
            // to -559.
            const auto* r = reinterpret_cast<const CVY7EEGECGData24*>(m.lParam);
            // The folder's EEG at 0.5 uV a step goes out at a recorder's 0.0447 uV.
            wrong += r->GetSample(0) == std::lround(((eeg % 100) - 50) * 0.5 / 0.0447) ? 0 : 1;
            // The zoom of 8 is multiplied into the sample, so -50 goes out as -400. With the
            // reported factor 2 that means -800, the same as -50 steps of 16.
            wrong += r->GetSample(1) == ((eeg % 100) - 50) * 8 ? 0 : 1;
            // An EOG finer than a recorder's goes out at its own step.
            wrong += r->GetSample(2) == (eeg % 100) - 50 ? 0 : 1;
            ++eeg;
        } else if (m.message == WM_VY7_OTHER_DATA_1HZ) {
            spo2 = reinterpret_cast<const CVY7OtherData1Hz*>(m.lParam)->GetSpO2();
        }
    };
    FaultConfig plain;
    CFaultInjector faults(plain);
    Stream(link, sim, faults, owner, 0, 1000);
    // 1000 / 4 + 1, as the frame at time 0 counts too.
    EXPECT_EQ(eeg, 251);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(spo2, 97);
    int count = 0;
    EXPECT_EQ(link.GetChannelConfig(count)[0], 770);
    // The recorder reports the folder's scale for the groups it holds (ECG,
    // flow; the EEG at a recorder's resolution where the folder's is
    // coarser), its own factors for the others.
    const auto* factors = link.GetChannelKValue();
    ASSERT_NE(factors, nullptr);
    EXPECT_FLOAT_EQ(factors->factors[6], 0.0447f);
    EXPECT_FLOAT_EQ(factors->factors[7], 0.02f);
    EXPECT_FLOAT_EQ(source->StepValue(770), 0.0447f);
    // Coefficient 2 times zoom 8. The group's factor below stays at 2, since the zoom is already
    // in the samples sent.
    EXPECT_DOUBLE_EQ(source->StepValue(4370), 16.0);
    EXPECT_FLOAT_EQ(factors->factors[10], 2.0f);
    EXPECT_FLOAT_EQ(factors->factors[2], 0.75f);
    EXPECT_FLOAT_EQ(factors->factors[3], 1.375f);
    std::filesystem::remove_all(folder);
}

// A folder the EDF import made keeps its file's digital steps per unit as the
// coefficient (here 40 per uV): played at its own step of 0.025 uV, a channel
// of the EEG group as well as one of the import's own codes.
TEST(VY7Simulator, PlaysAnImportedEdfFolderAtItsOwnStep) {
    const auto folder = std::filesystem::temp_directory_path() / ("vy7-sim-edf-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const char* name : {"Signal1.dat", "Signal2.dat"}) {
        std::ofstream out(folder / name, std::ios::binary);
        // Zero-filled, so the three fields written below are the only ones set.
        std::string head(512, '\0');
        // This mark at byte 92 turns the meaning of the coefficient round: 40 is read as steps per
        // uV, which makes a step 1 / 40 = 0.025 uV.
        const std::int32_t edfImport = 5;
        const double coef = 40.0;
        const double zoom = 1.0;
        std::memcpy(head.data() + 92, &edfImport, sizeof(edfImport));
        std::memcpy(head.data() + 104, &coef, sizeof(coef));
        std::memcpy(head.data() + 112, &zoom, sizeof(zoom));
        out.write(head.data(), 512);
        // 250 samples, one second. Both bytes are 0x80, so each sample is 0x8080 = 32896, or 128
        // above zero.
        const std::string samples(2 * 250, '\x80');
        out.write(samples.data(), static_cast<std::streamsize>(samples.size()));
    }
    {
        std::ofstream list(folder / "SignalCfg.kxft");
        list << "<channels>\n"
                "  <channel dataID=\"770\" dataName=\"C3-M2\" frequency=\"250\" fileName=\"Signal1.dat\"/>\n"
                "  <channel dataID=\"60001\" dataName=\"EEG Pz-Oz\" frequency=\"250\" "
                "fileName=\"Signal2.dat\"/>\n"
                "</channels>\n";
    }
    CRecordingSource source;
    std::string error;
    ASSERT_TRUE(source.Open(folder, error)) << error;
    // 0.025 is finer than a recorder's 0.0447, so the EEG group keeps the folder's step here,
    // unlike the coarser folder above.
    EXPECT_FLOAT_EQ(static_cast<float>(source.GroupFactor(6)), 0.025f);
    EXPECT_FLOAT_EQ(static_cast<float>(source.StepValue(770)), 0.025f);
    // This code belongs to the import itself; its step comes from the file's coefficient in the
    // same way.
    EXPECT_DOUBLE_EQ(source.StepValue(60001), 0.025);
    std::filesystem::remove_all(folder);
}

// As a recorder does, the simulator samples on while its link is down: the
// frames of that time are lost, its clock and counters run on; a recorder
// started in the middle of a night begins at that second of its clock.
TEST(VY7Simulator, ALostLinkLosesItsTimeWhileTheClockRunsOn) {
    struct Case {
        std::uint64_t startSecond;
        std::vector<int> statusSeconds; // of the clock's minute
        std::vector<int> eegCounters;   // first and last before the loss, first and last after
    };
    // Second 100 is 40 in the clock's minute, while the EEG counter starts at 0 in both cases.
    // After the loss the first EEG frame is number 751, due at 3004 ms; the status frames of
    // seconds 2 and 3 are gone.
    const Case cases[] = {{0, {0, 1, 4}, {0, 250, 751, 1000}}, {100, {40, 41, 44}, {0, 250, 751, 1000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("start at " + std::to_string(c.startSecond));
        SimConfig config;
        config.streamingAtConnect = true;
        config.startSecond = c.startSecond;
        CRecorderSimulator sim(config);
        std::deque<std::vector<std::uint8_t>> before, after;
        sim.Advance(1000);
        sim.TakeFrames(before);
        sim.DropLink();
        sim.Advance(3000); // sampled, never sent
        sim.NewLink();
        sim.Advance(4000);
        sim.TakeFrames(after);
        std::vector<int> seconds, counters;
        for (const auto* frames : {&before, &after}) {
            std::vector<int> eeg;
            for (const auto& frame : *frames) {
                // The command's high byte is at 2 and its low byte at 5, with the length between
                // them.
                const int command = frame[2] << 8 | frame[5];
                if (command == 0xBF44)
                    seconds.push_back(frame[12]);
                else if (command == 0xBF42)
                    eeg.push_back(frame[6] | frame[7] << 8);
            }
            ASSERT_FALSE(eeg.empty());
            counters.push_back(eeg.front());
            counters.push_back(eeg.back());
        }
        EXPECT_EQ(seconds, c.statusSeconds);
        EXPECT_EQ(counters, c.eegCounters);
        // Counts what was sampled, including the frames lost with the link: 4000 / 4 + 1.
        EXPECT_EQ(sim.GetEegFrameCount(), 1001u);
        EXPECT_EQ(sim.GetStatusFrameCount(), 5u);
    }
}
