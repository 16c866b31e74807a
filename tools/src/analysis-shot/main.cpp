// analysis-shot --root OUT --case GUID --name NAME --out FILE.png [--pos S] [--timebase S]
//               [--pane trend|property|events|hrv|markers|navigator|video|display|settings|
//                       colours|notch|marker-display|cases] [--sheet NAME [--sheet-page N]]
//               [--texts FILE] [--report TEMPLATE]
//
// Starts the review program's windows off screen over the data root OUT of
// make-study (the program's own language files beside this tool), opens the
// analysis NAME of case GUID as the study dialogs would (a new one when the
// case has none of that name), moves the view to second S and saves the
// main window, or with --pane only that pane built over the open study
// (the property pane showing the first channel of its selector; the other
// panes and dialogs from PanePictures), or with --sheet one rule sheet with
// its first page (NAME: sleep, arousal, eye, respiration, snore, spo2, leg,
// ecg, baddata, kcomplex; --sheet-page shows its page N, from 0). --pane
// cases shows the case dialog as the next opening would, and saves each
// message box it asks beside the picture (FILE-message1.png, ...). Message
// boxes are printed and answered Cancel. --texts writes every text the
// picture's widgets show, one per line. For the main window it prints where
// the picture shows the hypnogram navigator and each ECG row
// ("navigator=X,Y,W,H", "ecg=X,Y,W,H"), so a check can read those pixels.
// With --report the program's report command runs instead: its dialog is
// saved as the picture, the Word template TEMPLATE is chosen in it and
// created, and each report the dialog hands to the desktop is printed
// ("report=PATH"; none opened: exit 1).

#include "analysis/app/CAnalysisApp.h"
#include "analysis/app/CChildFrame.h"
#include "analysis/app/AppCommands.h"
#include "analysis/app/CMainFrame.h"
#include "analysis/app/CStudyDialogs.h"
#include "analysis/app/WindowHooks.h"
#include "analysis/autoanalysis/RuleSheets.h"
#include "analysis/panes/CPropertiesWnd.h"
#include "analysis/panes/CTrendWnd.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/view/CPagePosition.h"
#include "analysis/view/window/CAnalysisView.h"
#include "reportkit/dialogs/CReportKitDlg.h"
#include "reportkit/documents/CmyWord.h"
#include "foundation/utility/CPathHelper.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CWindowPicture.h"
#include "platform/win32/WindowFunctions.h"
#include "tools/src/analysis-shot/PanePictures.h"
#include "tools/src/make-study/CStudyRoot.h"
#include "tools/src/shot-check/ShotRegions.h"

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace QEL::VY7::Analysis::App;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: analysis-shot --root OUT --case GUID --name NAME --out FILE.png [--pos S] "
                         "[--timebase S] [--pane trend|property|events|hrv|markers|navigator|video|display|"
                         "settings|colours|notch|marker-display] [--sheet NAME [--sheet-page N]] "
                         "[--texts FILE] [--report TEMPLATE]\n");
    return 2;
}

