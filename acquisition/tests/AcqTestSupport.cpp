/*
 * Drives a device hub without hardware. The fixture lays out a scratch folder, registers it as the
 * suite's paths and loads a small channel table; its packet makers then fill records byte by byte
 * and hand them straight to the listener's handlers, so time passes only as the packets state it.
 * A night runs from Configure through MakeReady to the status packet of second 0, and goes on with
 * Second. The free functions at the end read a finished recording back or build expected values.
 */
#include "acquisition/tests/AcqTestSupport.h"

#include "comm/devproto/VY7Messages.h"
#include "platform/win32/WindowFunctions.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CommonModule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace AcqTest {

using namespace QEL::Comm::VY7;

CFakeRecorder::CFakeRecorder(std::string serialNumber, unsigned modelCode, QEL::Comm::COMM_TYPE type)
    : serial(std::move(serialNumber)), model(modelCode), m_type(type) {
    // The other 15 slots stay 0 from the header's initialiser.
    channels[0] = CHubFixture::kEeg;
}

QEL::VY7::Entity::ChannelInfo Definition(int code, int rate, const std::string& name,
                                         const std::string& unit) {
    QEL::VY7::Entity::ChannelInfo info;
    info.WaveNumber = code;
    info.WaveSampleFrequency = rate;
    info.WaveName = name;
    info.DataUnit = unit;
    info.K = 1.0;
    info.LowPassFrequencyCurrent = -1;
    info.HighPassFrequencyCurrent = -1;
    info.NotchFilterFlagCurrent = 0;
    return info;
}

CHubFixture::CHubFixture(bool withSystemDatabase) : m_previousPaths(QEL::VY7::Common::GetCommonAppPath()) {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->name()) : "x";
    // A parameterised test has a slash in its name; "Reads/0" becomes "Reads_0", so the folder
    // stays one level deep. The process id keeps test runs side by side apart.
    for (char& c : name)
        c = c == '/' ? '_' : c;
    m_root = fs::path(testing::TempDir()) / ("acq-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(m_root);
    fs::create_directories(m_root / "battery");
    for (const char* name : QEL::VY7::Common::CVY7Battery::kFileNames)
        std::ofstream(m_root / "battery" / name)
            << "4.991,499\n5.001,500\n5.15,515\n5.25,525\n7.00,700\n10.00,1000\n";
    m_paths = std::make_unique<QEL::VY7::Common::CAppPath>(m_root / "app", "Acquisition", m_root / "data",
                                                           m_root / "documents", true);
    m_paths->SetUsrDataDir(m_root / "record");
    // The registered pointer is borrowed from m_paths, so the destructor has to put the previous
    // one back before m_paths goes.
    QEL::VY7::Common::InitCommonModule(QEL::VY7::Common::GetCommonLangPack(), m_paths.get());
    if (withSystemDatabase) {
        fs::create_directories(m_paths->GetSysDBPath().parent_path());
        QEL::VY7::Common::CInitDatabase::InitSysDB(m_paths->GetSysDBPath());
    }
    m_hub = std::make_unique<QEL::DAq::CDeviceHub>(m_loop, m_root / "battery");
    m_hub->SetOwner(&m_owner);
    m_hub->LoadChannels({Definition(30, 1, "Battery", "V"), Definition(21, 1, "SpO2", "%"),
                         Definition(31, 1, "Pulse Rate", "bpm"), Definition(19, 1, "BPI", ""),
                         Definition(16, 1, "Cpap", "hPa"), Definition(6, 50, "Flow", "uV"),
                         Definition(static_cast<int>(kEeg), 250, "EOG2-M2", "uV")});
    const std::uint32_t protocol[] = {kEeg, 21, 31, 19, 16, 6, 30};
    // The count has to match the array above; a code added there needs a definition in the table
    // too.
    m_hub->FilterChannelByProtocol(protocol, 7);
    m_hub->GetListener().SetFrameReady(1);
}

CHubFixture::~CHubFixture() {
    // Messages still queued are handled while the hub exists; the second pump takes what its end
    // may have posted. The old paths return before the members are destroyed, and the error code
    // keeps a failed removal from throwing out of the destructor.
    m_loop.PumpAll();
    m_hub.reset();
    m_loop.PumpAll();
    QEL::VY7::Common::InitCommonModule(QEL::VY7::Common::GetCommonLangPack(), m_previousPaths);
    std::error_code error;
    fs::remove_all(m_root, error);
}

