// file-service: plays the cloud's file server on 127.0.0.1 for the suite's
// file-service client. See Usage(); exit 0 when done, 2 on bad usage, 3 when
// the port cannot be opened. Every request is printed on standard output
// (commands and sizes only: nothing secret).

#include "tools/src/file-service/CFileServiceSimulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

using namespace QEL::Tools::FileServiceSim;

namespace {

void Usage() {
    std::fputs("usage: file-service --folder DIR --key-file PRIVATE.pem [--port N] [options]\n"
               "  --folder DIR         files served and stored, one per case: DIR/<case id>.dat\n"
               "  --key-file FILE      the server's RSA private key (PEM)\n"
               "  --port N             listen on 127.0.0.1:N (default 0: a free port, printed)\n"
               "  --connections N      stop after N connections (default: run until killed)\n"
               "faults:\n"
               "  --fail-verify        answer the server check wrongly\n"
               "  --refuse-key         refuse the session key\n"
               "  --refuse-file        refuse the file description\n"
               "  --status N           answer the first upload chunk or download request with status N\n"
               "  --wrong-offset       download data always for offset 0\n"
               "  --wrong-size         answers of the wrong size\n"
               "  --short-last         the last download chunk one byte short\n"
               "  --wrong-digest       announce another SHA-1\n"
               "  --stall-after N      go silent after N file requests\n"
               "  --drop-after N       close the connection after N file requests\n",
               stderr);
}

// Accepts the text only when strtoll consumed all of it and at least one digit: "12x" and an empty
// argument both give false. Base 0 lets the prefix choose the base, so "0x10" is 16 and "010" is
// 8. The sign is accepted here, so each option has to test its own range.
bool Number(const char* text, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 0);
    return end != text && *end == '\0';
}

} // namespace

// Options are read first, then the key file, then the port is opened, so bad usage ends with 2
// before any socket exists.
int main(int argc, char** argv) {
    SimConfig config;
    std::string keyFile;
    long long port = 0;
    // -1 is Serve's default and means no limit; --connections accepts only values above 0, so it
    // cannot select this by accident.
    long long connections = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long long number = 0;
        // Steps i onto the value as a side effect, so it must stay behind the name test in each
        // condition. After a bad number i has moved on, but arg is a copy that matches no later
        // branch, and the chain ends in Usage.
        auto numberArg = [&] { return hasValue && Number(argv[++i], number); };
        if (arg == "--folder" && hasValue) {
            config.folder = argv[++i];
        } else if (arg == "--key-file" && hasValue) {
            keyFile = argv[++i];
        } else if (arg == "--port" && numberArg() && number >= 0 && number <= 65535) {
            port = number;
        } else if (arg == "--connections" && numberArg() && number > 0) {
            connections = number;
        } else if (arg == "--fail-verify") {
            config.faults.failVerifyServer = true;
        } else if (arg == "--refuse-key") {
            config.faults.refuseKey = true;
        } else if (arg == "--refuse-file") {
            config.faults.refuseVerifyFile = true;
        } else if (arg == "--status" && numberArg() && number > 0 && number <= 0xFFFF) {
            config.faults.refuseStatus = static_cast<int>(number);
        } else if (arg == "--wrong-offset") {
            config.faults.wrongOffset = true;
        } else if (arg == "--wrong-size") {
            config.faults.wrongSize = true;
        } else if (arg == "--short-last") {
            config.faults.shortLast = true;
        } else if (arg == "--wrong-digest") {
            config.faults.wrongDigest = true;
        } else if (arg == "--stall-after" && numberArg() && number >= 0) {
            config.faults.stallAfter = static_cast<int>(number);
        } else if (arg == "--drop-after" && numberArg() && number >= 0) {
            config.faults.dropAfter = static_cast<int>(number);
        } else {
            Usage();
            return 2;
        }
    }
    if (config.folder.empty() || keyFile.empty()) {
        Usage();
        return 2;
    }
    // A file that cannot be opened leaves the stream failed and the text empty, so the test for
    // the PEM marker covers a missing file as well as a wrong one.
    std::ifstream in(keyFile, std::ios::binary);
    config.privateKeyPem.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (config.privateKeyPem.find("PRIVATE KEY") == std::string::npos) {
        std::fprintf(stderr, "file-service: %s holds no PEM private key\n", keyFile.c_str());
        return 2;
    }
    // Writing to a socket the client has already closed raises SIGPIPE, whose default action ends
    // the process. Ignored, the write fails with an error instead and the server can go on.
    std::signal(SIGPIPE, SIG_IGN);
    CFileServiceServer server(config, static_cast<std::uint16_t>(port));
    if (!server.IsListening()) {
        std::fprintf(stderr, "file-service: cannot listen on 127.0.0.1:%lld\n", port);
        return 3;
    }
    // Set before Serve is called, so the first connection is already logged. std::endl flushes
    // each line, which lets a script reading through a pipe see it at once.
    server.log = [](const std::string& line) { std::cout << line << std::endl; };
    // Prints the port from the server and not the option, since with --port 0 the number is known
    // only after the socket is bound.
    std::cout << "listening on 127.0.0.1:" << server.GetPort() << std::endl;
    server.Serve(static_cast<int>(connections));
    return 0;
}
