// cloud-dialogs: fills the cloud login, transfer and data list dialogs from a
// fixture (a case of every status of both role tables, local studies,
// bookkeeping rows, one transfer row at 40 %) and draws them off screen into
// PNG files for people to look at.
//
//   QT_QPA_PLATFORM=offscreen cloud-dialogs --role N --screenshot DIR

#include "platform/langpack/CQelLangPack.h"
#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CConfigDao.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/cloud/dialogs/CDownloadFilesDlg.h"
#include "suitecommon/cloud/dialogs/CPSGLoginToQELP.h"
#include "suitecommon/cloud/dialogs/CVY7DataListDlg.h"

#include <QApplication>
#include <QImage>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using namespace QEL::Cloud;
using QEL::VY7::DAL::_CloudUpAndDownRecord;
using QEL::VY7::DAL::CCloudPatientFileDao;

namespace {

// Returns the exit code for wrong arguments, so main can print the text and leave in one
// statement.
int Usage() {
    std::fputs("usage: cloud-dialogs --role N --screenshot DIR\n"
               "  writes login.png, transfers.png and data-list.png into DIR\n",
               stderr);
    return 2;
}

// Lets the login dialog be built without a cloud client; a login request ends here and does
// nothing.
class NoLogin : public CICloudLogin {
public:
    void Login(const wchar_t*, const wchar_t*) override {}
};

// Transfer host that starts nothing. The dialog can ask it for the file list, which main fills
// before constructing the dialog.
class NoTransfers : public CITransferHost {
public:
    std::vector<_CloudPatientFile> files;
    std::vector<_CloudPatientFile> GetFilesVector() const override { return files; }
    void UploadFile(const _CloudPatientFile&) override {}
    void EndUploadFile(const _CloudPatientFile&, int) override {}
    void DownloadFile(const _CloudPatientFile&) override {}
    void EndDownloadFile(const _CloudPatientFile&, int) override {}
};

class NoDataHost : public CICloudDataListHost {
public:
    void UploadRequest(const _CloudPatientFile&) override {}
    void DownloadRequest(const _CloudPatientFile&) override {}
    void PendingCount(int) override {}
    void UploadReport(const _CloudPatientFile&) override {}
    void DownloadReport(const _CloudPatientFile&) override {}
    void RefreshList() override {}
    void AddFile(const _CloudPatientFile&) override {}
};

// Gives a fixed GUID per number, without braces: 24 characters of prefix and 12 digits, 36 in all,
// which fit the buffer with the closing zero. Database rows add the braces themselves, so a case
// and its row match through the same n.
std::string GuidOf(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "0A1B2C3D-0000-4000-8000-%012d", n);
    return text;
}

// Makes a case whose fields all follow from n, so each run shows the same values. The struct is
// zeroed first, and fields not set here stay 0.
_CloudPatientFile Case(int n, std::uint32_t status, const wchar_t* name) {
    _CloudPatientFile f{};
    const std::string guid = GuidOf(n);
    std::memcpy(f.guid, guid.c_str(), guid.size() + 1);
    std::wcsncpy(f.patient.name, name, 31);
    f.patient.gender = static_cast<std::uint8_t>(1 + n % 2);
    f.caseId = static_cast<std::uint64_t>(1000 + n);
    f.status = status;
    // The shift binds tighter than the bitwise or, so n = 5 gives 2 << 16 | 4 = 0x20004.
    f.modelCode = static_cast<std::uint32_t>(n % 3) << 16 | 0x4;
    f.size = static_cast<std::uint32_t>(1048576 * (n + 3));
    f.duration = static_cast<std::uint32_t>(7 * 3600 + n * 97);
    f.recordTime = {2026, 3, 0, static_cast<std::uint16_t>(1 + n % 28), 22, 5, 0, 0};
    // For the numbers used here, 1 to 9, the report is dated the morning after the recording: n =
    // 1 gives day 2 and day 3.
    f.reportTime = {2026, 3, 0, static_cast<std::uint16_t>(2 + n % 27), 9, 30, 0, 0};
    std::wcsncpy(f.communityHospitalName, L"North Clinic", 31);
    return f;
}

