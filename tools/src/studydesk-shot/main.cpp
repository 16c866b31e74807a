// studydesk-shot --out DIR: writes main.png (logged out; its texts in
// main.txt), main-logged-in.png (badge 12), import.png, removable-disks.png
// and card-form.png (their texts in removable-disks.txt and card-form.txt) of the data
// manager, built off screen with fixture data and the English texts; then
// device-download.png (a card made by mkcard beside the tool, listed),
// edf-output.png, transfer.png, data-list.png, about.png, and the montage
// editor, its new-montage dialog and the cloud login (montage-editor.png,
// new-montage.png, login.png, their texts in .txt files of the same names),
// the box telling a password change (password-changed.png and .txt) and the
// question closing the window asks (exit-question.png and .txt).

#include "montageeditor/CNewProtocolDlg.h"
#include "montageeditor/CProcotolDlg.h"
#include "platform/download/CDeviceDataDownloadDlg.h"
#include "platform/download/DownloadModule.h"
#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CWindowPicture.h"
#include "platform/win32/WindowFunctions.h"
#include "studydesk/CAboutDlg.h"
#include "studydesk/CBrowseFolderDlg.h"
#include "studydesk/CMainFrame.h"
#include "studydesk/CCardRecordHost.h"
#include "studydesk/CardInitDialogs.h"
#include "studydesk/CloudDialogAdapters.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/cloud/dialogs/CPSGLoginToQELP.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace QEL::VY7::StudyDesk;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: studydesk-shot --out DIR\n");
    return 2;
}

fs::path ProgramFolder() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : exe.parent_path();
}

bool Save(QWidget* widget, const fs::path& file) {
    if (QEL::UI::CWindowPicture::SavePng(widget, file) != 1) {
        std::fprintf(stderr, "studydesk-shot: cannot write %s\n", file.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
}

// Pictures the next message box once it waits for its answer (name.png and
// name.txt) and cancels it; the flag tells whether one was pictured. It is
// shared: when no box came, the timer outlives the caller's block.
std::shared_ptr<bool> PictureNextBox(const fs::path& out, const std::string& name) {
    auto asked = std::make_shared<bool>(false);
    QTimer::singleShot(0, [out, name, asked] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible())
                continue;
            *asked = Save(box, out / (name + ".png")) &&
                     QEL::UI::CWindowPicture::SaveTexts(box, out / (name + ".txt")) == 1;
            box->reject();
        }
    });
    return asked;
}

} // namespace

