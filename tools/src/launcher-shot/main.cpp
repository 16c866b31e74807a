// launcher-shot: draws the Launcher's panel (one program button disabled)
// and its exit-setting dialog off screen into PNG files, for people to look
// at.
//
//   QT_QPA_PLATFORM=offscreen launcher-shot --out DIR

#include "launcher/CExitSettingDlg.h"
#include "launcher/CLauncherDlg.h"
#include "launcher/LauncherServices.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CWindowPicture.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/controls/CMyPngButton.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

using namespace QEL::VY7::Launcher;
namespace fs = std::filesystem;

namespace {

// Returns 2 so that a bad call can return it straight from main; the --help path ignores the value
// and returns 0.
int Usage(std::FILE* out) {
    std::fputs("usage: launcher-shot --out DIR\n"
               "  writes panel.png (the StudyDesk button disabled) and exit-settings.png into DIR,\n"
               "  exit-settings.txt with the dialog's texts, and prints where the panel writes\n"
               "  the programs' names (name=X,Y,W,H)\n"
               "  (run with QT_QPA_PLATFORM=offscreen)\n",
               out);
    return 2;
}

class CNoMessages : public CIModuleMessenger {
public:
    int Raise(const std::string&, const std::vector<pid_t>&) override { return 0; }
    int Exit(const std::string&, const std::vector<pid_t>&) override { return 0; }
};

// Declines every termination and drops error texts, so nothing can wait for a person during the
// run.
class CNoUser : public CIModuleUser {
public:
    bool ConfirmTerminate(const ModuleInfo&, std::size_t) override { return false; }
    void ReportError(const std::string&) override {}
};

// Gives the dialog a fixed setting, so the picture does not depend on the settings of the machine
// it is drawn on.
class CShownStore : public CIExitFlagStore {
public:
    int LoadMainExitFlag(int& flag) override {
        flag = 1; // "close the panel only", asking each time
        return 1;
    }
    int SaveMainExitFlag(int) override { return 0; }
};

// Prints the path only after a successful write, so the paths on standard output are files that
// exist.
bool Save(const QImage& picture, const fs::path& file) {
    if (!picture.save(QString::fromStdString(file.string()), "PNG")) {
        std::fprintf(stderr, "launcher-shot: cannot write %s\n", file.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "--out") != 0)
        return Usage(stderr);
    const fs::path out = argv[2];
    std::error_code error;
    fs::create_directories(out, error);
    if (error) {
        std::fprintf(stderr, "launcher-shot: cannot create %s: %s\n", out.c_str(), error.message().c_str());
        return 1;
    }
    // Created after the arguments and the folder are checked, so those errors are reported even
    // where Qt finds no display. It must come before applicationDirPath and before the first
    // widget.
    QApplication app(argc, argv);
    QEL::LANGPACK::CQelLangPack lang;
    const fs::path english =
        fs::path(QCoreApplication::applicationDirPath().toStdString()) / "lang" / "English.lang";
    // A missing language file is no error; the run goes on with an empty language pack.
    if (fs::exists(english))
        lang.LoadFile(english);
    QEL::VY7::Common::InitCommonModule(&lang, nullptr);

    // A program folder with Acquisition and Analysis only: StudyDesk's button is disabled.
    QTemporaryDir programs;
    // The folder and the two scripts are removed when `programs` is destroyed at the end of main.
    const fs::path folder = programs.path().toStdString();
    for (const char* name : {"Acquisition", "Analysis"}) {
        // The stream is a temporary, closed at the end of this statement, so the file exists
        // before its permissions are set. A file made this way has no execute bit, hence the next
        // call.
        std::ofstream(folder / name) << "#!/bin/sh\n";
        fs::permissions(folder / name, fs::perms::owner_all);
    }
    CNoMessages messenger;
    CNoUser user;
    CShownStore store;
    CModuleControl control(folder, messenger, user);
    bool ok = true;
    {
        // The inner block destroys the panel, and the dialog reached through it, before the common
        // module is reset below.
        CLauncherDlg panel(control, store);
        QImage picture = panel.Compose();
        QPainter p(&picture);
        for (unsigned command : {2185U, 2186U, 2187U, kCmdQuitOrHide}) {
            QWidget* button = panel.Button(command);
            // DrawChildren alone leaves out the button's window background, which would otherwise
            // cover the composed panel around its shape. The offset puts the button where it sits
            // in the panel.
            button->render(&p, button->pos(), QRegion(), QWidget::DrawChildren);
        }
        // The painter has to finish before the picture is read as a source.
        p.end();
        // Outside the panel's shape the picture shows what the desktop would: nothing.
        QImage shaped(picture.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it is cleared first; what the clip region leaves
        // out then stays transparent.
        shaped.fill(Qt::transparent);
        QPainter s(&shaped);
        s.setClipRegion(panel.mask());
        s.drawImage(0, 0, picture);
        s.end();
        // Save stands before `&& ok`, so the later pictures are still written after one has
        // failed, while the exit code keeps the failure.
        ok = Save(shaped, out / "panel.png") && ok;
        // Where the panel writes the three programs' names: below each button.
        for (unsigned command : {2185U, 2186U, 2187U}) {
            const QRect button = panel.Button(command)->geometry();
            // QRect::bottom() is the last row inside the button, so + 11 leaves ten free rows. A
            // button at y 100 with height 40 has bottom 139, and its name starts at 150.
            std::printf("name=%d,%d,%d,50\n", button.x(), button.bottom() + 11, button.width());
        }

        CExitSettingDlg* dialog = panel.ExitSettingDialog();
        // The order matters: the contents are loaded before the size is fitted to them, and
        // pending layout events are handled before the grab.
        dialog->Reload();
        dialog->adjustSize();
        dialog->ensurePolished();
        QCoreApplication::processEvents();
        ok = Save(dialog->grab().toImage(), out / "exit-settings.png") && ok;
        ok = QEL::UI::CWindowPicture::SaveTexts(dialog, out / "exit-settings.txt") == 1 && ok;
    }
    // The module was given the address of `lang`, so that is withdrawn while `lang` still exists.
    QEL::VY7::Common::InitCommonModule(nullptr, nullptr);
    return ok ? 0 : 1;
}
