// titration-gallery: draws the floating titration panel in both layouts, the
// further-settings dialog of both device generations (opened with exec, as the
// acquisition opens it) and the ribbon spin edits
// off screen into PNG files, from models filled with fixed blocks, for people
// to look at.
//
//   QT_QPA_PLATFORM=offscreen titration-gallery OUT_DIR

#include "platform/langpack/CQelLangPack.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "titration/CMyBCGPRibbonEdit.h"
#include "titration/CQelVtlt.h"
#include "titration/CSettingParamentDlgs.h"
#include "titration/CTitrationDlg.h"
#include "titration/tests/VtltModelFixture.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>
#include <memory>
#include <system_error>
#include <vector>

using namespace QEL::Titration;
namespace fs = std::filesystem;

namespace {

// Always returns 2, so main can hand the result straight back as the exit status for a wrong
// argument count. The help path ignores it and exits with 0.
int Usage(std::FILE* out) {
    std::fputs("usage: titration-gallery OUT_DIR\n"
               "  writes panel-single.png, panel-bilevel.png, settings-g1.png, settings-g2.png and\n"
               "  spin-edit.png into OUT_DIR (run with QT_QPA_PLATFORM=offscreen)\n",
               out);
    return 2;
}

// Renders widgets into PNG files under one directory. A file that can't be written is counted, not
// thrown, so the remaining pictures are still made and main turns the count into the exit status.
class CGallery {
public:
    explicit CGallery(fs::path out) : m_out(std::move(out)) {}

    // Keeps the alpha channel, so the panel's see-through corners stay so.
    void Save(QWidget* window, const char* name) {
        // The panel and the strip are never shown, so style and pending layout events have to be
        // dealt with here, before the size is read for the image.
        window->ensurePolished();
        QCoreApplication::processEvents();
        QImage picture(window->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, and pixels the widget leaves unpainted would
        // show it.
        picture.fill(Qt::transparent);
        // DrawWindowBackground is left out on purpose: with it Qt would paint a background behind
        // the see-through corners.
        window->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        const fs::path file = m_out / name;
        if (!picture.save(QString::fromStdString(file.string()), "PNG")) {
            std::fprintf(stderr, "titration-gallery: cannot write %s\n", file.c_str());
            ++m_failures;
            return;
        }
        std::printf("%s\n", file.c_str());
    }
    int Failures() const { return m_failures; }

private:
    fs::path m_out;
    int m_failures = 0;
};

// One panel object serves both pictures. It is built after the first mode and value are in the
// model, and has to be refreshed after the second set.
void Panels(CGallery& gallery, CQelVtlt& vtlt) {
    using QEL::Titration::Test::G2Blocks;
    QEL::Titration::Test::Load(vtlt.Model(), G2Blocks(), 2, L"ESIM00000001");
    vtlt.ChangeMode(0); // CPAP: Treat P
    vtlt.SetValue(0, L"8.5");
    // Comes after the SetValue calls and before the panel is built or refreshed, in both layouts.
    // Keep that order when adding values.
    vtlt.Model().ClearSetupFlags();
    CTitrationDlg panel(&vtlt);
    gallery.Save(&panel, "panel-single.png");
    vtlt.ChangeMode(4); // S: EPAP above, IPAP below
    vtlt.SetValue(10, L"6.0");
    vtlt.SetValue(9, L"12.5");
    vtlt.Model().ClearSetupFlags();
    panel.Refresh();
    gallery.Save(&panel, "panel-bilevel.png");
}

// Opened as the acquisition opens it (exec), pictured while it runs.
void SaveOpened(CGallery& gallery, CQelVtlt& vtlt, const char* name) {
    CSettingParamentDlgs dialog(&vtlt);
    // The zero timer can only fire once an event loop runs, here the one inside exec, so it must
    // be set before that blocking call. Capturing by reference holds because exec returns before
    // the locals go.
    QTimer::singleShot(0, &dialog, [&] {
        gallery.Save(&dialog, name);
        // Ends exec. Without it the program would wait for a user who isn't there.
        dialog.reject();
    });
    dialog.exec();
}

// Each dialog is built after its own Load, so it starts from the blocks of that generation.
void Settings(CGallery& gallery, CQelVtlt& vtlt) {
    using namespace QEL::Titration::Test;
    Load(vtlt.Model(), G2Blocks(), 2, L"ESIM00000001");
    SaveOpened(gallery, vtlt, "settings-g2.png");
    // A first-generation bi-level device without Reslex, with the T mode.
    Load(vtlt.Model(), G1Blocks(4, 7), 1, L"ASIM00000001");
    SaveOpened(gallery, vtlt, "settings-g1.png");
}

void SpinEdits(CGallery& gallery) {
    QWidget strip;
    // Save renders without the window background, so the strip is opaque only because it fills its
    // own.
    strip.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&strip);
    struct Edit {
        const wchar_t* label;
        float minimum, maximum, step;
        const wchar_t* text;
        int align;
    };
    const Edit edits[] = {{L"EPAP", 4.0F, 20.0F, 0.5F, L"6.0", 0},
                          {L"IPAP", 4.0F, 25.0F, 0.5F, L"12.5", 1},
                          {L"Ramp Time", 0.0F, 45.0F, 5.0F, L"15", 2}};
    // Declared after the strip, so the edits are destroyed before it. They have to live until Save
    // has drawn them.
    std::vector<std::unique_ptr<CMyBCGPRibbonEdit>> owned;
    unsigned id = 4010;
    for (const Edit& e : edits) {
        auto edit = std::make_unique<CMyBCGPRibbonEdit>(id++, 70, e.label, 0, &strip);
        edit->EnableSpinButtons(e.minimum, e.maximum, e.step);
        edit->SetTextAlign(e.align);
        edit->SetEditText(e.text);
        if (QWidget* widget = edit->GetWidget())
            row->addWidget(widget);
        owned.push_back(std::move(edit));
    }
    // The strip is never shown, so it takes its size from the layout here, and Save makes the
    // image that large.
    strip.adjustSize();
    gallery.Save(&strip, "spin-edit.png");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return Usage(stderr);
    const std::string arg = argv[1];
    if (arg == "--help" || arg == "-h") {
        Usage(stdout);
        return 0;
    }
    // With an error_code the call doesn't throw, and a directory that already exists is no error.
    std::error_code error;
    fs::create_directories(arg, error);
    if (error) {
        std::fprintf(stderr, "titration-gallery: cannot create %s: %s\n", arg.c_str(),
                     error.message().c_str());
        return 1;
    }
    // Made after the argument checks, so help and usage need no display, but before
    // applicationDirPath, which depends on it.
    QApplication app(argc, argv);
    QEL::LANGPACK::CQelLangPack lang;
    const fs::path english =
        fs::path(QCoreApplication::applicationDirPath().toStdString()) / "lang" / "English.lang";
    if (fs::exists(english))
        lang.LoadFile(english);
    InitTitrationModule(&lang, nullptr);

    CGallery gallery{fs::path(arg)};
    QEL::Win32::CQueueMessageLoop loop;
    CQelVtlt vtlt(nullptr, loop);
    Panels(gallery, vtlt);
    Settings(gallery, vtlt);
    SpinEdits(gallery);
    // The module was given the address of lang, so it is taken back before lang goes out of scope.
    InitTitrationModule(nullptr, nullptr);
    return gallery.Failures() == 0 ? 0 : 1;
}