// Shows the window and handles pending events first, so that layout is done before its size is
// read for the image. The fill is needed because a new QImage holds undefined pixels.
bool Save(QWidget& window, const fs::path& file) {
    window.show();
    QCoreApplication::processEvents();
    QImage picture(window.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    window.render(&picture);
    if (!picture.save(QString::fromStdString(file.string()), "PNG")) {
        std::fprintf(stderr, "cloud-dialogs: cannot write %s\n", file.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int role = 1;
    fs::path out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last, without its value, fails the i + 1 test and ends in the usage
        // text.
        if (arg == "--role" && i + 1 < argc)
            role = std::atoi(argv[++i]);
        else if (arg == "--screenshot" && i + 1 < argc)
            out = argv[++i];
        else
            return Usage();
    }
    // atoi gives 0 for text that is not a number, so such a role is refused here too.
    if (out.empty() || role < 1)
        return Usage();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::error_code error;
    fs::create_directories(out, error);

    QEL::LANGPACK::CQelLangPack english;
    // The language file is looked up beside the executable, not in the working directory.
    // applicationDirPath needs the QApplication made above.
    const fs::path lang =
        fs::path(QCoreApplication::applicationDirPath().toStdString()) / "lang" / "English.lang";
    if (english.LoadFile(lang) != 1) {
        std::fprintf(stderr, "cloud-dialogs: no English texts in %s\n", lang.c_str());
        return 1;
    }
    // Only the address is passed on, so the pack has to outlive the dialogs; it lives in main's
    // scope and they live in inner blocks.
    QEL::LANGPACK::CQelLangPack::SetCurrent(&english);
    QEL::VY7::Common::InitCommonModule(&english, nullptr);

    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char scratchName[] = "/tmp/cloud-dialogs-XXXXXX";
    if (::mkdtemp(scratchName) == nullptr)
        return 1;
    const fs::path scratch = scratchName;
    const fs::path sysDB = scratch / "SysDB.db";
    bool ok = QEL::VY7::DAL::CConfigDao(sysDB).CreateTable() == 1 &&
              QEL::VY7::DAL::CPatientDao(sysDB).CreateTable() == 1 &&
              CCloudPatientFileDao(sysDB).CreateTable() == 1;
    {
        // Two local studies: one on the cloud in status 0, one only here.
        QEL::VY7::DAL::CPatientDao patients(sysDB);
        // Study 1 shares its GUID with case 1 below, which has status 0. Study 20 matches no case.
        for (int n : {1, 20}) {
            QEL::VY7::Entity::Patient p;
            p.Name = n == 1 ? "Ann Local" : "Cy Here Only";
            p.GUID = "{" + GuidOf(n) + "}";
            p.Gender = 2;
            ok = ok && patients.AddPatient(p) == 1;
        }
    }
    const wchar_t* names[] = {L"Ann Local", L"Bo Waits", L"Cai Sent",    L"Dee Reported", L"Eli Read",
                              L"Fay Four",  L"Gus Five", L"Hal Deleted", L"Ivy Six"};
    std::vector<_CloudPatientFile> cases;
    // Case n has status n - 1, so the eight cases cover 0 to 7. The ninth name is left for the
    // running transfer.
    for (int n = 1; n <= 8; ++n)
        cases.push_back(Case(n, static_cast<std::uint32_t>(n - 1), names[n - 1]));
    {
        CCloudPatientFileDao rows(sysDB);
        // Id and size repeat the formulas in Case, so each row agrees with its case. For n = 2 to
        // 5 the upload states are 2, 0, 1, 2 and the download states 2, 3, 0, 1.
        for (int n = 2; n <= 5; ++n) {
            _CloudUpAndDownRecord row;
            row.guid = "{" + GuidOf(n) + "}";
            row.case_id = static_cast<std::uint64_t>(1000 + n);
            row.name = "study-" + std::to_string(n) + ".7z";
            row.size = static_cast<std::uint32_t>(1048576 * (n + 3));
            ok = ok && rows.AddOneUploadRecord(row) && rows.AddOneDownloadRecord(row);
            rows.UpdateUploadRecordIntColumn("state", std::to_string(n % 3), row.guid, 0);
            rows.UpdateDownloadRecordIntColumn("state", std::to_string(n % 4), row.guid, 0);
        }
    }
    if (!ok) {
        std::fprintf(stderr, "cloud-dialogs: cannot build the fixture in %s\n", scratch.c_str());
        fs::remove_all(scratch, error);
        return 1;
    }

    _CloudUser user{};
    user.type = static_cast<std::uint32_t>(role);
    std::wcscpy(user.hospitalName, L"North Clinic");
    {
        NoLogin client;
        CPSGLoginToQELP login(&client, sysDB);
        // Save stands left of the &&, so this picture is still drawn after an earlier failure.
        // Each dialog is declared after its host and so is destroyed before it.
        ok = Save(login, out / "login.png") && ok;
    }
    {
        NoTransfers host;
        host.files = cases;
        CDownloadFilesDlg transfers(&user, &host, sysDB);
        _CloudPatientFile running = Case(9, 1, names[8]);
        running.size = 10 * 1048576;
        // 4 of 10 MiB done gives the 40 % row.
        running.save = 4 * 1048576;
        const int row =
            role == 1 ? transfers.AddOneUploadItem(running, 0) : transfers.AddOneDownloadItem(running, 0);
        if (row >= 0)
            transfers.Row(row)->OnTimer();
        ok = Save(transfers, out / "transfers.png") && ok;
    }
    {
        NoDataHost host;
        CVY7DataListDlg list(&host, &user, sysDB);
        list.ReBuildList(cases);
        // Save sizes the image from the window, so the width for the list has to be set before it.
        list.resize(1100, 420);
        ok = Save(list, out / "data-list.png") && ok;
    }
    // Runs once the dialogs that were given the database path are gone. A failed removal does not
    // change the exit code.
    fs::remove_all(scratch, error);
    return ok ? 0 : 1;
}
