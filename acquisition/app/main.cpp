#include "acquisition/app/CAcquisitionApp.h"

int main(int argc, char** argv) {
    return QEL::DAq::CAcquisitionApp::Run(argc, argv);
}
