// The ventilator listener: the dropped first packets, the recording beside
// the recorder's night (files, time index, heads), a ventilator that numbers
// its packets afresh again and again, and the placement of
// packets on the recorder's time axis, the series each read as the record
// describes it, a device that fails its challenge, a ventilator that rejoins
// a night the acquisition continued after a restart, and a recording that
// cannot be made.

#include "acquisition/tests/AcqTestSupport.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/testing/LogCapture.h"

#include "acquisition/CIDeviceListRows.h"
#include "buffer/CSmallDisk.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "titration/CVtltSetupModel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace AcqTest;
using QEL::DAq::CVtltListener;
using QEL::Vtlt::Device::VtltRealtimeData;

namespace {

// Packet number n with pressure tag*100+i, flow tag*100+50+i, leak tag (tag n by default).
VtltRealtimeData Packet(std::uint32_t n, int tag = -1) {
    if (tag < 0)
        tag = static_cast<int>(n);
    VtltRealtimeData data{};
    auto* bytes = reinterpret_cast<unsigned char*>(&data);
    for (int b = 0; b < 4; ++b)
        bytes[b] = static_cast<unsigned char>(n >> (8 * b));
    auto put = [&](int offset, int value) {
        bytes[offset] = static_cast<unsigned char>(value & 0xFF);
        bytes[offset + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
    };
    for (int i = 0; i < 25; ++i) {
        put(QEL::Vtlt::Device::kVtltPressure.offset + 2 * i, tag * 100 + i);
        put(QEL::Vtlt::Device::kVtltFlow.offset + 2 * i, tag * 100 + 50 + i);
    }
    put(QEL::Vtlt::Device::kVtltLeak.offset, tag);
    return data;
}

QEL::Win32::SYSTEMTIME Arrival(int second) {
    QEL::Win32::SYSTEMTIME t;
    t.wYear = 2026;
    t.wMonth = 1;
    t.wDay = 10;
    t.wHour = 1;
    t.wMinute = static_cast<std::uint16_t>(second / 60);
    t.wSecond = static_cast<std::uint16_t>(second % 60);
    t.wMilliseconds = 100;
    return t;
}

std::vector<unsigned char> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Le16(const std::vector<unsigned char>& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8);
}

// The realtime view's three ventilator curves, bound to the listener.
struct LiveCurves {
    explicit LiveCurves(CVtltListener& listener) { listener.BindCurves(&leak, &flow, &pressure); }
    QEL::VY7::Curve::CKXCurve leak{66, nullptr};
    QEL::VY7::Curve::CKXCurve flow{65, nullptr};
    QEL::VY7::Curve::CKXCurve pressure{67, nullptr};
};

class VentilatorFixture : public CHubFixture {
public:
    VentilatorFixture() {
        Listener().SetFrameReady(1);
        Vtlt().SetTickSource([this] { return tick; });
    }
    CVtltListener& Vtlt() { return Hub().GetVtltListener(); }
    void Send(std::uint32_t n, int second) {
        const VtltRealtimeData data = Packet(n);
        Vtlt().OnGetRealTimingData(&data, Arrival(second));
    }

    std::uint32_t tick = 5000;
};

} // namespace

