// The review program Analysis.

#include "analysis/app/CAnalysisApp.h"
#include "analysis/app/CMainFrame.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Analysis"));
    using QEL::VY7::Analysis::App::CAnalysisApp;
    CAnalysisApp app{QEL::VY7::Common::CAppPath()};
    std::string error;
    switch (app.InitInstance(error)) {
        case CAnalysisApp::Start::SecondInstance:
            return 0;
        case CAnalysisApp::Start::Failed:
            std::fprintf(stderr, "Analysis: %s\n", error.c_str());
            return 1;
        case CAnalysisApp::Start::Run:
            break;
    }
    app.MainFrame()->showMaximized();
    app.OnOpenStudy();
    const int status = QApplication::exec();
    app.ExitInstance();
    return status;
}
