// The review program Analysis.

#include "analysis/app/CAnalysisApp.h"
#include "analysis/app/CMainFrame.h"
#include "suitecommon/CStopSignals.h"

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
    // A stop signal ends the program as the close request does.
    const QEL::VY7::Common::CStopSignals stop([&app] { app.MainFrame()->CloseWithoutAsking(); });
    app.MainFrame()->showMaximized();
    app.OnOpenStudy();
    // A close request during the first study choice has closed the frame already.
    const int status = app.MainFrame()->isVisible() ? QApplication::exec() : 0;
    app.ExitInstance();
    return status;
}
