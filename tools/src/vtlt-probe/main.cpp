// vtlt-probe: opens the titration module's ventilator link, waits for the
// first setup and prints the ventilator's identity and its 41 parameters;
// with --set sends one change and prints the texts after the reply, or
// prints why the settings model refused it, sends the held settings again,
// prints what the device then reports, and exits 3.
// With --with-sim it starts the ventilator simulator on a loopback port the
// system picks.

#include "comm/devproto/vtlt/CVtltSettings.h"
#include "platform/win32/CChildProcess.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "titration/CQelVtlt.h"
#include "titration/CVtltSetupModel.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using QEL::Titration::CIVtltListener;
using QEL::Titration::CQelVtlt;

// Turns the link's callbacks into counters that main polls while it pumps the message loop. The
// counters are not reset, so a wait for "greater than 0" also succeeds when the event came before
// the wait began.
class CProbeListener : public CIVtltListener {
public:
    void OnGetSetup() override { ++getSetup; }
    // Marks the reply to an update. A run sends at most one update, so main need not tell one
    // reply from another.
    void OnSetSetup() override { ++setSetup; }
    void OnStandby() override {}
    void OnDisconnected() override { ++disconnected; }
    void OnGetRealTimingData(const QEL::Vtlt::Device::VtltRealtimeData*,
                             const QEL::Win32::SYSTEMTIME&) override {}
    void OnSaveSetup(int, int) override {}
    int getSetup = 0;
    int setSetup = 0;
    int disconnected = 0;
};

// Returns the exit code for bad usage, so main can print the text and leave in one statement.
int Usage() {
    std::fprintf(
        stderr,
        "usage: vtlt-probe (--with-sim [--generation 1|2] [--mode CODE] | --port P) [--set INDEX=TEXT]\n"
        "  --with-sim          start tools/sim/ventilator on a free loopback port\n"
        "  --generation 1|2    the simulated device's generation (default 2)\n"
        "  --mode CODE         the simulated device's mode code (default 2, mode S)\n"
        "  --port P            listen on P for a ventilator started elsewhere\n"
        "  --key-dir DIR       test-public.pem and test-private.pem (default: the test keys)\n"
        "  --set INDEX=TEXT    send one change and print the texts after the reply;\n"
        "                      a refused change exits 3\n");
    return 2;
}

// Only ASCII passes through; any other character becomes one question mark, so "°C" prints as
// "?C".
std::string Utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Widens byte by byte without decoding, which suits ASCII values such as numbers.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// The number at the start of each line is the index that --set takes.
void PrintTexts(const CQelVtlt& vtlt) {
    for (unsigned i = 0; i < QEL::Titration::CVtltSetupModel::kParamCount; ++i)
        std::printf("%u %s = %s\n", i, Utf8(vtlt.GetParaName(i)).c_str(), Utf8(vtlt.GetParaValue(i)).c_str());
}

} // namespace