bool ToInt(const std::string& text, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || parsed < 0 || parsed > 100000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

std::string RectText(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
           std::to_string(r.height());
}

// Where the main window's picture shows the navigator and the ECG rows.
void PrintRegions(CMainFrame& frame) {
    if (QWidget* navigator = frame.Navigator()->widget(); navigator != nullptr && navigator->isVisible())
        std::printf("navigator=%s\n",
                    RectText(QRect(navigator->mapTo(&frame, QPoint(0, 0)), navigator->size())).c_str());
    CChildFrame* child = frame.ActiveChild();
    auto* view = child != nullptr
                     ? dynamic_cast<QEL::VY7::Analysis::View::CAnalysisView*>(child->ViewWidget())
                     : nullptr;
    if (view != nullptr)
        QEL::Tools::ShotCheck::PrintEcgRows(view->CurveWindow(), &frame);
}

// Lets the layouts and the ribbon's idle refresh settle.
void Settle() {
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The report command as the user gives it: the dialog over the open study,
// the template chosen, "create"; the desktop's part is played here.
int RunReport(CAnalysisApp& app, const std::string& templateName, const std::string& picture) {
    namespace Report = QEL::VY7::Report;
    std::vector<fs::path> opened;
    Report::SetDocumentOpener([&opened](const fs::path& path) {
        opened.push_back(path);
        return true;
    });
    bool pictured = false;
    bool chosen = false;
    app.Hooks().runModal = [&](QDialog& dialog) {
        auto* report = dynamic_cast<Report::CReportKitDlg*>(&dialog);
        if (report == nullptr)
            return 0;
        report->show();
        Settle();
        pictured = QEL::UI::CWindowPicture::SavePng(report, picture);
        const QList<QListWidgetItem*> items =
            report->GetTemplateList()->findItems(QString::fromStdString(templateName), Qt::MatchExactly);
        chosen = !items.isEmpty();
        if (chosen) {
            items.front()->setSelected(true);
            report->GetCreateButton()->click();
        }
        report->hide();
        return 0;
    };
    app.MainFrame()->Execute(ID_REPORT);
    Report::SetDocumentOpener(nullptr);
    if (!pictured)
        std::fprintf(stderr, "analysis-shot: no report dialog, or %s cannot be written\n", picture.c_str());
    else if (!chosen)
        std::fprintf(stderr, "analysis-shot: the report dialog lists no template %s\n", templateName.c_str());
    for (const fs::path& path : opened)
        std::printf("report=%s\n", path.c_str());
    std::printf("picture=%s\n", picture.c_str());
    return pictured && chosen && !opened.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key.rfind("--", 0) != 0 || i + 1 >= argc)
            return Usage();
        args[key.substr(2)] = argv[++i];
    }
    for (const char* required : {"root", "case", "name", "out"})
        if (args.count(required) == 0)
            return Usage();
    for (const auto& [key, value] : args)
        if (key != "root" && key != "case" && key != "name" && key != "out" && key != "pos" &&
            key != "timebase" && key != "pane" && key != "sheet" && key != "sheet-page" && key != "texts" &&
            key != "report")
            return Usage();
    namespace Auto = QEL::VY7::Analysis::Auto;
    const int sheetCommand = args.count("sheet") != 0 ? Auto::Sheets::SheetCommandOf(args["sheet"]) : 0;
    if ((args.count("sheet") != 0 && sheetCommand == 0) || (sheetCommand != 0 && args.count("pane") != 0) ||
        (args.count("report") != 0 && (args.count("pane") != 0 || sheetCommand != 0)))
        return Usage();
    if (args.count("pane") != 0 && args["pane"] != "trend" && args["pane"] != "property" &&
        args["pane"] != "cases" && !QEL::Tools::AnalysisShot::IsPanePicture(args["pane"]))
        return Usage();
    int pos = 0;
    int timebase = 0;
    if ((args.count("pos") != 0 && !ToInt(args["pos"], pos)) ||
        (args.count("timebase") != 0 && !ToInt(args["timebase"], timebase)))
        return Usage();

    QApplication application(argc, argv);
    QEL::UI::CMessageBox::SetAnswerHook([](const QEL::UI::MessageBoxRequest& request) {
        std::fprintf(stderr, "message: %s\n", request.text.c_str());
        return QEL::UI::MessageAnswer::Cancel;
    });
    fs::path programFolder;
    QEL::Util::CPathHelper::GetAppPath(programFolder);
    const QEL::VY7::Common::CAppPath study = QEL::Tools::MakeStudy::CStudyRoot::AppPathOf(args["root"]);
    QEL::VY7::Common::CAppPath appPath(programFolder, "Analysis", study.GetAppDataDir(),
                                       study.GetMyDocumentDir(), true);
    // Its own lock, so a running Analysis does not stop the picture.
    CAnalysisApp app(appPath, "VY7-Analysis-shot-" + std::to_string(::getpid()));
    std::string error;
    if (app.InitInstance(error) != CAnalysisApp::Start::Run) {
        std::fprintf(stderr, "analysis-shot: %s\n", error.c_str());
        return 1;
    }
    CMainFrame* frame = app.MainFrame();
    frame->resize(1600, 1000);
    frame->show();
    if (!app.OpenStudy(args["case"], args["name"], error)) {
        std::fprintf(stderr, "analysis-shot: %s\n", error.c_str());
        return 1;
    }
    // The plain view pages here; the signal view through the ribbon, as the
    // user does: the time base from its menu, the position typed as elapsed time.
    if (CChildFrame* child = frame->ActiveChild(); child != nullptr && child->View() != nullptr) {
        child->View()->GoTo(pos, timebase);
    } else if (child != nullptr) {
        namespace PagePosition = QEL::VY7::Analysis::View::PagePosition;
        for (int command = PagePosition::kCmdTimeBaseFirst;
             timebase > 0 && command <= PagePosition::kCmdTimeBaseLast; ++command) {
            if (PagePosition::TimeBaseSeconds(command) == timebase) {
                QEL::Win32::SendMessage(child->ViewHandle(), WM_COMMAND, command, 0);
                break;
            }
        }
        const auto type = [&](UINT id, int value) {
            frame->Ribbon()->FindByID(id)->SetEditText(std::to_string(value));
        };
        type(ID_OFFSET_HOUR, pos / 3600);
        type(ID_OFFSET_MINUTE, pos / 60 % 60);
        type(ID_OFFSET_SECOND, pos % 60);
        frame->Execute(ID_OFFSET_SECOND);
    }
    if (args.count("report") != 0) {
        const int result = RunReport(app, args["report"], args["out"]);
        app.ExitInstance();
        return result;
    }
    namespace Panes = QEL::VY7::Analysis::Panes;
    QTemporaryDir paneTmp;
    // The case dialog's list and messages outlive it.
    std::optional<CMessageBoxSink> caseSink;
    std::optional<QEL::VY7::Analysis::CCaseList> caseList;
    int messages = 0;
    const std::string stem = fs::path(args["out"]).replace_extension().string();
    std::unique_ptr<QWidget> pane;
    if (args["pane"] == "cases") {
        // Each message box the dialog asks is pictured as the user sees it.
        QEL::UI::CMessageBox::SetAnswerHook([&](const QEL::UI::MessageBoxRequest& request) {
            std::fprintf(stderr, "message: %s\n", request.text.c_str());
            QMessageBox box(request.icon == QEL::UI::MessageIcon::Error ? QMessageBox::Critical
                                                                        : QMessageBox::Information,
                            QString::fromStdString(request.caption), QString::fromStdString(request.text),
                            QMessageBox::Ok);
            box.show();
            Settle();
            const std::string picture = stem + "-message" + std::to_string(++messages) + ".png";
            if (QEL::UI::CWindowPicture::SavePng(&box, picture))
                std::printf("message-picture=%s\n", picture.c_str());
            return QEL::UI::MessageAnswer::Cancel;
        });
        caseSink.emplace(app.LangPack(), nullptr);
        caseList.emplace(appPath, *caseSink, app.LangPack());
        pane = std::make_unique<CCaseSelectionDlg>(*caseList);
    } else if (args["pane"] == "trend") {
        pane = std::make_unique<Panes::CTrendWnd>(app.Context(), paneTmp.path().toStdString(),
                                                  Panes::TrendSenders{});
        pane->resize(1200, 480);
    } else if (args["pane"] == "property") {
        auto wnd = std::make_unique<Panes::CPropertiesWnd>(app.Context(), Panes::MessageSender{});
        if (!wnd->Pane().Selector().empty())
            wnd->WndProc(nullptr, QEL::VY7::Analysis::UWM_SHOW_CURVE_PROPERTIES, 0,
                         wnd->Pane().Selector().front().second);
        pane = std::move(wnd);
        pane->resize(340, 600);
    } else if (args.count("pane") != 0) {
        app.Context().m_db.OpenSystemDb(appPath.GetSysDBPath());
        pane = QEL::Tools::AnalysisShot::MakePanePicture(args["pane"], app.Context(), appPath.GetSysDBPath());
    }
    if (sheetCommand != 0) {
        // With the display pages the program gives its sheets.
        UseFrameDisplayPages(frame);
        auto sheet = Auto::CreateRuleSheet(sheetCommand, app.Context(), nullptr);
        int page = 0;
        if (args.count("sheet-page") != 0 &&
            (!ToInt(args["sheet-page"], page) || !sheet->SetActivePage(page))) {
            std::fprintf(stderr, "analysis-shot: the sheet has no page %s\n", args["sheet-page"].c_str());
            return 1;
        }
        pane = std::move(sheet);
    }
    if (pane)
        pane->show();
    Settle();
    QWidget* pictured = pane ? pane.get() : static_cast<QWidget*>(frame);
    if (!QEL::UI::CWindowPicture::SavePng(pictured, args["out"])) {
        std::fprintf(stderr, "analysis-shot: %s cannot be written\n", args["out"].c_str());
        return 1;
    }
    if (args.count("texts") != 0 && !QEL::UI::CWindowPicture::SaveTexts(pictured, args["texts"])) {
        std::fprintf(stderr, "analysis-shot: %s cannot be written\n", args["texts"].c_str());
        return 1;
    }
    std::printf("model=%s\npicture=%s\n", app.Context().m_strDeviceModel.c_str(), args["out"].c_str());
    if (!pane)
        PrintRegions(*frame);
    pane.reset();
    UseFrameDisplayPages(nullptr);
    app.ExitInstance();
    return 0;
}
