// ventilator: plays a ventilator against the acquisition's ventilator port.
// See Usage() for the options; exit 0 when done (also when stopped by SIGTERM
// or SIGINT), 2 on bad usage, 3 when the link failed. Every command the PC
// sends is printed on standard output.

#include "tools/src/ventilator/CVentilatorSession.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

using namespace QEL::Tools::VentilatorSim;

namespace {

// The session a termination signal stops: it closes its link and the tool
// reports what it sent, as at the end of its duration.
std::atomic<CVentilatorSession*> g_session{nullptr};

// Reads the pointer once, so the null test and the call use the same value. It is null before the
// session is built and again after Run returns, and a signal then does nothing.
extern "C" void StopOnSignal(int) {
    if (CVentilatorSession* session = g_session.load())
        session->Stop();
}

// Goes to standard error, so the log of commands on standard output stays free of it.
void Usage() {
    std::fputs(
        "usage: ventilator --tcp HOST:PORT --key-file PRIVATE.pem [options]\n"
        "  --key-file FILE      the device's RSA private key (PEM) for the frames marked 1\n"
        "  --serial TEXT        serial number (default ESIM00000001)\n"
        "  --generation 1|2     device generation (default 2)\n"
        "  --modes BITS         supported-mode bits (default 0x3F)\n"
        "  --vt, --bkp          the VT or the Bkp capability\n"
        "  --mode N             current therapy mode (default 0)\n"
        "  --setup FILE         the 64-byte setup block\n"
        "  --speed X            X times faster than real time (default 1)\n"
        "  --duration S         stream S seconds (S records) after the first realtime request, then stop\n"
        "                       (default: until the PC closes, or SIGTERM or SIGINT stops it)\n"
        "faults:\n"
        "  --split-every N      send every realtime record in blocks of N content bytes\n"
        "  --split-lost N       realtime record N in three blocks, the middle one lost\n"
        "  --crc-error N        realtime record N with a wrong CRC\n"
        "  --plain-at N         realtime record N as a plain frame after the handshake\n"
        "  --second-key         a second session key after the first setup\n"
        "  --key-in-plain       the session key in a plain frame\n"
        "  --zero-byte-key      a session key holding a zero byte\n"
        "  --lose-state N       leave the first N state requests unanswered\n"
        "  --stall-at MS --stall-for MS   go silent at stream time MS for MS\n"
        "  --disconnect-at MS   close the link at stream time MS\n"
        "  --reconnect-after MS connect again MS (real time) after the link is lost or the PC closed\n"
        "                       it, and again every MS while the PC does not answer (the waits\n"
        "                       count towards --duration)\n"
        "The PC takes a ventilator only when its frames read with the public half of its key:\n"
        "the Acquisition program reads keys/VtltPublicKey.pem beside it, whose private half\n"
        "is not shipped. To try this simulator with the program, sign with the test pair's\n"
        "comm/devproto/vtlt/tests/keys/test-private.pem and put test-public.pem in place of\n"
        "the program's keys/VtltPublicKey.pem (the build folder's bin/keys) for the trial;\n"
        "otherwise the program refuses the simulator with an alarm.\n",
        stderr);
}

// Binary mode keeps the bytes as they are in the file, which the 64-byte size check on the setup
// block relies on. False means the file could not be opened, with out untouched; an empty file
// gives true and an empty string, so callers check the content themselves.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Base 0 takes decimal, hexadecimal and octal: "0x3F" gives 63 and "010" gives 8. The whole text
// must be a number, so "12x" and an empty text fail. Ranges are left to the caller, and value is
// written even on failure.
bool Number(const char* text, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 0);
    return end != text && *end == '\0';
}

} // namespace

