// suite-gallery: draws every window of SuiteCommon's patient dialogs,
// battery gauge, badge and picture buttons, splash and wait windows off
// screen into PNG files, one per window, for people to look at.
//
//   QT_QPA_PLATFORM=offscreen suite-gallery OUT_DIR

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CBalloonTip.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CRibbonStatusBar.h"
#include "platform/ui/CWindowPicture.h"
#include "studystore/CConfigDao.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CVY7Battery.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/controls/CMyPngButton.h"
#include "suitecommon/controls/CRibbonStatusBarBattery.h"
#include "suitecommon/controls/SuiteCommonResources.h"
#include "suitecommon/dialogs/CPatientFindDlg.h"
#include "suitecommon/dialogs/CPatientFindGridCtrl.h"
#include "suitecommon/dialogs/CPatientInfoDlg.h"
#include "suitecommon/dialogs/CRQPatientInfoDlg.h"
#include "suitecommon/dialogs/CSplashDlg.h"
#include "suitecommon/dialogs/CSplashTool.h"
#include "suitecommon/dialogs/CWaitDlg.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace QEL::VY7;
namespace fs = std::filesystem;

namespace {

// Sets up a small program environment in a temporary folder, opens the suite's windows one after
// another with made-up patients and writes each as a PNG. main() needs a fixed order: platform
// choice, QApplication, language pack, paths and database tables, then the common module, and only
// after that the windows. Each window lives in its own block, so it is gone before the next is
// built. CGallery saves the pictures and counts the failures, and that count alone decides the
// exit status once drawing has begun.
int Usage(std::FILE* out) {
    std::fputs("usage: suite-gallery OUT_DIR\n"
               "  writes one PNG per window of the patient dialogs, battery gauge, badge and picture\n"
               "  buttons, splash and wait windows into OUT_DIR (run with QT_QPA_PLATFORM=offscreen)\n",
               out);
    return 2;
}

class CGallery {
public:
    explicit CGallery(fs::path out) : m_out(std::move(out)) {}

    // A picture that can't be written is counted and the run goes on, so one bad window doesn't
    // cost the others. Only files really written are printed, so standard output is the list of
    // results.
    bool Save(QWidget* window, const char* name) {
        const fs::path file = m_out / name;
        if (!QEL::UI::CWindowPicture::SavePng(window, file)) {
            ++m_failures;
            return false;
        }
        std::printf("%s\n", file.c_str());
        return true;
    }

    // A window with a balloon that floats over it, drawn together.
    bool SaveWithBalloon(QWidget* window, QWidget* balloon, const char* name) {
        // Lets Qt handle the events still waiting from show() and the field changes, so that the
        // positions and sizes read next are current.
        QCoreApplication::processEvents();
        // Both rectangles must be in screen coordinates to be joined. mapToGlobal() gives that for
        // the window; geometry() gives it for the balloon as long as the balloon is a top-level
        // window of its own.
        const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QRect balloonRect = balloon->geometry();
        // The smallest rectangle around both. A window at (0,0) of 400x300 and a balloon at
        // (350,280) of 200x60 give 550x340. Subtracting its top left below keeps positions from
        // going negative: with a balloon starting at x = -20, the window is drawn at x = 20.
        const QRect all = windowRect.united(balloonRect);
        QPixmap canvas(all.size());
        // A new QPixmap has undefined content, and the joined rectangle usually has corners that
        // neither picture covers.
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.drawPixmap(windowRect.topLeft() - all.topLeft(), window->grab());
        // Drawn after the window, so the balloon lies on top where they overlap.
        painter.drawPixmap(balloonRect.topLeft() - all.topLeft(), balloon->grab());
        painter.end();
        const fs::path file = m_out / name;
        if (!canvas.save(QString::fromStdString(file.string()), "PNG")) {
            ++m_failures;
            return false;
        }
        std::printf("%s\n", file.c_str());
        return true;
    }

