// acq-headless: records one night without any window (test aid, not shipped).
// Listens on loopback for the recorder (and the ventilator), takes their
// connections and records the night as the acquisition does, into a data root
// the review program and its tools open (DIR/data, DIR/documents; the night in
// the record data folder under {GUID}, the GUID the recorder reports, which is
// that of the night's patient registered on it). A night this program was
// killed in goes on in its folder when its recorder comes back; a folder that
// holds any other night is left as it is and the night goes beside it. At the
// end it prints the night's GUID and folder and one summary line per stream. Exit 0
// when a night was recorded, 1 when none could be, 2 on bad usage, 3 when a
// night was recorded but the disk refused part of it, the ventilator's
// recording could not be created or continued, or a ventilator other than
// the night's was refused (lostwrite= says how much; alarms go to stderr as
// the technician would see them).
//
// The receive loop sleeps in the message queue until a link posts something
// or the next deadline (start time-out, idle exit) is due; the recorder link
// batches a streaming night's reads and wakes the loop once per batch, so it
// wakes some tens of times a second.

#include "acquisition/CDeviceHub.h"
#include "acquisition/CFixedMontage.h"
#include "acquisition/CIAcquisitionOwner.h"
#include "acquisition/CNightRecord.h"
#include "buffer/CSmallDisk.h"
#include "comm/devproto/vtlt/CVtltSettings.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/uitoolkit/CGUIDGenerator.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CTransPatientInfo.h"
#include "suitecommon/CommonModule.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// SIGINT and SIGTERM end the night: blocked in every thread and taken by one
// waiter that asks the loop to quit; SIGUSR1 only ends the waiter.
class CStopSignals {
public:
    explicit CStopSignals(QEL::Win32::CQueueMessageLoop& loop) {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        sigaddset(&m_set, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &m_set, nullptr);
        m_waiter = std::thread([this, &loop] {
            int signal = 0;
            if (sigwait(&m_set, &signal) == 0 && signal != SIGUSR1) {
                m_stopped.store(true);
                loop.PostQuitMessage();
            }
        });
    }
    ~CStopSignals() {
        pthread_kill(m_waiter.native_handle(), SIGUSR1);
        m_waiter.join();
    }
    bool Stopped() const { return m_stopped.load(); }

private:
    sigset_t m_set{};
    std::thread m_waiter;
    std::atomic<bool> m_stopped{false};
};

// The night's folder name: the recorder's GUID in braces, else a new GUID.
std::string NightGuid(std::string recorder) {
    if (recorder.size() == 38 && recorder.front() == '{' && recorder.back() == '}')
        recorder = recorder.substr(1, 36);
    const bool valid = recorder.size() == 36 && std::all_of(recorder.begin(), recorder.end(), [](char c) {
                           return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == '-';
                       });
    return valid ? "{" + recorder + "}" : QEL::Util::CGUIDGenerator::GeneratorGUID();
}

void Usage() {
    std::fputs("usage: acq-headless --out DIR --model j8|j8plus|j8elite|j8pro --recorder-port P\n"
               "                    [--ventilator-port Q] [--seconds N] [options]\n"
               "  --out DIR            the data root (DIR/data, DIR/documents); the night goes to its\n"
               "                       record data folder, named by the recorder's GUID (DIR/PC_RawData\n"
               "                       links to its samples); a night killed there goes on, another\n"
               "                       night's folder is left and a new one made beside it\n"
               "  --recorder-port P    TCP port the recorder connects to (on --listen); 0: one the\n"
               "                       system picks, told in the line that says it listens\n"
               "  --ventilator-port Q  TCP port the ventilator connects to (0 as above)\n"
               "  --seconds N          stop once N seconds of the night are in the time index\n"
               "  --idle-exit MS       stop when no status packet came for MS once the night started\n"
               "                       (default 10000)\n"
               "  --start-timeout MS   give up when no night started within MS (default 60000)\n"
               "  --listen ADDR        listen address (default 127.0.0.1)\n"
               "  --vtlt-key FILE      the ventilator link's public key (default: beside the program)\n"
               "  --disk-bytes N       the night's sample and time files may grow by N bytes in all, as\n"
               "                       on a small disk that then fills (a test seam)\n"
               "  --disk-free S:N      with --disk-bytes: N bytes are freed on that disk once the night\n"
               "                       reached its second S\n"
               "  --say-seconds        every second that enters the time index on stderr, as it comes\n",
               stderr);
}

unsigned ModelCode(const std::string& name) {
    if (name == "j8")
        return kDeviceJ8;
    if (name == "j8plus")
        return kDeviceJ8Plus;
    if (name == "j8elite")
        return kDeviceJ8Elite;
    if (name == "j8pro")
        return kDeviceJ8Pro;
    return 0;
}

bool Number(const char* text, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= 0;
}

