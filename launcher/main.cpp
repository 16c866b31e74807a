// Launcher: the suite's front door.

#include "launcher/LauncherServices.h"

int main(int argc, char** argv) {
    return QEL::VY7::Launcher::RunLauncher(argc, argv);
}