// Fills three configurations from the options, checks the two required ones, then runs a single
// session whose result is the exit code. An option given twice keeps its last value.
int main(int argc, char** argv) {
    SimConfig sim;
    FaultConfig faults;
    SessionConfig session;
    std::string tcp;
    std::string keyFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long long number = 0;
        // Consumes the next argument by moving i, so it must stand behind the name comparison: the
        // short circuit keeps i in place for the other options. When the value then fails its
        // range, as in "--generation 3", no later name matches arg and the chain ends in the usage
        // text.
        auto numberArg = [&] { return hasValue && Number(argv[++i], number); };
        if (arg == "--tcp" && hasValue) {
            tcp = argv[++i];
        } else if (arg == "--key-file" && hasValue) {
            keyFile = argv[++i];
        } else if (arg == "--serial" && hasValue) {
            sim.serial = argv[++i];
        } else if (arg == "--generation" && numberArg() && (number == 1 || number == 2)) {
            sim.generation = static_cast<int>(number);
        } else if (arg == "--vt") {
            sim.vt = true;
        } else if (arg == "--bkp") {
            sim.bkp = true;
        } else if (arg == "--modes" && numberArg() && number >= 0 && number <= 0xFFFF) {
            // The range check comes first, so the cast to 16 bits loses nothing.
            sim.supportedModes = static_cast<std::uint16_t>(number);
        } else if (arg == "--mode" && numberArg() && number >= 0 && number <= 15) {
            sim.currentMode = static_cast<int>(number);
        } else if (arg == "--setup" && hasValue) {
            std::string bytes;
            // The index moves before the size is tested, so argv[i] in the message below is the
            // file name. The size must be exactly 64 bytes.
            if (!ReadFile(argv[++i], bytes) || bytes.size() != 64) {
                std::fprintf(stderr, "ventilator: %s is not a 64-byte setup block\n", argv[i]);
                return 2;
            }
            sim.setup.assign(bytes.begin(), bytes.end());
        } else if (arg == "--speed" && hasValue) {
            // atof gives 0 for text that does not start with a number, so "fast" is refused by the
            // same test as 0 and negative speeds.
            session.speed = std::atof(argv[++i]);
            if (session.speed <= 0) {
                Usage();
                return 2;
            }
        } else if (arg == "--duration" && numberArg() && number >= 0) {
            // Seconds become milliseconds here: 30 is stored as 30000.
            session.durationMs = number * 1000;
        } else if (arg == "--split-every" && numberArg() && number > 0) {
            // A block needs at least one content byte, so 0 is refused. The three options below
            // refuse 0 too, as they name a record by number.
            faults.splitEvery = static_cast<int>(number);
        } else if (arg == "--split-lost" && numberArg() && number > 0) {
            faults.splitLostAt = static_cast<int>(number);
        } else if (arg == "--crc-error" && numberArg() && number > 0) {
            faults.crcErrorAt = static_cast<int>(number);
        } else if (arg == "--plain-at" && numberArg() && number > 0) {
            faults.plainAt = static_cast<int>(number);
        } else if (arg == "--second-key") {
            faults.secondKey = true;
        } else if (arg == "--key-in-plain") {
            faults.keyInPlain = true;
        } else if (arg == "--zero-byte-key") {
            faults.zeroByteKey = true;
        } else if (arg == "--lose-state" && numberArg() && number >= 0) {
            // Zero is accepted and leaves no request unanswered. The stream times below accept 0
            // as well.
            faults.lostStateAnswers = static_cast<int>(number);
        } else if (arg == "--stall-at" && numberArg() && number >= 0) {
            faults.stallAtMs = number;
        } else if (arg == "--stall-for" && numberArg() && number >= 0) {
            faults.stallForMs = number;
        } else if (arg == "--disconnect-at" && numberArg() && number >= 0) {
            session.disconnectAtMs = number;
        } else if (arg == "--reconnect-after" && numberArg() && number >= 0) {
            session.reconnectAfterMs = number;
        } else {
            // Reached by an unknown name, a missing value, a malformed number and a number out of
            // range alike.
            Usage();
            return 2;
        }
    }
    // Tested after the loop, so the options may come in any order.
    if (tcp.empty() || keyFile.empty()) {
        Usage();
        return 2;
    }
    // Looks for the PEM label only and does not parse the key. "BEGIN PRIVATE KEY" and "BEGIN RSA
    // PRIVATE KEY" both match, while a public key file is turned away before any link is opened.
    if (!ReadFile(keyFile, sim.privateKeyPem) || sim.privateKeyPem.find("PRIVATE KEY") == std::string::npos) {
        std::fprintf(stderr, "ventilator: %s holds no PEM private key\n", keyFile.c_str());
        return 2;
    }
    // The session gets a function that connects, not an open link, so it can open a link more than
    // once. The lambda refers to tcp, which must outlive the session. The log lambda flushes after
    // each line, so a program reading a pipe sees a command at once.
    CVentilatorSession player(
        sim, faults, session, [&] { return CVentilatorSession::ConnectTcp(tcp); },
        [](const std::string& line) { std::cout << line << std::endl; });
    // Stored before the handlers are installed, so the first signal they catch already finds the
    // session.
    g_session.store(&player);
    std::signal(SIGTERM, StopOnSignal);
    std::signal(SIGINT, StopOnSignal);
    const int result = player.Run();
    // The handlers stay installed, so the pointer is cleared before player is destroyed at the end
    // of main. A late signal then finds null.
    g_session.store(nullptr);
    std::cout << "realtime records sent: " << player.GetRealtimeSent() << std::endl;
    return result;
}