// "S:N": two numbers.
bool NumberPair(const char* text, long long& first, long long& second) {
    const std::string pair = text;
    const std::size_t colon = pair.find(':');
    return colon != std::string::npos && Number(pair.substr(0, colon).c_str(), first) &&
           Number(pair.substr(colon + 1).c_str(), second);
}

// A made-up program around the core: alarms on stderr, a made-up patient
// stored in the system and personal databases when the recording starts, the
// night's folder named after the recorder that is about to record.
class CHeadlessOwner : public QEL::DAq::CIAcquisitionOwner {
public:
    CHeadlessOwner(QEL::VY7::Common::CAppPath& paths, fs::path root)
        : m_paths(paths), m_root(std::move(root)) {}

    void OnRecordAlarm(const std::string& text) override {
        std::fprintf(stderr, "acq-headless: ALARM %s\n", text.c_str());
        ++alarms;
    }
    // The night's first status packet can come in the same batch of
    // messages as the recorder it names the folder after.
    void OnNightStarting() override { FollowRecorder(); }
    void OnRecordingCreated(double deviceStart) override {
        const bool continued = hub != nullptr && hub->GetListener().IsContinuedNight();
        std::fprintf(stderr, "acq-headless: %s\n", continued ? "night continued" : "recording started");
        patient.Name = "Headless Night";
        patient.GUID = m_guid;
        patient.FilePath = m_paths.GetDefaultRecordDataDir().string();
        const bool stored = night != nullptr && night->Open(patient, deviceStart) == 1;
        std::fprintf(stderr, "acq-headless: patient %s\n", stored ? "stored" : "NOT stored");
        // The night may have gone beside a folder that held another one.
        if (patient.GUID != m_guid) {
            std::fprintf(stderr, "acq-headless: recorded beside %s in %s\n", m_guid.c_str(),
                         patient.GUID.c_str());
            m_guid = patient.GUID;
            LinkSamples(m_paths.GetUsrDataDir());
        }
        // As the program does: the recorder keeps the night's patient, whose
        // GUID it reports from then on (also after a restart of either side).
        QEL::VY7::Device::_PatientInfoB block{};
        if (hub != nullptr && QEL::VY7::Common::CTransPatientInfo().TransPatientInfo(patient, block) == 1)
            hub->GetWnd().RegisterPatient(block);
    }
    void OnRecordedSecond(long long deviceSecond) override {
        // Unbuffered: what a kill leaves of it says how far the night came.
        if (saySeconds)
            std::fprintf(stderr, "acq-headless: second %lld\n", deviceSecond);
    }
    void UpdateRecordButton() override {}
    void ShowBatteryTime(double, double) override {}
    void OnElectrodeImpedance(const unsigned char*, int) override {}
    void OnVentilatorArrived() override { std::fprintf(stderr, "acq-headless: ventilator connected\n"); }
    void OnVentilatorLeft() override { std::fprintf(stderr, "acq-headless: ventilator left\n"); }
    void ShowTitrationMode(int) override {}
    void SyncTherapyButton() override {}

    // Until the night starts, its folder follows the connected recorder's
    // GUID: between batches of messages, and at the start itself.
    void FollowRecorder() {
        if (hub == nullptr || hub->GetListener().GetRecording().IsOpen() != 0)
            return;
        const std::string recorder = hub->GetWnd().GetActiveGUID();
        if (recorder.empty() || recorder == m_recorderGuid)
            return;
        m_recorderGuid = recorder;
        m_guid = NightGuid(recorder);
        // Made when the night starts, without following a link put in its place.
        const fs::path folder = m_paths.GetDefaultRecordDataDir() / m_guid;
        m_paths.SetUsrDataDir(folder);
        LinkSamples(folder);
    }
    const std::string& Guid() const { return m_guid; }

    // DIR/PC_RawData leads to the night's samples, for scripts that want only those.
    void LinkSamples(const fs::path& folder) {
        std::error_code error;
        const fs::path link = m_root / "PC_RawData";
        if (fs::is_symlink(link, error))
            fs::remove(link, error);
        fs::create_directory_symlink(folder / "PC_RawData", link, error);
    }

    int alarms = 0;
    bool saySeconds = false;
    QEL::DAq::CDeviceHub* hub = nullptr;
    QEL::DAq::CNightRecord* night = nullptr;
    QEL::VY7::Entity::Patient patient;

private:
    QEL::VY7::Common::CAppPath& m_paths;
    fs::path m_root;
    std::string m_recorderGuid;
    std::string m_guid;
};

