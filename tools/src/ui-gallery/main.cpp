// ui-gallery: shows the pieces of platform/ui in one window.
//
//   ui-gallery                       opens the window
//   ui-gallery --screenshot OUT.png  draws it off screen into a PNG and exits

#include "CGalleryWindow.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CWindowPicture.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        // The option needs a word after it, which the loop then skips. As the last word it falls
        // through to the usage text and status 2.
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else {
            std::fprintf(stderr, "usage: ui-gallery [--screenshot OUT.png]\n");
            return 2;
        }
    }
    // Qt reads this variable when QApplication is built, so it has to be set before. A platform
    // the user has chosen is kept.
    if (!screenshot.empty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QEL::LANGPACK::CQelLangPack langPack;
    const std::filesystem::path langFile =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "lang" / "English.lang";
    // A missing file isn't fatal: the window still opens, with keys in place of texts.
    if (!langPack.LoadFile(langFile))
        std::fprintf(stderr, "ui-gallery: no language file at %s, showing keys\n", langFile.string().c_str());
    QEL::LANGPACK::CQelLangPack::SetCurrent(&langPack);

    int result = 0;
    {
        // The inner block destroys the window while the language pack is still current and the
        // application still exists.
        CGalleryWindow window;
        window.show();
        if (!screenshot.empty()) {
            result = QEL::UI::CWindowPicture::SavePng(&window, screenshot) ? 0 : 1;
            if (result == 0)
                std::printf("%s\n", screenshot.c_str());
        } else {
            result = app.exec();
        }
    }
    QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr);
    return result;
}
