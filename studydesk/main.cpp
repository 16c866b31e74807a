/*
 * Program entry: hands the command line to CStudyDeskApp::Run and returns its result as the exit
 * code.
 */
#include "studydesk/CStudyDeskApp.h"

int main(int argc, char** argv) {
    return QEL::VY7::StudyDesk::CStudyDeskApp::Run(argc, argv);
}
