// vy7-recorder: plays a J8-family VY7 recorder against the acquisition.
// See Usage() for the options; exit 0 after --duration, 2 on bad usage,
// 3 when the link fails or a requested disconnect ended the run.

#include "tools/src/vy7-recorder/CRecorderSession.h"
#include "tools/src/vy7-recorder/CRecordingSource.h"

#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <string>
#include <vector>

using namespace QEL::Tools::Vy7Sim;

namespace {

void Usage() {
    std::fprintf(
        stderr,
        "usage: vy7-recorder (--tcp HOST:PORT | --serial DEVICE) [options]\n"
        "  --model j8|j8plus|j8elite|j8pro   recorder model (default j8pro); also announces the model's\n"
        "                       electrode pairs as the acquisition records them as the channel "
        "configuration\n"
        "  --serial-number TEXT the serial number the recorder reports (default J8P-000123)\n"
        "  --guid GUID          the GUID of the night's patient it holds (36 characters, braces\n"
        "                       allowed): a recorder restarted in a night keeps the night's; default a\n"
        "                       new one for this run; a patient the PC registers brings its own\n"
        "  --speed X            stream X times faster than real time (default 1)\n"
        "  --duration S         stop after S seconds of sampling, sent or lost on the link (default: run\n"
        "                       until the PC closes)\n"
        "  --folder DIR         play the channels of a recording folder instead of synthetic signals\n"
        "                       (each waveform sample as (stored - 32768) times its head's zoom)\n"
        "  --start-at S         start at second S of the night and of the recorder's clock (a recorder\n"
        "                       restarted in the middle of a night); --duration counts from there\n"
        "  --eeg16 | --other    also send 16-bit EEG/ECG frames | other-channel frames\n"
        "  --streaming          stream before the PC asks (a recorder left running)\n"
        "  --recording          already recording on its card (state 3); the record commands\n"
        "                       start (state 3) and stop (state 2) it in any case\n"
        "  --refuse-start N     refuse the first N start-upload commands\n"
        "  --wrong-length CMD   answer request CMD (hex, e.g. 0x0141) with a reply one byte too long\n"
        "faults:\n"
        "  --split              cut the byte stream at random points\n"
        "  --garbage N          random bytes before every N-th frame\n"
        "  --flip N | --drop N  flip one byte of | leave out outgoing frame number N\n"
        "  --stall-at MS --stall-for MS   go silent at stream time MS for MS\n"
        "  --disconnect-at MS   close the link at stream time MS\n"
        "  --reconnect-after MS after the link is lost, connect again MS of stream time later and go\n"
        "                       on streaming once the PC has read the recorder (tries again every MS)\n"
        "  --seed N             seed of the random faults (default 1)\n");
}

// Base 0 lets strtoll take decimal, 0x hex and leading-zero octal, so "0x0141" gives 321 and "010"
// gives 8. The whole text must be a number: "12ms" fails because end stops at the m, and an empty
// text fails because end stays at text. The value is written even when the result is false.
bool ParseInt(const char* text, long long& value) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // reject a valid number.
    errno = 0;
    value = std::strtoll(text, &end, 0);
    return errno == 0 && end != text && *end == '\0';
}

// The electrode pairs each model records, in the acquisition's order; the
// rest of the 16 positions carry no channel.
std::array<std::uint16_t, 16> ModelChannels(int modelIndex) {
    // The row number is the model index that main() derives from --model. Row 0 is empty, so that
    // model announces no pairs.
    static const std::vector<std::uint16_t> kPairs[4] = {
        {},
        {0x1312, 0x1112, 0x1612},
        {0x0A02, 0x0902, 0x0302, 0x0401, 0x0C0B, 0x0D0E, 0x1312},
        {0x0A02, 0x0902, 0x0302, 0x0702, 0x0502, 0x0401, 0x0801, 0x0601, 0x0C0B, 0x1902, 0x1B01, 0x1718,
         0x0F10, 0x0D0E, 0x1312, 0x1112}};
    // The braces zero every position, and zero marks one without a channel. Index 1 fills three
    // positions and leaves thirteen at zero.
    std::array<std::uint16_t, 16> channels{};
    // The mask keeps the index inside the four rows.
    const auto& pairs = kPairs[modelIndex & 3];
    // A row may hold at most 16 codes, which the last one does; a longer row would be copied past
    // the end of the array.
    std::copy(pairs.begin(), pairs.end(), channels.begin());
    return channels;
}

} // namespace