    int GetFailures() const { return m_failures; }

private:
    fs::path m_out;
    // Raised by both save methods; main() turns any value but 0 into exit status 1.
    int m_failures = 0;
};

// Builds a patient from a few values and derives the rest. Age 58 gives birth year 1966, PatientID
// "P1058" and phone "555-0158", so samples need different ages to get different numbers. The base
// year is fixed, which keeps the pictures the same whatever day they are made.
Entity::Patient Sample(const char* name, const char* guid, int gender, int age, float height, float weight) {
    Entity::Patient p;
    p.Name = name;
    p.GUID = guid;
    p.Gender = static_cast<std::uint8_t>(gender);
    p.Birth = Entity::StudyDateTime::FromParts(2024 - age, 5, 17, 0, 0, 0);
    p.Age = age;
    p.PatientID = "P" + std::to_string(1000 + age);
    p.Phone = "555-01" + std::to_string(age);
    p.Address = "12 Harbour Road";
    p.Height = height;
    p.Weight = weight;
    // Height is in centimetres, hence the factor 10000: 61 kg at 168 cm is 610000 / 28224, about
    // 21.6. Height must not be 0.
    p.BMI = weight * 10000.0f / (height * height);
    p.WaistLine = 92.5f;
    p.NeckCircum = 40.0f;
    p.ProtocolName = "PSG full night";
    p.WatchKeeper = "R. Ito";
    p.Remark = "Loud snoring reported by partner";
    return p;
}

// Writes only into fields whose control is a QLineEdit. For another kind of control the cast gives
// null and the call does nothing.
void SetField(Common::CPatientInfoDlg& dialog, Common::PatientField field, const char* text) {
    if (auto* edit = qobject_cast<QLineEdit*>(dialog.GetFieldControl(field)))
        edit->setText(QString::fromUtf8(text));
}

// Makes a status bar with a text pane and a battery pane that has the given hours left out of 10.
// The holder has no layout, so the bar is sized by hand, and callers give the holder the same
// 420x26.
QWidget* BatteryBar(QWidget* holder, double remaining) {
    auto* bar = new QEL::UI::CRibbonStatusBar(holder);
    bar->AddPane(1, "Ready", QEL::UI::CaptionKind::PlainText, QEL::UI::StatusPaneKind::Ordinary);
    auto* pane = new Control::CRibbonStatusBarBattery;
    bar->AddCustomPane(pane->GetID(), pane, QEL::UI::StatusPaneKind::Extended);
    pane->SetBatteryType(Common::kBatteryAlkaline, false);
    pane->SetBatteryTime(10.0, remaining, true);
    bar->resize(420, 26);
    return bar;
}

std::string SplashPicture(const fs::path& folder) {
    QImage picture(600, 400, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 400);
    sky.setColorAt(0, QColor(12, 32, 72));
    sky.setColorAt(1, QColor(40, 92, 150));
    // Covers the whole picture first, because a new QImage starts with undefined pixels.
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(250, 240, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(470, 110), 48, 48);
    // The second circle has the colour of the top of the sky and sits up and to the left of the
    // first, so it hides part of it and leaves a crescent.
    painter.setBrush(QColor(12, 32, 72));
    painter.drawEllipse(QPointF(450, 96), 44, 44);
    painter.end();
    const fs::path file = folder / "splash.png";
    picture.save(QString::fromStdString(file.string()));
    return file.string();
}

} // namespace

