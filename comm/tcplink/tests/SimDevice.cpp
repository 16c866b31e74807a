#include "comm/tcplink/tests/SimDevice.h"

#include "comm/devproto/CVY7EEGECGData24.h"
#include "comm/devproto/VY7Messages.h"
#include "tools/src/vy7-recorder/CRecorderSimulator.h"

#include <cerrno>
#include <chrono>
#include <deque>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace QEL::Comm::Test {

using namespace QEL::Tools::Vy7Sim;

CSimDevice::CSimDevice(int fd, double speed, std::uint64_t streamMs) {
    thread = std::thread(&CSimDevice::Run, this, fd, speed, streamMs);
}

CSimDevice::~CSimDevice() {
    Stop();
}

void CSimDevice::Stop() {
    stop = true;
    if (thread.joinable())
        thread.join();
}

void CSimDevice::Run(int fd, double speed, std::uint64_t streamMs) {
    SimConfig config;
    config.maxStreamMs = streamMs;
    CRecorderSimulator sim(config);
    const auto start = std::chrono::steady_clock::now();
    std::deque<std::vector<std::uint8_t>> frames;
    std::vector<std::uint8_t> buffer(4096);
    while (!stop.load()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2) > 0 && (p.revents & POLLIN) != 0) {
            const ssize_t n = read(fd, buffer.data(), buffer.size());
            if (n > 0)
                sim.OnReceive(buffer.data(), static_cast<int>(n));
        }
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        sim.Advance(static_cast<std::uint64_t>(elapsedMs * speed));
        sim.TakeFrames(frames);
        for (const auto& frame : frames) {
            std::size_t at = 0;
            while (at < frame.size() && !stop.load()) {
                const ssize_t n = write(fd, frame.data() + at, frame.size() - at);
                if (n > 0)
                    at += static_cast<std::size_t>(n);
                else if (n < 0 && errno != EINTR && errno != EAGAIN)
                    return;
            }
        }
        frames.clear();
        eegSent = sim.GetEegFrameCount();
        if (sim.IsStreamDone())
            done = true;
    }
}

void CEegCounter::operator()(const QEL::Win32::MSG& message) {
    if (message.message != QEL::Comm::VY7::WM_VY7_EEG_ECG_DATA24)
        return;
    const int counter =
        reinterpret_cast<const QEL::Comm::VY7::CVY7EEGECGData24*>(message.lParam)->GetCounter();
    if (expected >= 0 && counter != expected)
        ++gaps;
    expected = (counter + 1) & 0xFFFF;
    ++records;
}

} // namespace QEL::Comm::Test