// Opens the link, starts the simulator if asked, waits for the first setup, prints it and then
// tries the change, if there is one. The steps share one message loop, which main pumps itself.
int main(int argc, char** argv) {
    bool withSim = false;
    int generation = 2;
    int modeCode = 2;
    int port = 0;
    std::string keyDir = VTLT_TEST_KEY_DIR;
    std::string set;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i only when another argument follows. At the end of the list it returns null, the
        // branch fails and the chain falls through to the usage text.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* value = nullptr;
        if (arg == "--with-sim")
            withSim = true;
        else if (arg == "--generation" && (value = next()) != nullptr)
            generation = std::atoi(value);
        else if (arg == "--mode" && (value = next()) != nullptr)
            modeCode = std::atoi(value);
        else if (arg == "--port" && (value = next()) != nullptr)
            port = std::atoi(value);
        else if (arg == "--key-dir" && (value = next()) != nullptr)
            keyDir = value;
        else if (arg == "--set" && (value = next()) != nullptr)
            set = value;
        else
            return Usage();
    }
    // The first comparison is true when both sources are given or neither, so exactly one of
    // --with-sim and --port must be present. Port 0 counts as no port, and so does text such as
    // "abc", which atoi reads as 0.
    if (withSim == (port != 0) || (generation != 1 && generation != 2) || port < 0 || port > 65535)
        return Usage();
    unsigned setIndex = 0;
    std::string setText;
    if (!set.empty()) {
        // Splits at the first equals sign: "12=a=b" gives index 12 and the text "a=b". "=5" is
        // refused for its missing index, while "12=" passes on an empty text.
        const auto eq = set.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::fprintf(stderr, "vtlt-probe: --set needs INDEX=TEXT\n");
            return 2;
        }
        setIndex = static_cast<unsigned>(std::strtoul(set.substr(0, eq).c_str(), nullptr, 10));
        setText = set.substr(eq + 1);
        if (setIndex >= QEL::Titration::CVtltSetupModel::kParamCount) {
            std::fprintf(stderr, "vtlt-probe: no parameter %u\n", setIndex);
            return 2;
        }
    }

    // Set before the link opens, so the key is in place for the first frames. The simulator signs
    // with the private half from the same directory, and the two files must be a pair.
    QEL::Comm::Vtlt::CVtltSettings::SetPublicKeyFile(keyDir + "/test-public.pem");
    QEL::Win32::CQueueMessageLoop loop;
    CProbeListener listener;
    // Uses the listener and the loop, so both are declared before it and are destroyed after it.
    CQelVtlt vtlt(&listener, loop);
    // With the simulator the system picks the port as the listener binds, so
    // no other program can take it between a choice and the bind.
    if (withSim)
        vtlt.SetListenAddress("127.0.0.1");
    // Port 0 asks the system for a free port; the number it picked is read back through
    // GetListenPort.
    vtlt.Open(withSim ? 0 : port);

    // Declared outside the block below so that stopSim can reach it later.
    QEL::Win32::CChildProcess sim;
    if (withSim) {
        // The simulator connects once: the listener must be up first.
        for (int i = 0; i < 500 && vtlt.GetListenPort() == 0; ++i)
            loop.PumpFor(10ms);
        // Still 0 when the listener did not come up within 500 rounds of 10 ms, about 5 seconds.
        const int listenPort = vtlt.GetListenPort();
        if (listenPort == 0) {
            std::fprintf(stderr, "vtlt-probe: cannot listen on 127.0.0.1 for the simulator\n");
            return 1;
        }
        std::error_code error;
        // The link names this program's own executable, so the simulator is looked for in the same
        // directory, whatever the working directory is. A failure is kept in error and tested just
        // before the start.
        const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        const auto program = self.parent_path() / "ventilator";
        const std::vector<std::string> args{"--tcp",        "127.0.0.1:" + std::to_string(listenPort),
                                            "--key-file",   keyDir + "/test-private.pem",
                                            "--generation", std::to_string(generation),
                                            "--mode",       std::to_string(modeCode),
                                            "--speed",      "10"};
        // The simulator's log goes to standard error, keeping standard output ours.
        std::fflush(stdout);
        // A child process inherits the descriptors open at its start. Descriptor 1 therefore
        // points to standard error only around Start, and savedOut keeps the real output
        // meanwhile.
        const int savedOut = dup(STDOUT_FILENO);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        const bool started = !error && sim.Start(program, args);
        // Put back before the result is tested, so the failure path has its standard output again
        // too.
        dup2(savedOut, STDOUT_FILENO);
        close(savedOut);
        if (!started) {
            std::fprintf(stderr, "vtlt-probe: cannot start the simulator %s\n", program.c_str());
            return 1;
        }
    }
    // Pumps in 10 ms slices instead of sleeping, because the link was given this loop to work
    // with. The condition is tested before the first slice, so an event already counted returns at
    // once, and again after the last, so one that arrives just at the deadline still counts. The
    // steady clock keeps changes of the system time out of the limit.
    auto pumpUntil = [&](const std::function<bool()>& done, std::chrono::seconds within) {
        const auto end = std::chrono::steady_clock::now() + within;
        while (!done() && std::chrono::steady_clock::now() < end)
            loop.PumpFor(10ms);
        return done();
    };
    // Does nothing for a ventilator started elsewhere or a simulator that has already ended.
    auto stopSim = [&] {
        if (withSim && sim.IsRunning()) {
            sim.Kill();
            sim.Wait(5000ms);
        }
    };

    // The identity and the texts below are read only after the first setup has arrived.
    if (!pumpUntil([&] { return listener.getSetup > 0; }, std::chrono::seconds(20))) {
        std::fprintf(stderr, "vtlt-probe: no setup from a ventilator within 20 s\n");
        stopSim();
        return 1;
    }
    std::printf("serial %s\n", Utf8(vtlt.GetMacSerial()).c_str());
    std::printf("generation %d\n", vtlt.GetMacVersion());
    std::printf("type %s\n", Utf8(vtlt.GetMacType()).c_str());
    std::printf("modes 0x%X\n", static_cast<unsigned>(vtlt.GetSupportMode()));
    std::printf("mode %d %s\n", vtlt.GetCurrentMode(), Utf8(vtlt.GetModeName(vtlt.GetCurrentMode())).c_str());
    PrintTexts(vtlt);
    int result = 0;
    // SetValue runs only when --set was given. False leads into this branch, true into the next
    // one, and without --set both are skipped and the result stays 0.
    if (!set.empty() && !vtlt.SetValue(setIndex, Wide(setText).c_str())) {
        // Nothing changed: send the held settings once more (the parameter marked,
        // its value as it was) so that the device answers with what it keeps.
        std::printf("refused: %s\n", Utf8(vtlt.GetLastRefusal()).c_str());
        // A copy taken before the update is sent, so the comparison after the reply sets the old
        // settings against those then held.
        const auto held = vtlt.Model().Setup();
        vtlt.SetSetupFlag(setIndex);
        vtlt.UpdateSetup();
        if (pumpUntil([&] { return listener.setSetup > 0; }, std::chrono::seconds(10))) {
            std::printf("the device holds:\n");
            PrintTexts(vtlt);
            const bool kept = vtlt.Model().Setup() == held;
            std::printf("device settings %s\n", kept ? "unchanged" : "changed");
            // Exit code 3 means refused with the settings intact; settings that differ after the
            // reply count as a failure.
            result = kept ? 3 : 1;
        } else {
            std::fprintf(stderr, "vtlt-probe: no reply to the update within 10 s\n");
            result = 1;
        }
    } else if (!set.empty()) {
        // The change was accepted, so it is sent, and all texts are printed after the reply, not
        // just the changed one.
        vtlt.UpdateSetup();
        if (pumpUntil([&] { return listener.setSetup > 0; }, std::chrono::seconds(10))) {
            std::printf("after the update:\n");
            PrintTexts(vtlt);
        } else {
            std::fprintf(stderr, "vtlt-probe: no reply to the update within 10 s\n");
            result = 1;
        }
    }
    stopSim();
    // The simulator is stopped first; this short pump lets events still queued reach the listener
    // before the link closes.
    loop.PumpFor(100ms);
    vtlt.Close();
    std::fflush(stdout);
    return result;
}