TEST(VentilatorListener, RecordsBesideTheNightWithoutTheFirstThreePacketsAndWithGapsClosed) {
    VentilatorFixture f;
    LogCapture log;
    f.Send(1, 0);
    f.Send(2, 1);
    f.Send(3, 2);
    EXPECT_EQ(f.Vtlt().GetPackets(), 0);
    f.Send(9, 3); // before the time base: only kept for the display
    f.tick += 200;
    f.Vtlt().SetRecorderSecond(5);
    f.Vtlt().SyncTimeBase();
    ASSERT_TRUE(f.Vtlt().IsTimeBaseFixed());
    EXPECT_EQ(log.Count(log4cplus::WARN_LOG_LEVEL), 0) << "the dropped packets left no packet number";

    f.Send(10, 4);
    f.Send(11, 5);
    f.Send(13, 7);
    EXPECT_EQ(log.Count(log4cplus::WARN_LOG_LEVEL), 1) << log.Dump();
    EXPECT_NE(log.Dump().find("Vtlt loss packet:1"), std::string::npos) << log.Dump();
    EXPECT_EQ(f.Vtlt().GetPackets(), 3);

    int count = 0;
    const int* device = f.Vtlt().GetRecording().GetDeviceTime(count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<int>(device, device + count), (std::vector<int>{0, 1000, 3000}));
    f.Vtlt().CloseRecording();

    const fs::path folder = f.Root() / "record" / "PC_RawData" / "Vtlt_RawData";
    const auto pressure = ReadFile(folder / "Signal1.dat");
    const auto flow = ReadFile(folder / "Signal2.dat");
    const auto leak = ReadFile(folder / "Signal3.dat");
    ASSERT_EQ(pressure.size(), 512u + 3 * 50);
    ASSERT_EQ(flow.size(), 512u + 3 * 50);
    ASSERT_EQ(leak.size(), 512u + 3 * 2);
    EXPECT_EQ(Le16(pressure, 512 + 50), 1100) << "11's samples";
    EXPECT_EQ(Le16(pressure, 512 + 100), 1300) << "13's samples follow 11's directly";
    EXPECT_EQ(Le16(flow, 512 + 100 + 48), 1374);
    EXPECT_EQ(Le16(leak, 512 + 4), 13);

    const std::string script = R"(
import struct
labels = [(67, 25, b'CPAP-Press\0', b'cmH2O\0'), (65, 25, b'CPAP-Flow\0', b'L/min\0'), (66, 1, b'CPAP-Leak\0', b'L/min\0')]
for i, (code, rate, label, unit) in enumerate(labels):
    with open(r')" + folder.string() +
                               R"(/Signal%d.dat' % (i + 1), 'rb') as f:
        h = f.read(512)
    assert struct.unpack_from('<IIIiii', h, 0)[:3] == (0x35107438, 2, 512)
    assert struct.unpack_from('<ii', h, 20) == (0x10000, 0x10000)
    assert struct.unpack_from('<iIHB', h, 92) == (3, code, rate, 2), struct.unpack_from('<iIHB', h, 92)
    assert struct.unpack_from('<dd', h, 104) == (1.0, 1.0)
    assert h[120:120 + len(label)] == label and h[152:152 + len(unit)] == unit
    assert struct.unpack_from('<HBBBBB', h, 208) == (2000, 1, 1, 0, 0, 10), struct.unpack_from('<HBBBBB', h, 208)
    assert struct.unpack_from('<HBBBBB', h, 216) == (2026, 1, 10, 1, 0, 4)
    assert struct.unpack_from('<h', h, 224)[0] == 200
print('ok')
)";
    int exitCode = 0;
    const std::string out = RunPython(script, exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_EQ(out, "ok\n");
}

// A ventilator switched off and on numbers its packets from 1 each time:
// every session goes on after what is stored, however often it comes, each
// packet read back at its own second (packets lost in a session keep their
// gap; a reader closes gaps of a second or two), the time index never
// stepping back.
TEST(VentilatorListener, AVentilatorNumberingAfreshEveryTimeGoesOnAfterWhatIsStored) {
    struct Session {
        std::uint32_t last;      // numbered 1 to last
        std::uint32_t lostFirst; // packets that never arrive, from this one on
        std::uint32_t lostCount;
    };
    const Session sessions[] = {{20, 0, 0}, {12, 0, 0}, {14, 6, 3}, {30, 0, 0}, {6, 0, 0}};
    VentilatorFixture f;
    LogCapture log;
    struct Stored {
        int second;
        int tag;
    };
    std::vector<Stored> expected;
    int arrival = 0;
    int second = 0;
    for (std::size_t s = 0; s < std::size(sessions); ++s) {
        if (s > 0)
            f.Vtlt().OnDisconnected();
        for (std::uint32_t n = 1; n <= sessions[s].last; ++n) {
            ++arrival;
            if (n >= sessions[s].lostFirst && n < sessions[s].lostFirst + sessions[s].lostCount) {
                ++second;
                continue;
            }
            const int tag = static_cast<int>(s + 1) * 100 + static_cast<int>(n);
            const VtltRealtimeData data = Packet(n, tag);
            f.Vtlt().OnGetRealTimingData(&data, Arrival(arrival));
            if (s == 0 && n == 4) {
                // The first session's fourth packet fixes the time base; the recording starts after it.
                f.Vtlt().SetRecorderSecond(5);
                f.Vtlt().SyncTimeBase();
                ASSERT_TRUE(f.Vtlt().IsTimeBaseFixed());
            }
            if (n > 3 && !(s == 0 && n == 4))
                expected.push_back({second++, tag});
        }
    }
    EXPECT_EQ(f.Vtlt().GetPackets(), static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(f.Vtlt().GetLost(), 3) << log.Dump();
    EXPECT_EQ(f.Vtlt().GetLostWrite(), 0);
    f.Vtlt().CloseRecording();

    QEL::VY7::Buffer::CKXBuffer stored(600, 0, 0);
    ASSERT_EQ(stored.Open(f.Root() / "record" / "PC_RawData" / "Vtlt_RawData",
                          QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0),
              1);
    int count = 0;
    const int* device = stored.GetDeviceTime(count);
    std::vector<int> seconds;
    for (const Stored& packet : expected)
        seconds.push_back(packet.second * 1000);
    EXPECT_EQ(std::vector<int>(device, device + count), seconds) << "each session after the one before";
    for (const Stored& packet : expected) {
        const int from = packet.second * 1000;
        int leak = 0;
        const std::uint16_t* leakAt = stored.GetSecondsIn(CVtltListener::kLeak, from, from + 1000, leak);
        ASSERT_EQ(leak, 1) << "second " << packet.second;
        EXPECT_EQ(leakAt[0], packet.tag) << "second " << packet.second;
        int samples = 0;
        const std::uint16_t* pressure =
            stored.GetSecondsIn(CVtltListener::kPressure, from, from + 1000, samples);
        ASSERT_EQ(samples, 25) << "second " << packet.second;
        EXPECT_EQ(pressure[0], packet.tag * 100) << "second " << packet.second;
        EXPECT_EQ(pressure[24], packet.tag * 100 + 24) << "second " << packet.second;
        const std::uint16_t* flow = stored.GetSecondsIn(CVtltListener::kFlow, from, from + 1000, samples);
        ASSERT_EQ(samples, 25) << "second " << packet.second;
        EXPECT_EQ(flow[13], packet.tag * 100 + 63) << "second " << packet.second;
    }
}

TEST(VentilatorListener, PacketsArePlacedInStepBehindAndAheadOfTheRecorder) {
    VentilatorFixture f;
    LiveCurves curves(f.Vtlt());
    auto& [leak, flow, pressure] = curves;
    for (std::uint32_t n = 1; n <= 3; ++n)
        f.Send(n, 0);
    f.tick = 1000;
    f.Send(100, 1);
    f.tick = 1300;
    f.Vtlt().SetRecorderSecond(10);
    f.Vtlt().SyncTimeBase();
    ASSERT_EQ(f.Vtlt().GetTickOffset(), 300);
    ASSERT_EQ(leak.GetPointCount(), 1);
    EXPECT_EQ(leak.GetHAxisDataMax(), 9700);

    f.Send(101, 2); // one second on, in step
    EXPECT_EQ(leak.GetHAxisDataMax(), 10700);
    EXPECT_EQ(flow.GetHAxisDataMax(), 10700 + 24 * 40);
    EXPECT_EQ(flow.GetPointCount(), 2 * 25);

    f.Vtlt().SetRecorderSecond(14); // the recorder ran on: the packet is behind
    f.Send(102, 3);
    EXPECT_EQ(leak.GetHAxisDataMax(), 14700);
    EXPECT_EQ(f.Vtlt().GetSyncPacketNumber(), 97);

    // Far ahead in four successive recorder seconds: three are held, the
    // fourth shifts the mapping and the last held packet is drawn.
    const int before = leak.GetPointCount();
    const std::uint32_t packets[] = {106, 107, 108, 109};
    for (int i = 0; i < 4; ++i) {
        f.Vtlt().SetRecorderSecond(14 + i);
        f.Send(packets[i], 4 + i);
        if (i < 3) {
            EXPECT_EQ(leak.GetPointCount(), before) << "held " << packets[i];
        }
    }
    EXPECT_EQ(leak.GetPointCount(), before + 1);
    EXPECT_EQ(leak.GetHAxisDataMax(), 16700);
    EXPECT_EQ(f.Vtlt().GetSyncPacketNumber(), 101);
    EXPECT_EQ(f.Vtlt().GetPackets(), 6) << "the recording has every packet the display held back";
}

TEST(VentilatorListener, ADiskThatFillsIsAnAlarmAndThePacketsGoOnAfterAGapOnceItTakesThemAgain) {
    VentilatorFixture f;
    for (std::uint32_t n = 1; n <= 3; ++n)
        f.Send(n, static_cast<int>(n));
    f.Send(9, 3); // the time base follows it
    f.Vtlt().SetRecorderSecond(0);
    f.Vtlt().SyncTimeBase();
    ASSERT_TRUE(f.Vtlt().IsTimeBaseFixed());
    f.Send(10, 4);
    std::uint32_t n = 11;
    const auto index = [&] {
        int count = 0;
        const int* device = f.Vtlt().GetRecording().GetDeviceTime(count);
        return std::vector<int>(device, device + count);
    };
    const auto packetsHeld = [&] {
        std::vector<int> held;
        for (std::uint32_t code : {CVtltListener::kPressure, CVtltListener::kFlow, CVtltListener::kLeak}) {
            auto* channel = f.Vtlt().GetRecording().GetChannelByID(code);
            held.push_back((channel->GetLength() - 512) / channel->GetDataBytesPerSecond());
        }
        return held;
    };
    {
        // Room for the first write-buffer time of pressure, not of flow.
        QEL::VY7::Buffer::CSmallDisk::Scope disk(2000);
        for (; n < 120 && f.Owner().alarms.empty(); ++n)
            f.Send(n, static_cast<int>(n) - 6);
        ASSERT_EQ(f.Owner().alarms.size(), 1u) << "the disk never filled";
        EXPECT_EQ(f.Owner().alarms[0].rfind("daq_alarm_ventilator_not_written", 0), 0u)
            << f.Owner().alarms[0];
        const std::vector<int> stored = index();
        ASSERT_FALSE(stored.empty());
        const int count = static_cast<int>(stored.size());
        EXPECT_EQ(packetsHeld(), std::vector<int>(3, count)) << "the index holds what every channel holds";
        const std::int64_t cut = f.Vtlt().GetLostWrite();
        for (int i = 0; i < 3; ++i, ++n)
            f.Send(n, static_cast<int>(n) - 6);
        EXPECT_EQ(index(), stored);
        EXPECT_EQ(f.Vtlt().GetLostWrite(), cut + 3) << "every packet the disk refuses is counted";

        QEL::VY7::Buffer::CSmallDisk::Free(1 << 20);
        for (int i = 0; i <= CVtltListener::kWriteRetryPackets; ++i, ++n)
            f.Send(n, static_cast<int>(n) - 6);
        const std::vector<int> after = index();
        ASSERT_GT(after.size(), stored.size());
        EXPECT_EQ(after.back(), static_cast<int>(n - 1 - 10) * 1000)
            << "the packets go on at their own place";
        EXPECT_EQ(f.Vtlt().GetLostWrite() + static_cast<std::int64_t>(after.size()),
                  static_cast<std::int64_t>(n - 10))
            << "every packet is stored or counted lost";
        EXPECT_EQ(f.Owner().alarms.size(), 1u);
    }
    EXPECT_EQ(f.Vtlt().SettleRecording(), 1);
    const int count = static_cast<int>(index().size());
    f.Vtlt().CloseRecording();
    const fs::path folder = f.Root() / "record" / "PC_RawData" / "Vtlt_RawData";
    EXPECT_EQ(fs::file_size(folder / "Signal.time"), 512u + 8u * static_cast<unsigned>(count));
    EXPECT_EQ(fs::file_size(folder / "Signal1.dat"), 512u + 50u * static_cast<unsigned>(count));
    EXPECT_EQ(fs::file_size(folder / "Signal3.dat"), 512u + 2u * static_cast<unsigned>(count));
}

TEST(VentilatorListener, LiveCurvesAndRecordingHoldEachSeriesWhereAndAsTheRecordHasIt) {
    VentilatorFixture f;
    LiveCurves curves(f.Vtlt());
    auto& [leak, flow, pressure] = curves;
    // 8 cmH2O with its breathing swing, a flow that runs below zero breathing
    // out and a leak a sensor puts just below zero, in the record's 0.1 steps.
    const auto breath = [](std::uint32_t n, int flowValue, int leakValue) {
        VtltRealtimeData data = Packet(n);
        auto* bytes = reinterpret_cast<unsigned char*>(&data);
        const auto put = [&](const QEL::Vtlt::Device::VtltSeries& series, int i, int value) {
            const auto raw = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
            bytes[series.offset + 2 * i] = static_cast<unsigned char>(raw);
            bytes[series.offset + 2 * i + 1] = static_cast<unsigned char>(raw >> 8);
        };
        for (int i = 0; i < 25; ++i) {
            put(QEL::Vtlt::Device::kVtltPressure, i, 80 + flowValue / 60);
            put(QEL::Vtlt::Device::kVtltFlow, i, flowValue);
        }
        put(QEL::Vtlt::Device::kVtltLeak, 0, leakValue);
        return data;
    };
    for (std::uint32_t n = 1; n <= 3; ++n)
        f.Send(n, 0);
    f.Send(9, 1);
    f.Vtlt().SetRecorderSecond(3);
    f.Vtlt().SyncTimeBase();
    const int flows[] = {300, -35, -300, 0};
    for (int i = 0; i < 4; ++i) {
        f.Vtlt().SetRecorderSecond(4 + i);
        const VtltRealtimeData data = breath(10 + static_cast<std::uint32_t>(i), flows[i], i - 2);
        f.Vtlt().OnGetRealTimingData(&data, Arrival(2 + i));
    }
    // The live curves: each second's 25 samples as the device meant them.
    std::vector<int> flowSeen;
    for (const auto& point : flow.GetPoints())
        flowSeen.push_back(point.GetVAxisValue());
    ASSERT_EQ(flowSeen.size(), 25u * 5);
    EXPECT_EQ(std::vector<int>(flowSeen.begin() + 25, flowSeen.begin() + 50), std::vector<int>(25, 300));
    EXPECT_EQ(std::vector<int>(flowSeen.begin() + 50, flowSeen.begin() + 75), std::vector<int>(25, -35));
    EXPECT_EQ(flowSeen[75], -300);
    EXPECT_EQ(pressure.GetPoints()[50].GetVAxisValue(), 80) << "8.0 cmH2O in the box, not the flow";
    EXPECT_EQ(pressure.GetPoints()[75].GetVAxisValue(), 75);
    EXPECT_EQ(leak.GetPoints().back().GetVAxisValue(), 1);
    EXPECT_EQ(leak.GetPoints()[2].GetVAxisValue(), -1);

    // The recording holds the bytes as received, pressure in CPAP-Press.
    f.Vtlt().CloseRecording();
    const fs::path folder = f.Root() / "record" / "PC_RawData" / "Vtlt_RawData";
    const auto signed16 = [](const std::vector<unsigned char>& bytes, std::size_t at) {
        return static_cast<int>(static_cast<std::int16_t>(Le16(bytes, at)));
    };
    const auto pressureFile = ReadFile(folder / "Signal1.dat");
    const auto flowFile = ReadFile(folder / "Signal2.dat");
    const auto leakFile = ReadFile(folder / "Signal3.dat");
    ASSERT_EQ(flowFile.size(), 512u + 4 * 50);
    EXPECT_EQ(std::string(pressureFile.begin() + 120, pressureFile.begin() + 130), "CPAP-Press");
    EXPECT_EQ(signed16(pressureFile, 512 + 50), 80);
    EXPECT_EQ(signed16(flowFile, 512 + 50), -35);
    EXPECT_EQ(signed16(flowFile, 512 + 100 + 48), -300);
    EXPECT_EQ(signed16(leakFile, 512), -2);
}

TEST(VentilatorListener, ADeviceThatFailsItsChallengeIsAnAlarmNamingItOncePerAddress) {
    VentilatorFixture f;
    LogCapture log;
    f.Vtlt().OnChallengeFailed("192.168.4.20:40312", "/opt/kestrov/keys/VtltPublicKey.pem");
    ASSERT_EQ(f.Owner().alarms.size(), 1u);
    const std::string& alarm = f.Owner().alarms[0];
    EXPECT_EQ(alarm.rfind("daq_alarm_ventilator_refused", 0), 0u) << alarm;
    EXPECT_NE(alarm.find("192.168.4.20:40312"), std::string::npos) << alarm;
    EXPECT_NE(alarm.find("/opt/kestrov/keys/VtltPublicKey.pem"), std::string::npos) << alarm;
    EXPECT_NE(log.Dump().find("Ventilator at 192.168.4.20:40312 refused"), std::string::npos) << log.Dump();

    // The same device calling again is logged, not told again; another one is told.
    f.Vtlt().OnChallengeFailed("192.168.4.20:40318", "/opt/kestrov/keys/VtltPublicKey.pem");
    EXPECT_EQ(f.Owner().alarms.size(), 1u);
    EXPECT_NE(log.Dump().find("192.168.4.20:40318"), std::string::npos);
    f.Vtlt().OnChallengeFailed("192.168.4.21:40400", "/opt/kestrov/keys/VtltPublicKey.pem");
    EXPECT_EQ(f.Owner().alarms.size(), 2u);
    EXPECT_EQ(f.Vtlt().GetPackets(), 0);

    // Before the main window the device list tells it.
    struct Rows : QEL::DAq::CIDeviceListRows {
        void AddRecorderRow(QEL::DAq::CWndVY7*) override {}
        void AddVentilatorRow(QEL::Titration::CQelVtlt*) override {}
        void RemoveRow(const void*) override {}
        void ShowAlarm(const std::string& text) override { alarms.push_back(text); }
        std::vector<std::string> alarms;
    } rows;
    f.Hub().SetOwner(nullptr);
    f.Hub().SetDeviceList(&rows);
    f.Vtlt().OnChallengeFailed("10.0.0.7:50000", "keys/VtltPublicKey.pem");
    f.Hub().SetDeviceList(nullptr);
    f.Hub().SetOwner(&f.Owner());
    ASSERT_EQ(rows.alarms.size(), 1u);
    EXPECT_NE(rows.alarms[0].find("10.0.0.7:50000"), std::string::npos);
}

namespace {

// Seconds [from, to) of a recorded night with the ventilator's packet
// `second + 10 - pause` just before each of the recorder's seconds.
void NightWithVentilator(CHubFixture& f, int from, int to, int pause = 0) {
    for (int s = from; s < to; ++s) {
        const VtltRealtimeData data = Packet(static_cast<std::uint32_t>(s + 10 - pause));
        f.Hub().GetVtltListener().OnGetRealTimingData(&data, NightArrival(s));
        f.Second(s);
    }
}

std::vector<int> Index(CVtltListener& listener) {
    int count = 0;
    const int* device = listener.GetRecording().GetDeviceTime(count);
    return std::vector<int>(device, device + count);
}

// The ventilator that takes part in the night.
void SetupOf(CHubFixture& f, const std::wstring& serial) {
    f.Hub().GetVtlt().Model().SetDeviceInfo(2, serial);
    f.Hub().GetVtltListener().OnGetSetup();
}

// What a kill leaves on the disk of a night with ventilator ESIM00000001
// (nothing of the write buffers), copied into `left`.
void KilledNightWithVentilator(CFakeRecorder& recorder, const fs::path& left) {
    fs::remove_all(left);
    CHubFixture killed;
    killed.Hub().GetVtltListener().SetTickSource([] { return 7000u; });
    SetupOf(killed, L"ESIM00000001");
    killed.StartNight(recorder);
    NightWithVentilator(killed, 1, 71);
    ASSERT_GT(killed.Hub().GetVtltListener().GetPackets(), 60);
    fs::copy(killed.Root() / "record", left, fs::copy_options::recursive);
}

class VentilatorRejoins : public testing::TestWithParam<int> {};

} // namespace

// The acquisition killed in a night with the ventilator connected and
// started again: the night goes on in its folder, and so does the
// ventilator's recording when the ventilator rejoins, its bytes kept, the
// packets missed counted lost. Every packet is drawn where it arrived, in a
// window from the part kept before the kill and in one after the restart,
// whether the ventilator numbered on while away or (paused) not.
TEST_P(VentilatorRejoins, AContinuedNightAndGoesOnInTheNightsRecordingDrawnWhereItArrived) {
    const int pause = GetParam();
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    const fs::path left = fs::path(testing::TempDir()) / ("acq-left-vent-" + std::to_string(::getpid()));
    KilledNightWithVentilator(recorder, left);
    CHubFixture f;
    const fs::path record = f.Root() / "record";
    const fs::path vent = record / "PC_RawData" / "Vtlt_RawData";
    fs::copy(left, record, fs::copy_options::recursive);
    fs::remove_all(left);
    std::map<std::string, std::vector<unsigned char>> before;
    for (const auto& entry : fs::directory_iterator(vent))
        before[entry.path().filename().string()] = ReadFile(entry.path());
    const std::size_t kept = (before.at("Signal.time").size() - 512) / 8;
    ASSERT_GT(kept, 0u) << "the first part of the ventilator's night reached the disk";

    CVtltListener& listener = f.Hub().GetVtltListener();
    listener.SetTickSource([] { return 9000u; });
    SetupOf(f, L"ESIM00000001");
    f.Configure(recorder);
    f.MakeReady();
    f.Status(100);
    NightWithVentilator(f, 101, 121, pause);
    ASSERT_TRUE(f.Listener().IsContinuedNight());
    EXPECT_TRUE(f.Owner().alarms.empty()) << f.Owner().alarms.front();
    EXPECT_EQ(listener.GetLostWrite(), 0);
    // Three packets after each connection are dropped; the night being
    // recorded, the fourth is stored (14 in the killed night), and from
    // packet 114 - pause on each after what the disk kept.
    const int firstKilled = 14;
    const int firstAfter = 114 - pause;
    EXPECT_EQ(listener.GetPackets(), 17);
    std::vector<int> expected;
    for (int p = 0; p < static_cast<int>(kept); ++p)
        expected.push_back(p * 1000);
    for (int n = firstAfter; n < firstAfter + 17; ++n)
        expected.push_back((n - firstKilled) * 1000);
    EXPECT_EQ(Index(listener), expected) << "packets at their place, 14 the first one stored";
    EXPECT_EQ(listener.GetLost(), firstAfter - (firstKilled + static_cast<int>(kept)))
        << "the packets the restart lost";

    listener.GetRecording().Flush(1);
    f.Listener().GetRecording().Flush(1);
    for (const auto& [name, bytes] : before) {
        if (name == "SignalCfg.kxft")
            continue;
        const std::vector<unsigned char> now = ReadFile(vent / name);
        const std::size_t perSecond = name == "Signal.time" ? 8 : name == "Signal3.dat" ? 2 : 50;
        const std::size_t keptBytes = std::min(bytes.size(), 512 + kept * perSecond);
        ASSERT_GE(now.size(), keptBytes) << name;
        EXPECT_TRUE(
            std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keptBytes), now.begin()))
            << name << " was written over";
    }

    // The review's model draws the flow after the restart from the continued
    // recording: packet n arrived 500 ms into the night's second
    // n + pause - 10, 250 ms after that second's status packet.
    QEL::VY7::Buffer::CKXBuffer night(600, 0, 0);
    QEL::VY7::Buffer::CKXBuffer ventilator(600, 0, 0);
    ASSERT_EQ(night.Open(record / "PC_RawData", QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0), 1);
    ASSERT_EQ(ventilator.Open(vent, QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0), 1);
    CVY7ChannelHistory model;
    model.LoadChannels({AcqTest::Definition(65, 25, "Vtlt Flow", "L/min")});
    const int keptUpTo = firstKilled + static_cast<int>(kept) - 1; // the last packet the disk kept
    for (const int windowFrom : {104000, 10000}) {
        QEL::VY7::Curve::CKXContainer window;
        window.SetHAxisRange(windowFrom, 121000);
        QEL::VY7::Curve::CKXCurve* curve = window.AddCurve(0, QEL::VY7::Curve::CKXCurve::TypeWaveform, 1);
        curve->SetUserData(reinterpret_cast<std::uintptr_t>(model.GetChannelInfo(65)));
        model.FillData(windowFrom, 121000, nullptr, curve, &night, &ventilator, 1);
        ASSERT_GE(curve->GetPointCount(), 25 * 10);
        int afterRestart = 0;
        for (const auto& point : curve->GetPoints()) {
            const int n = (point.GetVAxisValue() - 50) / 100;
            const int i = (point.GetVAxisValue() - 50) % 100;
            const bool later = n >= firstAfter;
            ASSERT_TRUE(later ? n < firstAfter + 17 : n <= keptUpTo && windowFrom < 104000)
                << "value " << point.GetVAxisValue() << " at " << point.GetHAxisValue();
            afterRestart += later ? 1 : 0;
            const int arrivedIn = n + (later ? pause : 0) - 10;
            ASSERT_NEAR(point.GetHAxisValue(), arrivedIn * 1000 + 250 + 40 * i, 100)
                << "packet " << n << " in the window from " << windowFrom;
        }
        EXPECT_GE(afterRestart, 25 * 10) << "the window from " << windowFrom;
    }
}