int main(int argc, char** argv) {
    // The comma drops the 2 that Usage() returns, so asking for help ends with 0.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))
        return Usage(stdout), 0;
    // A leading dash is refused so that a mistyped option doesn't become a folder name.
    if (argc != 2 || argv[1][0] == '-')
        return Usage(stderr);
    const fs::path out = argv[1];
    std::error_code error;
    // The error code isn't looked at; what counts is whether a folder is there afterwards, which
    // also covers one that existed before.
    fs::create_directories(out, error);
    if (!fs::is_directory(out)) {
        std::fprintf(stderr, "suite-gallery: cannot create %s\n", out.c_str());
        return 1;
    }
    // Must come before QApplication, which picks its platform plugin while it is constructed. A
    // value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QEL::LANGPACK::CQelLangPack english;
    // applicationDirPath() needs the QApplication made above.
    const fs::path langFile =
        fs::path(QCoreApplication::applicationDirPath().toStdString()) / "lang" / "English.lang";
    if (!english.LoadFile(langFile))
        std::fprintf(stderr, "suite-gallery: no language file at %s, showing keys\n", langFile.c_str());
    // Takes the address of a local, so the pack has to stay alive until SetCurrent(nullptr) at the
    // end.
    QEL::LANGPACK::CQelLangPack::SetCurrent(&english);

    // A program's folders and system database in a temporary place.
    QTemporaryDir temp;
    // QTemporaryDir deletes this folder when main() returns. It is declared before the paths and
    // the windows, so it outlives them.
    const fs::path root = temp.path().toStdString();
    fs::create_directories(root / "bin", error);
    Common::CAppPath paths(root / "bin", "Acquisition", root / "appdata", root / "docs", true);
    // SQLite creates a database file but not its folder, so the folder must exist before the first
    // DAO opens the file.
    fs::create_directories(paths.GetSysDBPath().parent_path(), error);
    fs::create_directories(paths.GetDefaultRecordDataDir(), error);
    // The two tables these windows use (the whole system database takes
    // seconds of disk syncs to create).
    DAL::CConfigDao(paths.GetSysDBPath()).CreateTable();
    DAL::CPatientDao(paths.GetSysDBPath()).CreateTable();
    Common::InitCommonModule(&english, &paths);
    {
        // The rows go in before any window is built, so the patient search has something to list.
        // The block ends the DAO before the first dialog opens.
        DAL::CPatientDao dao(paths.GetSysDBPath());
        dao.AddPatient(Sample("Grace Hopper", "{6A1F3C2E-0B7D-4E59-9A21-3C4D5E6F7081}", 2, 58, 168, 61));
        dao.AddPatient(Sample("Alan Turing", "{0C9B8A7F-6E5D-4C3B-2A19-087F6E5D4C3B}", 1, 41, 178, 74));
        dao.AddPatient(Sample("Ada Lovelace", "{F1E2D3C4-B5A6-4978-8695-A4B3C2D1E0F9}", 2, 36, 165, 57));
        dao.AddPatient(Sample("Edsger Dijkstra", "{11223344-5566-4778-8899-AABBCCDDEEFF}", 1, 72, 183, 80));
    }
    CGallery gallery(out);

    {
        Common::CPatientInfoDlg dialog(0);
        dialog.SetProtocols({"PSG full night", "Split night", "CPAP titration"});
        dialog.show();
        // Taken before any field is filled, so it shows the dialog as a new entry starts.
        gallery.Save(&dialog, "patient-entry-new.png");
        SetField(dialog, Common::PatientField::Name, "Grace Hopper");
        SetField(dialog, Common::PatientField::Height, "29.9");
        dialog.Check();
        const QEL::UI::CBalloonTip& tip = dialog.GetErrorTip();
        // The second picture depends on Check() refusing the height 29.9 and putting up its
        // balloon. Without a balloon no file is written and the failure count doesn't change.
        if (tip.IsShown())
            gallery.SaveWithBalloon(&dialog, tip.GetWindow(), "patient-entry-error.png");
    }
    {
        // Same values and GUID as the first row stored above. The dialog gets a pointer to it, so
        // it is declared first and outlives the dialog.
        const Entity::Patient stored =
            Sample("Grace Hopper", "{6A1F3C2E-0B7D-4E59-9A21-3C4D5E6F7081}", 2, 58, 168, 61);
        Common::CPatientInfoDlg dialog(Common::CPatientInfoDlg::kModeEdit, &stored);
        dialog.show();
        gallery.Save(&dialog, "patient-entry-edit.png");
    }
    {
        Common::CPatientFindDlg dialog;
        dialog.resize(900, 360);
        dialog.show();
        dialog.GetGrid().SetCurrentRow(1);
        gallery.Save(&dialog, "patient-search.png");
    }
    {
        Common::CRQPatientInfoDlg dialog;
        dialog.show();
        gallery.Save(&dialog, "rq-patient.png");
    }
    {
        QWidget holder;
        holder.resize(420, 26);
        // 7.5 of 10 hours here and 4.2 of 10 in the next block. The two file names fit only while
        // the gauge changes colour somewhere between these values.
        BatteryBar(&holder, 7.5);
        holder.show();
        gallery.Save(&holder, "battery-green.png");
    }
    {
        QWidget holder;
        holder.resize(420, 26);
        BatteryBar(&holder, 4.2);
        holder.show();
        gallery.Save(&holder, "battery-yellow.png");
    }
    {
        QEL::UI::CRibbonBar ribbon;
        QEL::UI::CRibbonPanel* panel =
            ribbon.AddCategory("suite_gallery_panel", 1)->AddPanel("suite_gallery_panel", 1);
        const QIcon icon(QStringLiteral(":/SuiteCommon/ICON/%1").arg(Common::kIdiPatientFind));
        // Texts of one, two and four characters and an empty one, to show how the badge changes
        // with its length.
        const char* badges[] = {"7", "12", "999+", ""};
        for (int i = 0; i < 4; ++i) {
            QEL::UI::CRibbonElement* element =
                panel->Add(QEL::UI::RibbonElementKind::TipButton, 28677 + static_cast<unsigned>(i),
                           "suite_gallery_transfers", QEL::UI::RibbonElementSize::Large);
            element->SetIcon(icon);
            element->SetTipText(badges[i]);
        }
        ribbon.resize(480, 140);
        ribbon.show();
        gallery.Save(&ribbon, "badge-button.png");
    }
    {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        std::vector<Common::CMyPngButton*> buttons;
        // One button for each look: the first stays normal, the second is hovered, the third
        // pressed and the fourth disabled.
        for (int i = 0; i < 4; ++i) {
            auto* button = new Common::CMyPngButton(&row);
            button->SetButtonImage(Common::kIdbButtonFace);
            // Read after the image is set, so a hint that depends on the picture is right; the
            // fixed size keeps the layout from stretching the button.
            button->setFixedSize(button->sizeHint());
            layout->addWidget(button);
            buttons.push_back(button);
        }
        row.show();
        // No mouse moves off screen, so the hover is made by hand. sendEvent() delivers before it
        // returns and doesn't take ownership, so an event on the stack will do and the button has
        // reacted before the picture is taken.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(buttons[1], &enter);
        buttons[2]->setDown(true);
        buttons[3]->SetDisabled(true);
        gallery.Save(&row, "png-button-states.png");
    }
    {
        Common::CSplashTool splash;
        splash.SetText(QEL::LANGPACK::Tr("suite_gallery_splash_text"));
        // The background goes to the temporary folder, not to OUT_DIR, where the finished picture
        // has the same name, splash.png.
        splash.SetBkImage(SplashPicture(root));
        gallery.Save(splash.GetWindow(), "splash.png");
    }
    {
        Common::CWaitDlg wait(0);
        wait.UpdateText(QEL::LANGPACK::Tr("suite_gallery_wait_text"));
        gallery.Save(&wait, "wait.png");
    }

    // Takes back the pointers to the local paths and language pack before those objects are
    // destroyed at the return.
    Common::InitCommonModule(nullptr, nullptr);
    QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr);
    return gallery.GetFailures() == 0 ? 0 : 1;
}