int main(int argc, char** argv) {
    // Writing to a socket whose peer has closed raises SIGPIPE, which by default ends the process.
    // Ignored, the write fails with an error instead and the program goes on to its own exit code.
    std::signal(SIGPIPE, SIG_IGN);
    SimConfig config;
    FaultConfig faults;
    std::string tcpTarget, serialDevice, folder;
    SessionConfig session;
    // A negative value stands for no limit, so --duration 0 is still a limit that was given.
    long long durationS = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last fails its own test, runs down the chain to
        // the final else and ends with the usage text.
        const bool hasValue = i + 1 < argc;
        long long number = 0;
        // Moves i past the value only when it parses. With "--seed abc" i stays put, no branch
        // matches and the final else reports bad usage. The call is part of the branch condition,
        // so it must follow the name test, or it would consume the values of other options.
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
            // Set only when --model is given; otherwise the channels keep the default of
            // SimConfig.
            config.channels = ModelChannels(config.modelIndex);
        } else if (arg == "--serial-number" && hasValue) {
            config.serialNumber = argv[++i];
        } else if (arg == "--guid" && hasValue) {
            std::string guid = argv[++i];
            // Braces are dropped only as a pair around a text of exactly the right length: 38
            // characters with both braces become the 36 between them.
            if (guid.size() == CRecorderSimulator::kGuidLength + 2 && guid.front() == '{' &&
                guid.back() == '}')
                guid = guid.substr(1, CRecorderSimulator::kGuidLength);
            if (guid.size() != CRecorderSimulator::kGuidLength) {
                Usage();
                return 2;
            }
            config.guid = guid;
        } else if (arg == "--speed" && hasValue) {
            // atof gives 0 for text that is no number, so the check below rejects "fast" as well
            // as zero and negative speeds.
            session.speed = std::atof(argv[++i]);
            if (session.speed <= 0) {
                Usage();
                return 2;
            }
        } else if (arg == "--duration" && numberArg(durationS)) {
        } else if (arg == "--start-at" && numberArg(number) && number >= 0) {
            // The condition has already turned negative seconds away, which would become huge
            // values in this unsigned field.
            config.startSecond = static_cast<std::uint64_t>(number);
        } else if (arg == "--eeg16") {
            config.send16Bit = true;
        } else if (arg == "--other") {
            config.sendOther = true;
        } else if (arg == "--streaming") {
            config.streamingAtConnect = true;
        } else if (arg == "--recording") {
            config.recordingAtConnect = true;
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
        } else if (arg == "--reconnect-after" && numberArg(number) && number >= 0) {
            session.reconnectAfterMs = number;
        } else if (arg == "--seed" && numberArg(number)) {
            faults.seed = static_cast<std::uint32_t>(number);
        } else {
            // Reached by unknown options, missing values, malformed numbers and the negative
            // values that some conditions exclude.
            Usage();
            return 2;
        }
    }
    // Equal means that both targets are missing or both are given; exactly one link is required.
    if (tcpTarget.empty() == serialDevice.empty()) {
        Usage();
        return 2;
    }
    if (!folder.empty()) {
        // The folder is opened after all options are read, so its channels replace those of
        // --model in whichever order the two were given.
        auto source = std::make_shared<CRecordingSource>();
        std::string error;
        if (!source->Open(folder, error)) {
            std::fprintf(stderr, "vy7-recorder: %s\n", error.c_str());
            return 2;
        }
        const auto codes = source->FastChannelCodes();
        // Overwrites from the first position on; the source must not give more codes than the
        // channel array holds.
        std::copy(codes.begin(), codes.end(), config.channels.begin());
        // The configuration shares ownership, so the recording stays open after this block ends.
        config.recording = source;
    }
    // The value is widened to 64 bits before it is multiplied: 5 seconds become 5000 ms. Without a
    // limit the default of SimConfig stays.
    if (durationS >= 0)
        config.maxStreamMs = static_cast<std::uint64_t>(durationS) * 1000;
    session.linkName = tcpTarget.empty() ? serialDevice : tcpTarget;
    // The session gets a function that opens the link, not an open link, so a link can be opened
    // more than once. The function holds references to the target strings, which must live until
    // Run() returns.
    CRecorderSession recorder(
        config, faults, session,
        [&] {
            return tcpTarget.empty() ? CRecorderSession::OpenSerial(serialDevice)
                                     : CRecorderSession::ConnectTcp(tcpTarget);
        },
        [](const std::string& line) { std::fprintf(stderr, "vy7-recorder: %s\n", line.c_str()); });
    // The result of the session becomes the exit code of the process.
    return recorder.Run();
}
