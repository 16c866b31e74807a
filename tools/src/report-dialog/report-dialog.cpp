// Plays the review program around the report dialog (test aid, not shipped):
// registers the report library, describes a study folder, gives the dialog a
// trend window that writes one small picture per trend name, and shows the
// report dialog, the saved-reports dialog or the progress window. With
// --screenshot the window is drawn off screen into a PNG and the aid exits.

#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/ui/CWindowPicture.h"
#include "platform/win32/WindowFunctions.h"
#include "reportkit/ReportModule.h"
#include "reportkit/dialogs/CLoadingTool.h"
#include "reportkit/dialogs/CReportKitDlg.h"
#include "reportkit/dialogs/CReportViewDlg.h"
#include "reportkit/documents/WordMarkers.h"
#include "suitecommon/CAppPath.h"
#include "tools/src/report-docs/ReportToolStudy.h"

#include <QApplication>
#include <QImage>
#include <QThread>

#include <iostream>

namespace fs = std::filesystem;
using namespace QEL::VY7::Report;

namespace {

// Sets up as much of a host program as the report windows need, then shows one of them. main
// parses the options, loads the language, initialises the report module with it and fills a
// CReportInfo from the study; the order matters, since later steps use what earlier ones set up.
// The report dialog also gets the handle of a trend window that writes pictures when asked by
// message. Each window is either run interactively or handed to Picture, which saves it and
// supplies the exit code.
const char* kUsage =
    "usage: report-dialog --study DIR [--analysis NAME] [--lang NAME] [--templates DIR]\n"
    "                     [--screenshot FILE] [--saved-reports] [--progress]\n"
    "  --study        a record folder (tools/make-study OUT)\n"
    "  --analysis     the analysis folder (default Default)\n"
    "  --lang         the language of the texts and of the templates (default English)\n"
    "  --templates    the report-template root (default ReportTemplet beside the program)\n"
    "  --screenshot   draw the window off screen into FILE (PNG) and exit\n"
    "  --saved-reports  the saved-reports dialog of the analysis instead of the report dialog\n"
    "  --progress     the progress window instead of the report dialog\n";

// The review's trend pane: answers WM_SAVE_TREND_GRAPHS with one picture
// per trend name in <TmpDir>/TrendGraphCatche.
QEL::Win32::HWND MakeTrendWindow(QEL::UI::CQtMessageLoop& loop, const fs::path& folder) {
    // The handler outlives this call, so it captures the folder by value. The caller owns the
    // returned handle and must release it with DestroyWindow.
    return QEL::Win32::CreateWindowHandle(
        loop,
        [folder](QEL::Win32::HWND, QEL::Win32::UINT message, QEL::Win32::WPARAM wParam,
                 QEL::Win32::LPARAM) -> QEL::Win32::LRESULT {
            if (message != WM_SAVE_TREND_GRAPHS)
                return 0;
            std::error_code error;
            // The folder is emptied on each request, so pictures of an earlier request do not mix
            // with the new ones. The error_code forms keep file system errors from being thrown
            // out of the message handler.
            fs::remove_all(folder, error);
            fs::create_directories(folder, error);
            int n = 0;
            for (const std::string& name : TrendPictureNames()) {
                QImage image(480, 90, QImage::Format_RGB32);
                // Each picture moves the hue by 37 degrees and each step of wParam by 90, so
                // pictures and requests can be told apart by colour: the third picture (n = 2)
                // with wParam 1 gets 74 + 90 = 164. The remainder keeps the hue within 0 to 359.
                image.fill(QColor::fromHsv((n++ * 37 + static_cast<int>(wParam) * 90) % 360, 70, 235));
                image.save(QString::fromStdString((folder / (name + ".bmp")).string()), "BMP");
            }
            return 1;
        });
}

// Returns the exit code of the program: 0 with the path on stdout, or 1 with a message on stderr.
// A bare file name has no parent path, so no folder is created for it.
int Picture(QWidget* window, const fs::path& file) {
    std::error_code error;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), error);
    if (QEL::UI::CWindowPicture::SavePng(window, file) != 1) {
        std::cerr << "report-dialog: cannot write " << file.string() << "\n";
        return 1;
    }
    std::cout << file.string() << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    ReportTool::StudyOptions options;
    options.analysis = "Default";
    std::string language = "English";
    fs::path templates;
    fs::path screenshot;
    bool savedReports = false;
    bool progress = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        bool error = false;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--saved-reports") {
            savedReports = true;
        } else if (arg == "--progress") {
            progress = true;
        } else if (ReportTool::ParseStudyOption(argc, argv, i, options, error)) {
            // A true result means the argument was a study option, and error then tells whether
            // its value was bad. arg was copied before the call, so the message names the option
            // itself.
            if (error) {
                std::cerr << "report-dialog: bad value of " << arg << "\n" << kUsage;
                return 2;
            }
        } else if (arg == "--lang" && i + 1 < argc) {
            language = argv[++i];
        } else if (arg == "--templates" && i + 1 < argc) {
            templates = argv[++i];
        } else if (arg == "--screenshot" && i + 1 < argc) {
            screenshot = argv[++i];
        } else {
            // An option whose value is missing ends here too: a final "--lang" fails its i + 1 <
            // argc test and is reported as unexpected.
            std::cerr << "report-dialog: unexpected argument \"" << arg << "\"\n" << kUsage;
            return 2;
        }
    }
    // The study has no default, and only one of the two alternative windows can be shown in a run.
    if (options.study.empty() || (savedReports && progress)) {
        std::cerr << kUsage;
        return 2;
    }
    ReportTool::LogWhereTheReviewProgramDoes(options.study);
    // Qt sees only the program name, so it does not interpret this tool's options. QApplication
    // keeps a reference to the count, which is why it is a variable that outlives app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const fs::path programFolder = ReportTool::ProgramFolder();
    QEL::LANGPACK::CLangPackHelper languages;
    languages.LoadAllLang(programFolder / "lang");
    const QEL::LANGPACK::LangProp* chosen = languages.GetLangByName(language);
    if (chosen == nullptr) {
        std::cerr << "report-dialog: no language " << language << " in " << (programFolder / "lang").string()
                  << "\n";
        return 2;
    }
    QEL::LANGPACK::CQelLangPack lang;
    lang.LoadFile(chosen->m_filePath);
    // lang and appPath are handed over by address. As locals of main declared before the windows,
    // they are destroyed after them.
    QEL::LANGPACK::CQelLangPack::SetCurrent(&lang);
    QEL::VY7::Common::CAppPath appPath;
    InitReportModule(&lang, &appPath);

    CReportInfo info;
    if (!ReportTool::LoadStudy(options, info, "report-dialog"))
        return 1;
    info.SetLang(language);
    if (!screenshot.empty()) {
        // Nothing may wait for an answer off screen; messages go to stderr.
        QEL::UI::CMessageBox::SetAnswerHook([](const QEL::UI::MessageBoxRequest& request) {
            std::cerr << "report-dialog: message: " << request.text << "\n";
            return QEL::UI::MessageAnswer::Ok;
        });
    }

    if (progress) {
        CLoadingTool tool;
        // Sets a text before the screenshot is taken, as that path returns without running through
        // the stages below.
        tool.SetText(ReportText("REPORT_ID_LOADING_STRING_SLEEP"));
        if (!screenshot.empty())
            return Picture(tool.GetWindow(), screenshot);
        // Plays seven stages of ten 100 ms steps, about seven seconds in all.
        for (const char* key : {"REPORT_ID_LOADING_STRING_LIGNT", "REPORT_ID_LOADING_STRING_SLEEP",
                                "REPORT_ID_LOADING_STRING_RESPIRE", "REPORT_ID_LOADING_STRING_SPO2",
                                "REPORT_ID_LOADING_STRING_OTHER", "REPORT_ID_LOADING_STRING_INSERT_PICTURE",
                                "REPORT_ID_LOADING_STRING_DONE"}) {
            tool.SetText(ReportText(key));
            for (int step = 0; step < 10; ++step) {
                QThread::msleep(100);
                // No event loop runs here, so the window repaints only through this call. User
                // input is held back so that a click cannot act in the middle of the replay.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
        }
        return 0;
    }

    // The trend window is created before the dialog and destroyed after the inner block has ended,
    // so the handle given to the dialog stays valid for the dialog's whole life.
    QEL::UI::CQtMessageLoop loop;
    const QEL::Win32::HWND trend = MakeTrendWindow(loop, appPath.GetTmpDir() / "TrendGraphCatche");
    int result = 0;
    {
        CReportKitDlg dialog(options.start, options.end, 20, &info);
        dialog.SetTrendHwnd(trend);
        if (!templates.empty())
            dialog.SetTemplateRoot(templates);
        // Called once the trend handle and any template root are set, so that initialisation can
        // use them. The saved-reports branch needs it as well, because it takes its folder from
        // this dialog.
        dialog.OnInitDialog();
        if (savedReports) {
            CReportViewDlg view(dialog.GetAnalysisDir(), &dialog);
            // The comma drops the result of exec, so closing the window in whatever way gives exit
            // code 0; only a failed picture gives 1. view holds a pointer to dialog and is
            // destroyed first, at the end of this branch.
            result = screenshot.empty() ? (view.exec(), 0) : Picture(&view, screenshot);
        } else {
            result = screenshot.empty() ? (dialog.exec(), 0) : Picture(&dialog, screenshot);
        }
    }
    QEL::Win32::DestroyWindow(trend);
    return result;
}
