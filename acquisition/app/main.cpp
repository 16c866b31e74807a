#include "acquisition/app/CAcquisitionApp.h"

int main(int argc, char** argv) {
    // The main window and the online update plug in here once they exist:
    // app.SetFrameFactory(...), app.SetUpdateStep(...).
    return QEL::DAq::CAcquisitionApp::Run(argc, argv, [](QEL::DAq::CAcquisitionApp&) {});
}