INSTANTIATE_TEST_SUITE_P(VentilatorListener, VentilatorRejoins, testing::Values(0, 25),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("NumberingOnWhileAway")
                                                    : std::string("NumberingPausedWhileAway");
                         });

// A ventilator other than the night's, told the same way whichever way it is
// refused: by the link, which expects the night's ventilator, or by the
// night's recording continued after a restart, which names the night's
// ventilator when the other one connects first. One alarm in its own words
// naming both serials (never the words that the night's ventilator is not
// recorded), its packets counted as not recorded, nothing of it stored; the
// night's ventilator goes on when it comes back.
TEST(VentilatorListener, AnotherVentilatorIsToldNotRecordedWhicheverWayItIsRefused) {
    QEL::LANGPACK::CQelLangPack english;
    ASSERT_EQ(english.LoadFile(fs::path(SUITE_SOURCE_DIR) / "resources" / "lang" / "English.lang"), 1);
    QEL::LANGPACK::CQelLangPack* const before = QEL::LANGPACK::CQelLangPack::Current();
    QEL::LANGPACK::CQelLangPack::SetCurrent(&english);
    struct Restore {
        QEL::LANGPACK::CQelLangPack* before;
        ~Restore() { QEL::LANGPACK::CQelLangPack::SetCurrent(before); }
    } restore{before};
    const std::string secondText = english["daq_alarm_ventilator_second_not_recorded"];
    const std::string nightNotRecorded = english["daq_alarm_ventilator_not_recorded"];
    ASSERT_NE(secondText, "daq_alarm_ventilator_second_not_recorded") << "English has the text";
    const std::string expectedAlarm = secondText + "\nESIM00000002 (the night's ventilator: ESIM00000001)";
    ASSERT_EQ(expectedAlarm.find(nightNotRecorded), std::string::npos);
    CFakeRecorder recorder("J8P-1", kDeviceJ8Pro);
    {
        // The night's ventilator took part and left; the other one calls twice.
        VentilatorFixture f;
        SetupOf(f, L"ESIM00000001");
        f.StartNight(recorder);
        NightWithVentilator(f, 1, 21);
        const std::int64_t stored = f.Vtlt().GetPackets();
        ASSERT_GT(stored, 10);
        f.Vtlt().OnDisconnected();
        for (int call = 0; call < 2; ++call) {
            f.Vtlt().OnStrangerRefused("ESIM00000002", "ESIM00000001");
            for (int s = 21 + 10 * call; s < 31 + 10 * call; ++s) {
                f.Vtlt().OnStrangerRealtime();
                f.Second(s);
            }
        }
        ASSERT_EQ(f.Owner().alarms.size(), 1u) << "one alarm for both calls";
        EXPECT_EQ(f.Owner().alarms[0], expectedAlarm);
        EXPECT_EQ(f.Vtlt().GetLostWrite(), 20) << "every packet of the other one";
        EXPECT_EQ(f.Vtlt().GetPackets(), stored);
    }
    const fs::path left = fs::path(testing::TempDir()) / ("acq-left-other-" + std::to_string(::getpid()));
    KilledNightWithVentilator(recorder, left);
    CHubFixture f;
    const fs::path vent = f.Root() / "record" / "PC_RawData" / "Vtlt_RawData";
    fs::copy(left, f.Root() / "record", fs::copy_options::recursive);
    fs::remove_all(left);
    const std::vector<unsigned char> kept = ReadFile(vent / "Signal2.dat");
    CVtltListener& listener = f.Hub().GetVtltListener();
    // The other ventilator connects first to the continued night.
    SetupOf(f, L"ESIM00000002");
    EXPECT_EQ(f.Hub().GetVtlt().GetExpectedSerial(), L"ESIM00000002");
    f.Configure(recorder);
    f.MakeReady();
    f.Status(100);
    NightWithVentilator(f, 101, 121, 90);
    ASSERT_TRUE(f.Listener().IsContinuedNight());
    ASSERT_EQ(f.Owner().alarms.size(), 1u);
    EXPECT_EQ(f.Owner().alarms[0], expectedAlarm);
    EXPECT_EQ(f.Hub().GetVtlt().GetExpectedSerial(), L"ESIM00000001") << "the link expects the night's one";
    EXPECT_EQ(listener.GetSerial(), "ESIM00000001");
    EXPECT_EQ(listener.GetPackets(), 0);
    EXPECT_EQ(listener.GetLostWrite(), 121 - 104)
        << "every packet of the recorded night after the three dropped";
    EXPECT_EQ(ReadFile(vent / "Signal2.dat"), kept) << "nothing of it in the night's recording";

    // The link refuses it from then on: told once, its packets counted.
    listener.OnStrangerRefused("ESIM00000002", "ESIM00000001");
    listener.OnStrangerRealtime();
    EXPECT_EQ(f.Owner().alarms.size(), 1u);
    EXPECT_EQ(listener.GetLostWrite(), 121 - 104 + 1);

    // The night's ventilator comes back and goes on in its recording.
    listener.OnDisconnected();
    SetupOf(f, L"ESIM00000001");
    NightWithVentilator(f, 121, 141);
    EXPECT_EQ(f.Owner().alarms.size(), 1u);
    EXPECT_EQ(listener.GetPackets(), 141 - 121 - 3);
    EXPECT_EQ(listener.GetLostWrite(), 121 - 104 + 1);
}

