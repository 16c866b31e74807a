// camera-sim: one session on the fake network video recorder, without a
// window, printing every call the recorder got (tools/sim/camera).
//
//   camera-sim record OUT [--seconds S] [--address HOST] [--port N] [--user NAME] [--password TEXT]
//
// Sets the camera stack up, logs in, starts the live view, saves it into OUT
// for S seconds (default 2), stops and cleans up. OUT is then a playable
// clip of that length. Exit 0 when every call succeeded.

#include "tools/src/camera/CFakeNetCamera.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr const char* kUsage = "usage: camera-sim record OUT [--seconds S] [--address HOST] [--port N] "
                               "[--user NAME] [--password TEXT]\n";

bool ParseNumber(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    if (argc < 3 || std::strcmp(argv[1], "record") != 0 || argv[2][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string out = argv[2];
    long seconds = 2;
    long port = 8000;
    std::string address = "192.168.1.64";
    std::string user = "admin";
    std::string password = "fake-camera";
    for (int i = 3; i < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (ok && option == "--seconds")
            ok = ParseNumber(value, 1, 3600, seconds);
        else if (ok && option == "--port")
            ok = ParseNumber(value, 1, 65535, port);
        else if (ok && option == "--address")
            address = value;
        else if (ok && option == "--user")
            user = value;
        else if (ok && option == "--password")
            password = value;
        else
            ok = false;
        if (!ok) {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }

    QEL::Camera::Sim::CFakeNetCamera camera;
    bool ok = camera.Init() && camera.SetConnectTime(2000, 3) && camera.SetReconnect(5000, true);
    QEL::Camera::NetCameraDeviceInfo info;
    const long login =
        ok ? camera.Login(address, static_cast<std::uint16_t>(port), user, password, info) : -1;
    const long live = login != -1 ? camera.RealPlay(login, QEL::Camera::RealPlayRequest{}) : -1;
    ok = live != -1 && camera.SaveRealData(live, out);
    if (ok)
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    ok = ok && camera.StopSaveRealData(live) && camera.StopRealPlay(live) && camera.Logout(login);
    ok = camera.Cleanup() && ok;
    for (const std::string& call : camera.GetCalls())
        std::printf("%s\n", call.c_str());
    if (!ok)
        std::fprintf(stderr, "camera-sim: %s\n", camera.GetErrorMsg().c_str());
    return ok ? 0 : 1;
}
