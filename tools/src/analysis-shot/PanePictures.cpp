/*
 * Builds a single review pane or dialog over an open study, chosen by name, and shows it at a size
 * that suits its picture. IsPanePicture tells whether a name is known, so a caller can reject a
 * wrong one before opening anything. MakePanePicture then creates the widget, and the caller owns
 * the result and takes the picture.
 */
#include "tools/src/analysis-shot/PanePictures.h"

#include "analysis/panes/CDisplayPages.h"
#include "analysis/panes/CEventWnd.h"
#include "analysis/panes/CListWnds.h"
#include "analysis/panes/CSettingDialogs.h"
#include "analysis/panes/CSleepStageNavigationBar.h"
#include "analysis/panes/CVideoWnd.h"
#include "analysis/shell/AnalysisMessages.h"
#include "platform/ui/CPropertySheet.h"

#include <set>

namespace QEL::Tools::AnalysisShot {

namespace Panes = VY7::Analysis::Panes;
using VY7::Analysis::AnalysisContext;

// This set and the branches of MakePanePicture must name the same panes: a name found only here
// would pass the check and still give null.
bool IsPanePicture(const std::string& name) {
    static const std::set<std::string> names = {"events", "hrv",           "markers",  "navigator",
                                                "video",  "display",       "settings", "colours",
                                                "notch",  "marker-display"};
    return names.count(name) != 0;
}

std::unique_ptr<QWidget> MakePanePicture(const std::string& name, AnalysisContext& context,
                                         const std::filesystem::path& systemDb) {
    std::unique_ptr<QWidget> pane;
    // The size used unless a branch sets its own; "events" keeps it.
    QSize size(480, 600);
    if (name == "events") {
        pane = std::make_unique<Panes::CEventWnd>(context, Panes::PaneLinks{});
    } else if (name == "hrv") {
        pane = std::make_unique<Panes::CHRVWnd>(context);
        size = QSize(1100, 400);
    } else if (name == "markers") {
        pane = std::make_unique<Panes::CTechnicianMarkerWnd>(context, Panes::PaneLinks{});
        size = QSize(300, 400);
    } else if (name == "navigator") {
        auto bar = std::make_unique<Panes::CSleepStageNavigationBar>(context, Panes::PaneLinks{});
        // The navigator is initialised before its line is placed. The position is in milliseconds:
        // for a study of 28800 seconds it is 28800 * 1000 / 3 = 9600000, which is 9600 seconds in.
        bar->WndProc(nullptr, VY7::Analysis::UWM_INIT_STAGE_NAVIGATOR, 0, 0);
        // The position line a third into the night.
        bar->WndProc(nullptr, VY7::Analysis::UWM_STAGE_NAVIGATOR_REFRESH_LINE, 0,
                     static_cast<Win32::LPARAM>(context.m_nDurationSeconds) * 1000 / 3);
        pane = std::move(bar);
        size = QSize(1200, 140);
    } else if (name == "video") {
        pane = std::make_unique<Panes::CVideoWnd>(context, Panes::PaneLinks{});
        size = QSize(360, 300);
    } else if (name == "display") {
        // Kept under its own type until the pages are in, because AddPage is not a QWidget method.
        auto sheet = std::make_unique<UI::CPropertySheet>("ANALYSIS_Ribbon_Category4_DisplaySetting",
                                                          UI::SheetLook::List);
        for (int type : {5, 2, 10})
            sheet->AddPage(Panes::CreateDisplayPage(type, context, Panes::PaneLinks{}));
        pane = std::move(sheet);
        size = QSize(760, 560);
    } else if (name == "marker-display") {
        pane = std::make_unique<Panes::CDisplayTechnicianMarkerDlg>(context, Panes::PaneLinks{});
        // This dialog keeps the size it gave itself, so the resize below changes nothing.
        size = pane->size();
    } else if (name == "settings") {
        pane = std::make_unique<Panes::CSettingGenralDlg>(context, Panes::PaneLinks{});
        size = QSize(560, 200);
    } else if (name == "colours") {
        pane = std::make_unique<Panes::CSettingGeneralWIE>(context, Panes::PaneLinks{});
        size = QSize(460, 240);
    } else if (name == "notch") {
        // The only branch that uses systemDb; it takes the path of the database and no pane links.
        pane = std::make_unique<Panes::CSettingSysDlg>(context, systemDb);
        size = QSize(320, 120);
    }
    // An unknown name matches no branch and returns null. Resizing comes before show, so the
    // widget first appears at its final size.
    if (pane) {
        pane->resize(size);
        pane->show();
    }
    return pane;
}

} // namespace QEL::Tools::AnalysisShot