namespace {

struct UnrecordableCase {
    const char* name;
    bool fileInItsPlace;          // a file where the recording's folder goes
    bool anotherNightsVentilator; // the folder holds a recording, and the night was not continued
};

class VentilatorRecordingRefused : public testing::TestWithParam<UnrecordableCase> {};

} // namespace

// A ventilator recording that cannot be made for the night being recorded:
// one alarm saying why, every packet counted lost, and the recording made as
// soon as it can be.
TEST_P(VentilatorRecordingRefused, IsAnAlarmAndEveryPacketCountsLost) {
    const UnrecordableCase& c = GetParam();
    VentilatorFixture f;
    const fs::path folder = f.Root() / "record" / "PC_RawData" / "Vtlt_RawData";
    fs::create_directories(folder.parent_path());
    if (c.fileInItsPlace)
        std::ofstream(folder) << "not a folder";
    if (c.anotherNightsVentilator) {
        fs::create_directories(folder);
        std::ofstream(folder / "Signal.time") << std::string(600, 'x');
    }
    LogCapture log;
    for (std::uint32_t n = 1; n <= 4; ++n)
        f.Send(n, static_cast<int>(n));
    f.Vtlt().SetRecorderSecond(0);
    f.Vtlt().SyncTimeBase();
    ASSERT_TRUE(f.Vtlt().IsTimeBaseFixed());
    for (std::uint32_t n = 5; n <= 14; ++n)
        f.Send(n, static_cast<int>(n));
    ASSERT_EQ(f.Owner().alarms.size(), 1u);
    EXPECT_EQ(f.Owner().alarms[0].rfind("daq_alarm_ventilator_not_recorded\n", 0), 0u) << f.Owner().alarms[0];
    EXPECT_NE(f.Owner().alarms[0].find(c.fileInItsPlace ? "cannot be made" : "of another night"),
              std::string::npos)
        << f.Owner().alarms[0];
    EXPECT_NE(log.Dump().find("Create vtlt data file fail!"), std::string::npos) << log.Dump();
    EXPECT_EQ(f.Vtlt().GetLostWrite(), 10) << "every packet of the recorded night";
    EXPECT_EQ(f.Vtlt().GetPackets(), 0);

    // Once the way is free the recording is made; the alarm is not told again.
    fs::remove_all(folder);
    f.Send(15, 15);
    f.Send(16, 16);
    EXPECT_EQ(f.Vtlt().GetPackets(), 2);
    EXPECT_EQ(f.Vtlt().GetLostWrite(), 10);
    EXPECT_EQ(f.Owner().alarms.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(VentilatorListener, VentilatorRecordingRefused,
                         testing::Values(UnrecordableCase{"AFileWhereItsFolderGoes", true, false},
                                         UnrecordableCase{"AnotherNightsVentilatorInItsFolder", false, true}),
                         [](const testing::TestParamInfo<UnrecordableCase>& info) {
                             return std::string(info.param.name);
                         });