int main(int argc, char** argv) {
    fs::path out;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            return Usage();
        }
    }
    if (out.empty()) {
        return Usage();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    std::error_code error;
    fs::create_directories(out, error);

    const fs::path langDir = ProgramFolder() / "lang";
    QEL::LANGPACK::CLangPackHelper languages;
    QEL::LANGPACK::CQelLangPack langPack;
    languages.LoadAllLang(langDir);
    if (langPack.LoadFile(langDir / "English.lang") != 1) {
        std::fprintf(stderr, "studydesk-shot: no English texts in %s\n", langDir.c_str());
        return 1;
    }
    QEL::LANGPACK::CQelLangPack::SetCurrent(&langPack);

    char scratchName[] = "/tmp/studydesk-shot-XXXXXX";
    if (::mkdtemp(scratchName) == nullptr) {
        return 1;
    }
    const fs::path scratch = scratchName;
    int status = 0;
    {
        QEL::UI::CQtMessageLoop loop;
        DeskContext context;
        context.langPack = &langPack;
        context.languages = &languages;
        context.languageOrder = 1;
        context.sysDB = scratch / "SysDB";
        context.recordDataDir = scratch / "records";
        context.downloadDir = scratch / "download";
        context.cloudClient = false;
        context.processListener = false;
        context.confirmExit = true; // asked once, at the end, for its picture
        QEL::VY7::Common::CInitDatabase::InitSysDB(context.sysDB);

        CMainFrame frame(loop, context);
        frame.resize(1100, 420);
        bool ok = Save(&frame, out / "main.png");
        ok = QEL::UI::CWindowPicture::SaveTexts(&frame, out / "main.txt") == 1 && ok;

        _CloudUser user{};
        user.type = 1;
        frame.GetListener().OnLogin(200, &user);
        frame.GetListener().OnGetPatientFileList(200, nullptr, 0);
        QEL::Win32::SendMessage(frame.GetHandle(), WM_CLOUD_PENDING_COUNT, 12, 0);
        frame.GetRibbon()->SetActiveCategory(frame.GetRibbon()->FindCategoryByTag(2));
        frame.GetRibbon()->UpdateCommands();
        ok = Save(&frame, out / "main-logged-in.png") && ok;

        CBrowseFolderDlg import(loop, context.recordDataDir, context.sysDB);
        import.GetFolderEdit()->setText(QStringLiteral("/media/transfer/site-b/2024-03"));
        ok = Save(&import, out / "import.png") && ok;

        std::vector<RemovableDisk> disks = {
            {"RECORDER (/media/user/RECORDER)", "7580", "1210", "6370", "/media/user/RECORDER"},
            {"CARD (2) (/media/user/CARD (2))", "30436", "12", "30424", "/media/user/CARD (2)"},
        };
        CSelectRemovableDiskDlg select(disks);
        ok = Save(&select, out / "removable-disks.png") && ok;
        ok = QEL::UI::CWindowPicture::SaveTexts(&select, out / "removable-disks.txt") == 1 && ok;

        CPatientSDIniDlg form("/media/user/RECORDER");
        ok = Save(&form, out / "card-form.png") && ok;
        ok = QEL::UI::CWindowPicture::SaveTexts(&form, out / "card-form.txt") == 1 && ok;

        // The download module's two kinds: a card listed, and the EDF output.
        QEL::Download::SetDownloadHost(
            std::make_shared<CCardRecordHost>(context.recordDataDir, context.sysDB));
        const fs::path card = scratch / "card";
        QProcess::execute(QString::fromStdString((ProgramFolder() / "mkcard").string()),
                          {QStringLiteral("sd"), QStringLiteral("--model"), QStringLiteral("J8Pro"),
                           QStringLiteral("--records"), QStringLiteral("3"), QStringLiteral("--seconds"),
                           QStringLiteral("120"), QStringLiteral("--out"),
                           QString::fromStdString(card.string())});
        {
            QEL::Download::CDeviceDataDownloadDlg download(
                QEL::Download::CDeviceDataDownloadDlg::kDeviceDownload, L"", nullptr);
            download.SetCardFolder(card);
            if (QTreeWidget* list = download.GetRecordList(); list->topLevelItemCount() > 0) {
                list->setCurrentItem(list->topLevelItem(0));
            }
            ok = Save(&download, out / "device-download.png") && ok;
        }
        {
            QEL::Download::CDeviceDataDownloadDlg edf(
                QEL::Download::CDeviceDataDownloadDlg::kEdfOutput,
                L"/data/Record/{0B7C6E2A-1111-4222-8333-444455556666}/PC_RawData", nullptr);
            edf.SetOutputPath("/home/user/Documents/0B7C6E2A-1111-4222-8333-444455556666.edf");
            ok = Save(&edf, out / "edf-output.png") && ok;
        }
        QEL::Download::SetDownloadHost(nullptr);

        // SuiteCommon's cloud dialogs as the frame plugs them in.
        _CloudPatientFile waiting{};
        std::snprintf(waiting.guid, sizeof waiting.guid, "%s", "0B7C6E2A-1111-4222-8333-444455556666");
        std::wcsncpy(waiting.patient.name, L"Synthetic Case 1", 31);
        waiting.duration = 8 * 3600;
        frame.GetCloudSide().OnUploadRequest(waiting);
        if (auto* transfer = dynamic_cast<CTransferDialogAdapter*>(frame.GetCloudSide().TransferDialog())) {
            transfer->Dialog()->resize(720, 420);
            ok = Save(transfer->Dialog(), out / "transfer.png") && ok;
        } else {
            ok = false;
        }
        if (auto* list = dynamic_cast<CDataListAdapter*>(frame.GetCloudSide().EnsureDataList())) {
            list->ReBuildList({waiting});
            list->Dialog()->resize(900, 360);
            ok = Save(list->Dialog(), out / "data-list.png") && ok;
        } else {
            ok = false;
        }
        CAboutDlg about;
        ok = Save(&about, out / "about.png") && ok;

        // The montage editor as the Montage button opens it, on the montage
        // file beside the programs, with a J8 Pro montage chosen.
        {
            QEL::VY7::Montage::CProcotolDlg montage(0, ProgramFolder() / "protocol" / "Protocol.xml");
            if (auto* models = montage.findChild<QComboBox*>(QStringLiteral("modelCombo"));
                models != nullptr && models->count() == 4) {
                models->setCurrentIndex(3);
                Q_EMIT models->activated(3);
            }
            if (auto* list = montage.findChild<QListWidget*>(QStringLiteral("protocolList"));
                list != nullptr && list->count() > 0) {
                list->setCurrentRow(0);
            }
            ok = Save(&montage, out / "montage-editor.png") && ok;
            ok = QEL::UI::CWindowPicture::SaveTexts(&montage, out / "montage-editor.txt") == 1 && ok;
            QEL::VY7::Montage::CNewProtocolDlg add(montage.GetEditor(), "J8 Pro", &montage);
            ok = Save(&add, out / "new-montage.png") && ok;
            ok = QEL::UI::CWindowPicture::SaveTexts(&add, out / "new-montage.txt") == 1 && ok;
        }
        // The cloud login as the Log in button opens it.
        {
            QEL::Cloud::CPSGLoginToQELP login(nullptr, context.sysDB);
            ok = Save(&login, out / "login.png") && ok;
            ok = QEL::UI::CWindowPicture::SaveTexts(&login, out / "login.txt") == 1 && ok;
        }
        // The box the cloud's answer to a password change brings.
        {
            const auto shown = PictureNextBox(out, "password-changed");
            frame.GetListener().OnChangePassword(200);
            ok = *shown && ok;
        }
        // The question closing the window asks, pictured while it waits and
        // then answered Cancel, so the window stays.
        {
            const auto asked = PictureNextBox(out, "exit-question");
            ok = !frame.close() && *asked && ok;
        }
        status = ok ? 0 : 1;
    }
    fs::remove_all(scratch, error);
    return status;
}
