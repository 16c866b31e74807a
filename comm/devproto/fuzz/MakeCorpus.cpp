// Writes the fuzz target's seed corpus: slices of a simulated J8 Pro recorder
// stream (the replies of the connect chain and of the commands, then data
// frames), each prefixed with the byte the target reads its block size and
// model from. Deterministic: the same slices every run.
//
//   DevProtoFuzzCorpus OUT_DIR

#include "comm/devproto/VY7Commands.h"
#include "tools/src/vy7-recorder/CRecorderSimulator.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace QEL::Comm::VY7;
using namespace QEL::Tools::Vy7Sim;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The requests of the connect chain and the owner's commands, as the PC sends them.
const std::vector<std::pair<std::uint16_t, Bytes>> kRequests = {{kCmdStopAutoUpload, {1}},
                                                                {kCmdSetTime, {26, 3, 9, 22, 5, 7}},
                                                                {kCmdGetState, {}},
                                                                {kCmdGetModel, {}},
                                                                {kCmdGetSN, {}},
                                                                {kCmdGetGUID, {}},
                                                                {kCmdGetSoftwareVersion, {}},
                                                                {kCmdGetUsage, {}},
                                                                {kCmdGetFlag, {}},
                                                                {kCmdGetConfig, {}},
                                                                {kCmdGetSetup, {}},
                                                                {kCmdGetPatient, {}},
                                                                {kCmdGetChannelKValue, {}},
                                                                {kCmdGetChannelConfig, {}},
                                                                {kCmdStartAutoUpload, {1}},
                                                                {kCmdStartRecordData, {}},
                                                                {kCmdStopRecordData, {}},
                                                                {kCmdImpedanceDetection, {}},
                                                                {kCmdWaveformCalibration, {}},
                                                                {kCmdBiologicalCalibration, {1, 0}},
                                                                {kCmdSetPatient, Bytes(512, 0x20)}};

Bytes Drain(CRecorderSimulator& sim) {
    std::deque<Bytes> frames;
    sim.TakeFrames(frames);
    Bytes out;
    for (const Bytes& frame : frames)
        out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

bool Write(const std::filesystem::path& path, std::uint8_t control, const Bytes& bytes, std::size_t from,
           std::size_t length) {
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(control));
    out.write(reinterpret_cast<const char*>(bytes.data() + from), static_cast<std::streamsize>(length));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).rfind("--", 0) == 0) {
        std::fprintf(stderr, "usage: DevProtoFuzzCorpus OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "DevProtoFuzzCorpus: cannot make %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return 1;
    }

    SimConfig config;
    config.send16Bit = true;
    config.sendOther = true;
    config.patientEmpty = false;
    CRecorderSimulator sim(config);
    Bytes replies;
    for (const auto& [command, content] : kRequests) {
        const Bytes request = CSimFrameCodec::Build(command, content);
        sim.OnReceive(request.data(), static_cast<int>(request.size()));
        const Bytes reply = Drain(sim);
        replies.insert(replies.end(), reply.begin(), reply.end());
    }
    sim.Advance(3000);
    const Bytes stream = Drain(sim);

    std::mt19937 random(20260309);
    int written = 0;
    bool ok = true;
    auto name = [&](const char* kind) {
        char text[32];
        std::snprintf(text, sizeof(text), "%s-%02d", kind, ++written);
        return folder / text;
    };
    // The whole chain, cut into blocks of several sizes, for either model flag.
    for (std::uint8_t control : {0x00, 0x07, 0x3F, 0x80, 0x93})
        ok = ok && Write(name("chain"), control, replies, 0, replies.size());
    // The chain's end followed by data, so the data meet a configured link.
    Bytes tail(replies.end() - 200, replies.end());
    tail.insert(tail.end(), stream.begin(), stream.begin() + 1200);
    for (std::uint8_t control : {0x01, 0x85})
        ok = ok && Write(name("chain-data"), control, tail, 0, tail.size());
    // Data slices from anywhere in the stream, frames cut at both ends.
    for (int i = 0; i < 33; ++i) {
        const std::size_t length = 64 + random() % 960;
        const std::size_t from = random() % (stream.size() - length);
        ok = ok && Write(name("stream"), static_cast<std::uint8_t>(random()), stream, from, length);
    }
    if (!ok) {
        std::fprintf(stderr, "DevProtoFuzzCorpus: cannot write into %s\n", folder.c_str());
        return 1;
    }
    std::printf("%d seeds in %s\n", written, folder.c_str());
    return 0;
}