void CHubFixture::Configure(CFakeRecorder& recorder) {
    m_hub->GetWnd().AcceptClient(&recorder);
    // The client has several bases, so it is cast to CIVY7Client before it becomes an integer; the
    // address of the whole object could differ from that of this base. Pumping right after the
    // post means the message is handled on return.
    QEL::Win32::PostMessage(m_hub->GetWnd().GetSafeHwnd(), WM_VY7_GET_CHANNEL_CONFIG, 0,
                            reinterpret_cast<QEL::Win32::LPARAM>(static_cast<CIVY7Client*>(&recorder)));
    m_loop.PumpAll();
}

// Writes two clocks: the recorder's into the content, shifted by m_recorderAhead, and the PC's
// into the arrival time, which ignores that shift. Second -1 gives 11:59:59 on the 10th and second
// 43200 gives midnight on the 11th. The month never advances, so times must stay within January.
void CHubFixture::StatusRecord(CVY7OtherData1Hz& record, int second, int spo2, int position,
                               int battery) const {
    // Seconds from 2026-01-10 12:00:00.
    const int deviceSecond = second + m_recorderAhead;
    const int day = 10 + (43200 + deviceSecond) / 86400;
    const int inDay = (43200 + deviceSecond) % 86400;
    // Low byte first: 700 is 0x02BC and is stored as BC, 02.
    auto put16 = [&](int offset, int value) {
        record.content[offset] = static_cast<unsigned char>(value & 0xFF);
        record.content[offset + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
    };
    put16(0, kBaseYear);
    record.content[2] = 1;
    record.content[3] = static_cast<unsigned char>(day);
    record.content[4] = static_cast<unsigned char>(inDay / 3600);
    record.content[5] = static_cast<unsigned char>(inDay / 60 % 60);
    record.content[6] = static_cast<unsigned char>(inDay % 60);
    put16(8, battery);
    put16(10, spo2);
    put16(12, 60);
    put16(14, position);
    put16(16, 55);
    // With 1001 ms per second, second 100 arrives at 43300350 ms of the day, 12:01:40.350, while
    // the recorder's clock reads 12:01:40; this is how a drift between the clocks is made.
    const long long arrivalMs = 43200000LL + static_cast<long long>(second) * m_pcMsPerSecond + 250;
    const long long arrivalInDay = arrivalMs % 86400000;
    record.arrivalTime.wYear = kBaseYear;
    record.arrivalTime.wMonth = 1;
    record.arrivalTime.wDay = static_cast<std::uint16_t>(10 + arrivalMs / 86400000);
    record.arrivalTime.wHour = static_cast<std::uint16_t>(arrivalInDay / 3600000);
    record.arrivalTime.wMinute = static_cast<std::uint16_t>(arrivalInDay / 60000 % 60);
    record.arrivalTime.wSecond = static_cast<std::uint16_t>(arrivalInDay / 1000 % 60);
    record.arrivalTime.wMilliseconds = static_cast<std::uint16_t>(arrivalInDay % 1000);
}

void CHubFixture::Status(int second, int spo2, int position, int battery) {
    CVY7OtherData1Hz record;
    StatusRecord(record, second, spo2, position, battery);
    Status(record);
}

void CHubFixture::Status(const CVY7OtherData1Hz& record) {
    m_hub->GetListener().OnOtherData1(const_cast<CVY7OtherData1Hz*>(&record));
}

void CHubFixture::Slow(int counter, int value) {
    CVY7OtherData50Hz record;
    record.content[0] = static_cast<unsigned char>(counter & 0xFF);
    record.content[1] = static_cast<unsigned char>((counter >> 8) & 0xFF);
    // Every sample of the packet gets the same value; a negative one goes in as two's complement,
    // so -2 is FE, FF.
    for (int i = 0; i < CVY7OtherData50Hz::kSampleCount; ++i) {
        record.content[2 + 2 * i] = static_cast<unsigned char>(value & 0xFF);
        record.content[3 + 2 * i] = static_cast<unsigned char>((value >> 8) & 0xFF);
    }
    m_hub->GetListener().OnOtherData2(&record);
}

void CHubFixture::Eeg(int counter, std::array<unsigned char, 3> bytes) {
    CVY7EEGECGData24 record;
    record.content[0] = static_cast<unsigned char>(counter & 0xFF);
    record.content[1] = static_cast<unsigned char>((counter >> 8) & 0xFF);
    for (int i = 0; i < CVY7EEGECGData24::kSampleCount; ++i)
        std::copy(bytes.begin(), bytes.end(), record.content + 2 + 3 * i);
    m_hub->GetListener().OnEEGECGData24(&record);
}

void CHubFixture::MakeReady() {
    // The status channels are ready after their first value, which a status
    // packet brings only after it was checked for the start.
    Status(-1);
    // Stops as soon as all channels are ready, or after 400 fast and 80 slow packets without
    // reporting a failure.
    for (int i = 0; i < 400 && m_hub->IsAllReady() == 0; ++i) {
        // The running counters are shared with Samples, so packet numbers continue from one call
        // to the next; the mask wraps 65535 to 0.
        Eeg(m_eegCounter++ & 0xFFFF);
        if (i % 5 == 0)
            Slow(m_slowCounter++ & 0xFFFF);
    }
}

void CHubFixture::Samples(int eegPackets) {
    for (int i = 0; i < eegPackets; ++i) {
        Eeg(m_eegCounter++ & 0xFFFF);
        // The index starts anew with each call, so the first packet always brings a slow one: 7
        // fast packets come with 2 slow ones, at 0 and 5.
        if (i % 5 == 0)
            Slow(m_slowCounter++ & 0xFFFF);
    }
}

void CHubFixture::Second(int second) {
    Samples(250);
    Status(second);
}

void CHubFixture::StartNight(CFakeRecorder& recorder) {
    Configure(recorder);
    MakeReady();
    // The first status packet to find every channel ready, hence the one that starts the
    // recording; sent before MakeReady it would not.
    Status(0);
}

// The day is fixed and the hour is not wrapped, so the second must lie from 0 to 43199; 3661 gives
// 13:01:01. The fixture's clock settings have no effect here.
QEL::Win32::SYSTEMTIME NightArrival(int second, int ms) {
    QEL::Win32::SYSTEMTIME t{};
    t.wYear = CHubFixture::kBaseYear;
    t.wMonth = 1;
    t.wDay = 10;
    t.wHour = static_cast<std::uint16_t>(12 + second / 3600);
    t.wMinute = static_cast<std::uint16_t>(second / 60 % 60);
    t.wSecond = static_cast<std::uint16_t>(second % 60);
    t.wMilliseconds = static_cast<std::uint16_t>(ms);
    return t;
}

std::map<std::uint32_t, double> HeldSeconds(QEL::VY7::Buffer::CKXBuffer& recording) {
    recording.Flush(0);
    std::map<std::uint32_t, double> held;
    int count = 0;
    const std::uint32_t* config = recording.GetChannelConfig(count);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t code = config[i] & 0xFFFF;
        auto* channel = recording.GetChannelByID(code);
        // The 512 bytes of the head are no samples: a length of 1512 at 500 bytes per second holds
        // 2.0 seconds. The flush above comes first so that buffered samples count.
        held[code] = static_cast<double>(channel->GetLength() - 512) / channel->GetDataBytesPerSecond();
    }
    return held;
}

std::string RunPython(const std::string& script, int& exitCode) {
    const fs::path file = fs::path(testing::TempDir()) / ("acq-py-" + std::to_string(::getpid()) + ".py");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before python3 opens it.
    std::ofstream(file) << script;
    std::string out;
    FILE* pipe = ::popen(("python3 " + file.string() + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        exitCode = -1;
        return out;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    // This is the wait status as pclose gives it, not the bare exit code: 0 is success, but a
    // script ending with 1 shows as 256 on Linux.
    exitCode = ::pclose(pipe);
    fs::remove(file);
    return out;
}

std::vector<int> DeviceIndex(QEL::DAq::CVY7Listener& listener) {
    int count = 0;
    const int* values = listener.GetRecording().GetDeviceTime(count);
    std::vector<int> seconds;
    // The index holds milliseconds, cut here to whole seconds; a null index gives an empty list.
    for (int i = 0; values != nullptr && i < count; ++i)
        seconds.push_back(values[i] / 1000);
    return seconds;
}

// Both ends are included, and a start above the end gives an empty list.
std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

} // namespace AcqTest
