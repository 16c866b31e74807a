// acq-gallery: draws a dialog or window of the acquisition program off screen
// into a PNG, for people to look at.
//
//   QT_QPA_PLATFORM=offscreen acq-gallery COMMAND OUT.png [ARGS...]

#include "GalleryCommands.h"

#include "suitecommon/controls/CRibbonImages.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace AcqGallery {
namespace {

struct Command {
    std::string help;
    DrawFn draw = nullptr;
};

std::map<std::string, Command>& Commands() {
    static std::map<std::string, Command> commands;
    return commands;
}

int Usage(std::FILE* out) {
    std::fputs("usage: acq-gallery COMMAND OUT.png [ARGS...]   (run with QT_QPA_PLATFORM=offscreen)\n", out);
    for (const auto& [name, command] : Commands())
        std::fprintf(out, "  %-14s %s\n", name.c_str(), command.help.c_str());
    if (Commands().empty())
        std::fputs("  (no commands built in)\n", out);
    return 2;
}

} // namespace

CommandRegistrar::CommandRegistrar(const char* name, const char* help, DrawFn draw) {
    Commands()[name] = Command{help, draw};
}

} // namespace AcqGallery

int main(int argc, char** argv) {
    using namespace AcqGallery;
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return Usage(stdout);
    if (argc < 3)
        return Usage(stderr);
    const auto found = Commands().find(argv[1]);
    if (found == Commands().end()) {
        std::fprintf(stderr, "acq-gallery: unknown command \"%s\"\n", argv[1]);
        return Usage(stderr);
    }
    QApplication app(argc, argv);
    // The ribbon images the programs install with their common module.
    QEL::VY7::Common::InstallRibbonImages();
    QStringList args;
    for (int i = 3; i < argc; ++i)
        args << QString::fromUtf8(argv[i]);
    return found->second.draw(QString::fromUtf8(argv[2]), args);
}
