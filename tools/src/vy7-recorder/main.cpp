// vy7-recorder: plays a J8-family VY7 recorder against the acquisition.
// See Usage() for the options; exit 0 after --duration, 2 on bad usage,
// 3 when the link fails or a requested disconnect happened.

#include "tools/src/vy7-recorder/CFaultInjector.h"
#include "tools/src/vy7-recorder/CRecorderSimulator.h"
#include "tools/src/vy7-recorder/CRecordingSource.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using namespace QEL::Tools::Vy7Sim;

namespace {

void Usage() {
    std::fprintf(
        stderr,
        "usage: vy7-recorder (--tcp HOST:PORT | --serial DEVICE) [options]\n"
        "  --model j8|j8plus|j8elite|j8pro   recorder model (default j8pro)\n"
        "  --speed X            stream X times faster than real time (default 1)\n"
        "  --duration S         stop after streaming S seconds of data (default: run until the PC closes)\n"
        "  --folder DIR         play the channels of a recording folder instead of synthetic signals\n"
        "  --eeg16 | --other    also send 16-bit EEG/ECG frames | other-channel frames\n"
        "  --streaming          stream before the PC asks (a recorder left running)\n"
        "  --refuse-start N     refuse the first N start-upload commands\n"
        "  --wrong-length CMD   answer request CMD (hex, e.g. 0x0141) with a reply one byte too long\n"
        "faults:\n"
        "  --split              cut the byte stream at random points\n"
        "  --garbage N          random bytes before every N-th frame\n"
        "  --flip N | --drop N  flip one byte of | leave out outgoing frame number N\n"
        "  --stall-at MS --stall-for MS   go silent at stream time MS for MS\n"
        "  --disconnect-at MS   close the link at stream time MS\n"
        "  --seed N             seed of the random faults (default 1)\n");
}

int ConnectTcp(const std::string& target) {
    const auto colon = target.rfind(':');
    if (colon == std::string::npos)
        return -1;
    const std::string host = target.substr(0, colon);
    const std::string port = target.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd >= 0) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)); // keep the injected splits
    }
    return fd;
}

int OpenSerial(const std::string& device) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B230400);
        cfsetospeed(&tio, B230400);
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB);
        tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool ParseInt(const char* text, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 0);
    return errno == 0 && end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    SimConfig config;
    FaultConfig faults;
    std::string tcpTarget, serialDevice, folder;
    double speed = 1.0;
    long long durationS = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long long number = 0;
        auto numberArg = [&](long long& out) {
            if (!hasValue || !ParseInt(argv[i + 1], out))
                return false;
            ++i;
            return true;
        };
        if (arg == "--tcp" && hasValue) {
            tcpTarget = argv[++i];
        } else if (arg == "--serial" && hasValue) {
            serialDevice = argv[++i];
        } else if (arg == "--folder" && hasValue) {
            folder = argv[++i];
        } else if (arg == "--model" && hasValue) {
            const std::string model = argv[++i];
            config.modelIndex = model == "j8" ? 0 : model == "j8plus" ? 1 : model == "j8elite" ? 2 : 3;
        } else if (arg == "--speed" && hasValue) {
            speed = std::atof(argv[++i]);
            if (speed <= 0) {
                Usage();
                return 2;
            }
        } else if (arg == "--duration" && numberArg(durationS)) {
        } else if (arg == "--eeg16") {
            config.send16Bit = true;
        } else if (arg == "--other") {
            config.sendOther = true;
        } else if (arg == "--streaming") {
            config.streamingAtConnect = true;
        } else if (arg == "--refuse-start" && numberArg(number)) {
            config.refuseStartUpload = static_cast<int>(number);
        } else if (arg == "--wrong-length" && numberArg(number)) {
            config.wrongLengthReply = static_cast<std::uint16_t>(number);
        } else if (arg == "--split") {
            faults.randomSplits = true;
        } else if (arg == "--garbage" && numberArg(number)) {
            faults.garbageEveryFrames = static_cast<int>(number);
        } else if (arg == "--flip" && numberArg(number)) {
            faults.flipAtFrame = number;
        } else if (arg == "--drop" && numberArg(number)) {
            faults.dropAtFrame = number;
        } else if (arg == "--stall-at" && numberArg(number)) {
            faults.stallAtMs = number;
        } else if (arg == "--stall-for" && numberArg(number)) {
            faults.stallForMs = number;
        } else if (arg == "--disconnect-at" && numberArg(number)) {
            faults.disconnectAtMs = number;
        } else if (arg == "--seed" && numberArg(number)) {
            faults.seed = static_cast<std::uint32_t>(number);
        } else {
            Usage();
            return 2;
        }
    }
    if (tcpTarget.empty() == serialDevice.empty()) {
        Usage();
        return 2;
    }
    if (!folder.empty()) {
        auto source = std::make_shared<CRecordingSource>();
        std::string error;
        if (!source->Open(folder, error)) {
            std::fprintf(stderr, "vy7-recorder: %s\n", error.c_str());
            return 2;
        }
        const auto codes = source->FastChannelCodes();
        std::copy(codes.begin(), codes.end(), config.channels.begin());
        config.recording = source;
    }
    const int fd = tcpTarget.empty() ? OpenSerial(serialDevice) : ConnectTcp(tcpTarget);
    if (fd < 0) {
        std::fprintf(stderr, "vy7-recorder: cannot open %s: %s\n",
                     (tcpTarget.empty() ? serialDevice : tcpTarget).c_str(), std::strerror(errno));
        return 3;
    }

    if (durationS >= 0)
        config.maxStreamMs = static_cast<std::uint64_t>(durationS) * 1000;
    CRecorderSimulator sim(config);
    CFaultInjector injector(faults);
    const auto start = std::chrono::steady_clock::now();
    std::deque<std::vector<std::uint8_t>> frames;
    std::vector<std::uint8_t> buffer(4096);
    int result = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 2);
        if (ready > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = read(fd, buffer.data(), buffer.size());
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                std::fprintf(stderr, "vy7-recorder: the PC closed the link\n");
                break;
            }
            if (n > 0)
                sim.OnReceive(buffer.data(), static_cast<int>(n));
        }
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const auto streamMs = static_cast<std::int64_t>(elapsedMs * speed);
        sim.Advance(static_cast<std::uint64_t>(streamMs));
        if (injector.DisconnectDue(streamMs)) {
            std::fprintf(stderr, "vy7-recorder: disconnecting at %lld ms as asked\n",
                         static_cast<long long>(streamMs));
            result = 3;
            break;
        }
        if (!injector.StallDue(streamMs)) {
            sim.TakeFrames(frames);
            bool failed = false;
            for (const auto& chunk : injector.Process(frames))
                failed = failed || !WriteAll(fd, chunk);
            if (failed) {
                std::fprintf(stderr, "vy7-recorder: write failed: %s\n", std::strerror(errno));
                result = 3;
                break;
            }
        }
        if (sim.IsStreamDone())
            break;
    }
    std::fprintf(stderr, "vy7-recorder: sent %llu EEG/ECG, %llu 50 Hz and %llu status frames\n",
                 static_cast<unsigned long long>(sim.GetEegFrameCount()),
                 static_cast<unsigned long long>(sim.GetSlowFrameCount()),
                 static_cast<unsigned long long>(sim.GetStatusFrameCount()));
    close(fd);
    return result;
}