std::string Join(const std::vector<int>& values) {
    std::string out;
    for (const int v : values)
        out += (out.empty() ? "" : ",") + std::to_string(v);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit fails the write (EFBIG) as a full disk does, instead of ending the night.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string out, model, listen = "127.0.0.1", vtltKey;
    bool saySeconds = false;
    long long recorderPort = -1, ventilatorPort = -1, seconds = -1, idleExitMs = 10000,
              startTimeoutMs = 60000, diskBytes = -1, diskFreeAt = -1, diskFreeBytes = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--say-seconds") {
            saySeconds = true;
            continue;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (arg == "--out" && ok)
            out = value;
        else if (arg == "--model" && ok)
            model = value;
        else if (arg == "--listen" && ok)
            listen = value;
        else if (arg == "--vtlt-key" && ok)
            vtltKey = value;
        else if (arg == "--recorder-port" && ok)
            ok = Number(value, recorderPort) && recorderPort >= 0 && recorderPort < 65536;
        else if (arg == "--ventilator-port" && ok)
            ok = Number(value, ventilatorPort) && ventilatorPort >= 0 && ventilatorPort < 65536;
        else if (arg == "--seconds" && ok)
            ok = Number(value, seconds) && seconds > 0;
        else if (arg == "--idle-exit" && ok)
            ok = Number(value, idleExitMs);
        else if (arg == "--start-timeout" && ok)
            ok = Number(value, startTimeoutMs);
        else if (arg == "--disk-bytes" && ok)
            ok = Number(value, diskBytes);
        else if (arg == "--disk-free" && ok)
            ok = NumberPair(value, diskFreeAt, diskFreeBytes);
        else
            ok = false;
        if (!ok) {
            Usage();
            return 2;
        }
        ++i;
    }
    const unsigned modelCode = ModelCode(model);
    if (out.empty() || modelCode == 0 || recorderPort < 0 ||
        (ventilatorPort > 0 && ventilatorPort == recorderPort) || (diskFreeAt >= 0 && diskBytes < 0)) {
        Usage();
        return 2;
    }

    // The suite's folders in the data root DIR.
    std::error_code error;
    const fs::path root = fs::absolute(out, error);
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    const fs::path appDir = length > 0
                                ? fs::path(std::string(self, static_cast<std::size_t>(length))).parent_path()
                                : fs::current_path();
    // Alarms in the words the technician reads.
    QEL::LANGPACK::CQelLangPack english;
    if (fs::is_regular_file(appDir / "lang" / "English.lang", error))
        english.LoadFile(appDir / "lang" / "English.lang");
    QEL::LANGPACK::CQelLangPack::SetCurrent(&english);
    QEL::VY7::Common::CAppPath paths(appDir, "Acquisition", root / "data", root / "documents", true);
    QEL::VY7::Common::InitCommonModule(QEL::VY7::Common::GetCommonLangPack(), &paths);
    fs::create_directories(paths.GetSysDBPath().parent_path(), error);
    if (!error)
        fs::create_directories(paths.GetDefaultRecordDataDir(), error);
    if (error || QEL::VY7::Common::CInitDatabase::InitSysDB(paths.GetSysDBPath()) != 1) {
        std::fprintf(stderr, "acq-headless: cannot make the system database %s\n",
                     paths.GetSysDBPath().c_str());
        return 1;
    }
    if (!vtltKey.empty())
        QEL::Comm::Vtlt::CVtltSettings::SetPublicKeyFile(vtltKey);

    QEL::Win32::CQueueMessageLoop loop;
    const CStopSignals signals(loop); // before any thread starts, so all of them block the signals
    CHeadlessOwner owner(paths, root);
    owner.saySeconds = saySeconds;
    int result = 1;
    {
        QEL::DAq::CDeviceHub hub(loop);
        QEL::DAq::CNightRecord night(hub, paths);
        hub.SetOwner(&owner);
        owner.hub = &hub;
        owner.night = &night;
        hub.LoadAllChannel(modelCode);
        std::vector<std::uint32_t> montage;
        QEL::DAq::GetFixedMontage(static_cast<int>(modelCode - kDeviceJ8), montage);
        hub.FilterChannelByProtocol(montage.data(), static_cast<int>(montage.size()));
        int protocolCount = 0;
        hub.GetProtocolIDs(protocolCount);
        std::fprintf(stderr, "acq-headless: %s, %d channels, recording into %s\n", GetDeviceName(modelCode),
                     protocolCount, paths.GetDefaultRecordDataDir().c_str());
        auto& listener = hub.GetListener();
        listener.SetFrameReady(1);
        hub.GetWnd().SetListenAddress(listen);
        // Both ports listen before the line below: a peer started on it is never refused.
        if (hub.GetWnd().ListenTcp(static_cast<unsigned>(recorderPort)) != 1) {
            std::fprintf(stderr, "acq-headless: for the recorder, %s\n",
                         hub.GetWnd().GetListenError().c_str());
            return 1;
        }
        if (ventilatorPort >= 0) {
            hub.GetVtlt().SetListenAddress(listen);
            hub.GetVtlt().Open(static_cast<int>(ventilatorPort));
            if (hub.GetVtlt().GetListenPort() == 0) {
                std::fprintf(
                    stderr,
                    "acq-headless: for the ventilator, cannot listen on %s:%lld (taken or not allowed)\n",
                    listen.c_str(), ventilatorPort);
                return 1;
            }
        }
        if (diskBytes >= 0)
            QEL::VY7::Buffer::CSmallDisk::Limit(diskBytes);
        // The ports as listened on: port 0 asked for one the system picks.
        std::string ports = "recorder port " + std::to_string(hub.GetWnd().GetListenPort());
        if (ventilatorPort >= 0)
            ports += ", ventilator port " + std::to_string(hub.GetVtlt().GetListenPort());
        std::fprintf(stderr, "acq-headless: listening on %s\n", ports.c_str());

        const auto started = steady_clock::now();
        auto lastActivity = started;
        std::int64_t lastSeconds = -1;
        QEL::Win32::MSG message{};
        // A batch can hold seconds past the asked length: the night stops at
        // the frame that completes it, not at the batch's end.
        const auto reachedLength = [&] {
            return seconds > 0 && listener.GetRecording().IsOpen() != 0 &&
                   listener.GetLastDeviceSecond() + 1 >= seconds;
        };
        while (!signals.Stopped()) {
            const bool recording = listener.GetRecording().IsOpen() != 0;
            const auto deadline =
                recording ? lastActivity + milliseconds(idleExitMs) : started + milliseconds(startTimeoutMs);
            const auto now = steady_clock::now();
            if (now >= deadline) {
                if (!recording)
                    std::fprintf(stderr, "acq-headless: no night started within %lld ms\n", startTimeoutMs);
                break;
            }
            // Sleeps in the queue until a link posts or the deadline comes.
            if (loop.GetMessage(message, duration_cast<milliseconds>(deadline - now) + milliseconds(1))) {
                QEL::Win32::DispatchMessage(message);
                // A link wakes the loop once per read, with all its frames queued.
                while (!reachedLength() && loop.GetMessage(message, milliseconds(0)))
                    QEL::Win32::DispatchMessage(message);
            } else if (loop.IsQuitting()) {
                break;
            }
            owner.FollowRecorder();
            if (diskFreeAt >= 0 && listener.GetLastDeviceSecond() >= diskFreeAt) {
                QEL::VY7::Buffer::CSmallDisk::Free(diskFreeBytes);
                std::fprintf(stderr, "acq-headless: %lld bytes freed on the disk at second %lld\n",
                             diskFreeBytes, static_cast<long long>(listener.GetLastDeviceSecond()));
                diskFreeAt = -1;
            }
            // Seconds that arrive count, also those the disk refuses.
            const std::int64_t written = listener.GetCounters().seconds + listener.GetCounters().same1Hz +
                                         listener.GetLastDeviceSecond();
            if (written != lastSeconds) {
                lastSeconds = written;
                lastActivity = steady_clock::now();
            }
            if (recording && reachedLength())
                break;
        }
        // The states are those of the night, before our own close of the links;
        // the seconds and losses those the night's end left on the disk.
        const std::string states = Join(listener.GetStateHistory());
        const bool recorded = listener.GetRecording().IsOpen() != 0;
        hub.GetVtlt().Close();
        hub.GetWnd().Close();
        loop.PumpFor(milliseconds(200));
        if (recorded && night.Close(owner.patient) != 1)
            std::fprintf(stderr, "acq-headless: the patient row's duration was not written\n");
        int indexCount = 0;
        listener.GetRecording().GetDeviceTime(indexCount);
        const auto& c = listener.GetCounters();
        const auto& vent = hub.GetVtltListener();
        std::printf(
            "recorder seconds=%d lost1hz=%lld lost50hz=%lld lost250hz=%lld lostwrite=%lld states=%s\n",
            indexCount, static_cast<long long>(c.lost1Hz), static_cast<long long>(c.lost50Hz),
            static_cast<long long>(c.lost250Hz), static_cast<long long>(c.lostWrite), states.c_str());
        if (ventilatorPort >= 0)
            std::printf("ventilator packets=%lld lost=%lld lostwrite=%lld\n",
                        static_cast<long long>(vent.GetPackets()), static_cast<long long>(vent.GetLost()),
                        static_cast<long long>(vent.GetLostWrite()));
        result = !recorded ? 1 : c.lostWrite > 0 || vent.GetLostWrite() > 0 ? 3 : 0;
        if (recorded)
            std::printf("guid=%s\nrecord=%s\n", owner.Guid().c_str(), paths.GetUsrDataDir().c_str());
        std::fflush(stdout);
        listener.CloseRecording();
        hub.GetVtltListener().CloseRecording();
    }
    loop.PumpAll();
    QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr);
    return result;
}
