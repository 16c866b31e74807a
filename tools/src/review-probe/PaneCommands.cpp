// review-probe's pane commands: the event list's Events.txt of a study, and
// pictures of the four review list panes filled from it.

#include "tools/src/review-probe/PaneCommands.h"

#include "curve/CKXCurve.h"
#include "platform/ui/CGrid.h"
#include "platform/ui/CModelGrid.h"
#include "suitecommon/panes/CChannelPropBar.h"
#include "suitecommon/panes/CEventListBar.h"
#include "suitecommon/panes/CHrvListBar.h"
#include "suitecommon/panes/CMarkerListBar.h"
#include "tools/src/review-probe/CReviewSession.h"

#include <QPixmap>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace QEL::Tools::ReviewProbe {

namespace fs = std::filesystem;
using namespace QEL::VY7;

namespace {

int Fail(const std::string& why) {
    std::fprintf(stderr, "review-probe: %s\n", why.c_str());
    return 1;
}

// Showing the pane first lets Qt deliver the resize and layout work it holds back for hidden
// widgets. The format is PNG whatever the file is called.
bool Save(QWidget& pane, const fs::path& file) {
    pane.show();
    return pane.grab().save(QString::fromStdString(file.string()), "PNG");
}

} // namespace

// Takes the record folder in argv[2] and the text file to write in argv[3].
int EventsTxtCommand(int argc, char** argv) {
    if (argc != 4)
        return 2;
    CReviewSession session;
    std::string error;
    if (!session.Open(argv[2], 30000, error))
        return Fail(error);
    auto& controller = session.Controller();
    // Declared after the session and so destroyed before it, which matters because the pane is
    // given a pointer to the controller's rules.
    CEventListBar pane;
    // The base time, the start of the review range and the rules are set before Init fills the
    // list.
    pane.SetRule(controller.GetBaseTime(), controller.GetReviewMin(), &controller.GetRules());
    if (!pane.Init())
        return Fail("cannot read the event catalogue of the analysis");
    if (!pane.ExportEvents(argv[3], error))
        return Fail(error);
    std::printf("rows %d\n", pane.GetGrid().GetRowCount());
    return 0;
}

// Fills the four panes from one session and saves each as a picture in the folder argv[4].
int PanesCommand(int argc, char** argv) {
    if (argc != 5 || std::string_view(argv[3]) != "--screenshot")
        return 2;
    const fs::path dir = argv[4];
    std::error_code code;
    // create_directories also returns false for a folder that already exists, so its answer is
    // ignored and the folder itself is checked.
    fs::create_directories(dir, code);
    if (!fs::is_directory(dir, code))
        return Fail("cannot make the folder " + dir.string());
    CReviewSession session;
    std::string error;
    if (!session.Open(argv[2], 30000, error))
        return Fail(error);
    auto& controller = session.Controller();

    CEventListBar events;
    // The panes get fixed sizes, since there is no host window to lay them out.
    events.resize(620, 700);
    events.SetRule(controller.GetBaseTime(), controller.GetReviewMin(), &controller.GetRules());
    events.Init();
    CMarkerListBar markers;
    markers.resize(320, 300);
    markers.SetRule(controller.GetBaseTime(), controller.GetReviewMin(), &controller.GetRules());
    markers.Init();
    CHrvListBar hrv;
    hrv.resize(620, 300);
    hrv.UpdateData();
    CChannelPropBar properties;
    properties.resize(360, 640);
    properties.UpdateComboBox(&session.Signal());
    int count = 0;
    Curve::CKXCurve* const* curves = session.Signal().GetAllCurves(count);
    // The property pane shows the first visible curve. If none is visible, no curve is selected
    // and the picture is still taken.
    for (int i = 0; i < count; ++i)
        if (curves[i] != nullptr && curves[i]->IsVisible()) {
            properties.OnSelectCurve(curves[i]);
            break;
        }

    // Pairs each pane with its file name. The pointers refer to the local panes above, which
    // outlive the loop.
    const struct {
        QWidget* pane;
        const char* file;
    } pictures[] = {{&events, "event-list.png"},
                    {&markers, "marker-list.png"},
                    {&hrv, "hrv-list.png"},
                    {&properties, "channel-properties.png"}};
    // Stops at the first picture that cannot be written; those saved before it stay in the folder
    // with their paths already printed.
    for (const auto& picture : pictures) {
        if (!Save(*picture.pane, dir / picture.file))
            return Fail("cannot write " + (dir / picture.file).string());
        std::printf("%s\n", (dir / picture.file).string().c_str());
    }
    // The property pane has no count in this closing line.
    std::printf("events %d markers %d hrv %d\n", events.GetGrid().GetRowCount(),
                markers.GetGrid().GetRowCount(), hrv.GetGrid().GetRowCount());
    return 0;
}

} // namespace QEL::Tools::ReviewProbe
