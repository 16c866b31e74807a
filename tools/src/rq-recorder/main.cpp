// rq-recorder: plays an RQ600 or RQ1000 memory recorder for the PC's client.
// See Usage() for the options; exit 0 when the PC closed the link, 2 on bad
// usage, 3 when the link fails.

#include "tools/src/rq-recorder/CRqSession.h"

#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace QEL::Tools::RqSim;

namespace {

void Usage() {
    // Goes to standard error, so the help never mixes with the frame printout on standard output.
    std::fprintf(
        stderr,
        "usage: rq-recorder --model rq600|rq1000 (--serial DEVICE | --tcp HOST:PORT) [options]\n"
        "  --image FILE         the recorder's memory from FILE (RQ600: the 136-byte flag block, then\n"
        "                       the memory from sector 0; RQ1000: the memory from address 0)\n"
        "  --write-image FILE   write the generated memory image to FILE and exit\n"
        "  --empty              RQ1000: the memory head says there is no recording\n"
        "  --password TEXT      RQ1000 access password the recorder accepts (default RQ1000PASS)\n"
        "faults:\n"
        "  --wrong-check N      send reply number N (from 0) with a wrong check byte\n"
        "  --wrong-end N        RQ600: send reply number N with a wrong end byte\n"
        "  --garbage N          N bytes of garbage before every reply\n"
        "  --long-patient       RQ600: a 700-byte patient reply; RQ1000: 255-byte patient replies\n"
        "  --long-index         RQ600: 600-byte index sector replies\n"
        "  --long-text          RQ1000: serial number and version of 200 characters\n"
        "  --short-sector S     RQ600: answer sector S with its first 300 bytes\n"
        "  --stall-after N      answer N requests, then go silent\n"
        "Every frame received is printed on standard output.\n");
}

// Succeeds only when the whole text is one number. Base 0 lets the prefix choose the radix: "0x10"
// gives 16, "010" gives 8. "12k" fails because `end` stops at the k, and an empty text fails
// because `end` never moves. `errno` is cleared first since strtoll sets it on overflow but never
// resets it.
bool ParseInt(const char* text, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 0);
    return errno == 0 && end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    // Without this, writing to a link the PC has closed would kill the process by signal; ignored,
    // the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    RqConfig config;
    std::string model, serialDevice, tcpTarget, imageFile, writeImage;
    bool empty = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long long number = 0;
        // Steps `i` past the value only when it parses. On failure the condition that called it is
        // false, the later branches don't match either, and the chain ends in the usage text with
        // exit 2.
        auto numberArg = [&] {
            if (!hasValue || !ParseInt(argv[i + 1], number))
                return false;
            ++i;
            return true;
        };
        // An option given last without its value fails `hasValue` and falls through to the usage
        // exit.
        if (arg == "--model" && hasValue) {
            model = argv[++i];
        } else if (arg == "--serial" && hasValue) {
            serialDevice = argv[++i];
        } else if (arg == "--tcp" && hasValue) {
            tcpTarget = argv[++i];
        } else if (arg == "--image" && hasValue) {
            imageFile = argv[++i];
        } else if (arg == "--write-image" && hasValue) {
            writeImage = argv[++i];
        } else if (arg == "--empty") {
            empty = true;
        } else if (arg == "--password" && hasValue) {
            config.password = argv[++i];
        } else if (arg == "--wrong-check" && numberArg()) {
            config.faults.wrongCheckAt = static_cast<int>(number);
        } else if (arg == "--wrong-end" && numberArg()) {
            config.faults.wrongEndAt = static_cast<int>(number);
        } else if (arg == "--garbage" && numberArg() && number >= 0 && number <= 4096) {
            // The range test runs after the number has been read, so `--garbage 5000` parses but
            // still ends in the usage exit.
            config.faults.garbageBefore = static_cast<int>(number);
        } else if (arg == "--long-patient") {
            config.faults.longPatient = true;
        } else if (arg == "--long-index") {
            config.faults.longIndex = true;
        } else if (arg == "--long-text") {
            config.faults.longText = true;
        } else if (arg == "--short-sector" && numberArg()) {
            config.faults.shortSector = static_cast<int>(number);
        } else if (arg == "--stall-after" && numberArg()) {
            // With 0 the simulator counts as stalled before its first answer; a negative number
            // leaves the fault off, like the default -1.
            config.faults.stallAfter = static_cast<int>(number);
        } else {
            Usage();
            return 2;
        }
    }
    if (model != "rq600" && model != "rq1000") {
        Usage();
        return 2;
    }
    config.model = model == "rq600" ? RqModel::RQ600 : RqModel::RQ1000;
    // A generated image is always built first, so a run without `--image` has memory to serve.
    // `empty` has an effect only in the RQ1000 branch.
    if (config.model == RqModel::RQ600) {
        config.image = MakeRq600Image(DefaultRq600Records());
    } else {
        Rq1000Layout layout;
        layout.empty = empty;
        config.image = MakeRq1000Image(layout);
    }
    std::string error;
    // Replaces the generated image. A file that cannot be loaded counts as bad usage, exit 2,
    // while a failed save below gives 3.
    if (!imageFile.empty() && !config.image.Load(imageFile, error)) {
        std::fprintf(stderr, "rq-recorder: %s\n", error.c_str());
        return 2;
    }
    // Comes before the link check, so writing an image needs `--model` but neither `--serial` nor
    // `--tcp`. Together with `--image` it saves the loaded image.
    if (!writeImage.empty()) {
        if (!config.image.Save(writeImage, error)) {
            std::fprintf(stderr, "rq-recorder: %s\n", error.c_str());
            return 3;
        }
        return 0;
    }
    // The two are equal when both links or neither are given; exactly one must be set.
    if (serialDevice.empty() == tcpTarget.empty()) {
        Usage();
        return 2;
    }
    const std::string link = serialDevice.empty() ? tcpTarget : serialDevice;
    const int fd =
        serialDevice.empty() ? CRqSession::ConnectTcp(tcpTarget) : CRqSession::OpenSerial(serialDevice);
    if (fd < 0) {
        // `link` was built before the open call, so no string work comes between a failed open and
        // this reading of `errno`.
        std::fprintf(stderr, "rq-recorder: cannot open %s: %s\n", link.c_str(), std::strerror(errno));
        return 3;
    }
    CRqSession session(config, fd, [](const std::string& line) {
        // Flushed line by line, because standard output is usually block-buffered when it goes to
        // a pipe or file and frames would show up late there.
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    });
    return session.Run();
}
