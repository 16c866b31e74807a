// Plays the report dialog's part for a Word or titration report of one study
// (test aid, not shipped): copies the template into place, runs the export
// with a trend window that writes one small picture per trend name, and
// prints the written document's path.

#include "foundation/utility/CNoFollowFile.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "reportkit/ReportModule.h"
#include "reportkit/documents/CReportExport.h"
#include "reportkit/documents/CmyWord.h"
#include "reportkit/documents/WordMarkers.h"
#include "suitecommon/CAppPath.h"
#include "tools/src/report-docs/ReportToolStudy.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include <iostream>

namespace fs = std::filesystem;
using namespace QEL::VY7::Report;

namespace {

const std::string kUsage =
    std::string("usage: report-word --study DIR [--analysis NAME] --template FILE.docx\n"
                "                   [--family VY7Data|VY7Titration|WM5Titration] "
                "[--start MS --end MS] --out DIR\n") +
    ReportTool::kStudyOptionsUsage;

// Stands in for the trend window during the export: for each name in TrendPictureNames it writes a
// 320 by 60 BMP of one flat colour. The set number is ignored, so a further call writes the same
// file names again, which Existing::Replace allows.
class TrendWindow : public ITrendPictureSource {
public:
    explicit TrendWindow(fs::path folder) : m_folder(std::move(folder)) {}
    void SaveTrendGraphs(int /*set*/) override {
        std::string why;
        if (!QEL::Util::CNoFollowFile::MakeFolder(m_folder, why))
            std::cerr << "report-word: " << why << "\n";
        int n = 0;
        for (const std::string& name : TrendPictureNames()) {
            QImage image(320, 60, QImage::Format_RGB32);
            // The hue moves 37 degrees per picture and wraps at 360: picture 0 gets 0, picture 9
            // gets 333, picture 10 gets 370 % 360 = 10. Neighbouring pictures therefore differ in
            // colour.
            image.fill(QColor::fromHsv((n++ * 37) % 360, 90, 230));
            QByteArray bytes;
            // The picture is encoded in memory, so that CNoFollowFile, not Qt, opens the file on
            // disk.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "BMP");
            QEL::Util::CNoFollowFile::Save(m_folder / (name + ".bmp"), bytes.toStdString(),
                                           QEL::Util::CNoFollowFile::Existing::Replace, why);
        }
    }

private:
    fs::path m_folder;
};

// Progress goes to stderr, which leaves stdout to the document's path.
class Progress : public IReportProgress {
public:
    void SetText(const std::string& text) override { std::cerr << "progress: " << text << "\n"; }
    void Exit() override {}
};

} // namespace

// Checks the command line, loads the study, lays out a scratch folder, exports and prints the
// path. Exit codes: 2 for a bad command line, 1 when the study, a folder or the document fails, 0
// otherwise.
int main(int argc, char** argv) {
    ReportTool::StudyOptions options;
    fs::path templateFile;
    fs::path out;
    std::string family = "VY7Data";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        bool error = false;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (ReportTool::ParseStudyOption(argc, argv, i, options, error)) {
            if (error) {
                std::cerr << "report-word: bad value of " << arg << "\n" << kUsage;
                return 2;
            }
        } else if (arg == "--template" && i + 1 < argc) {
            templateFile = argv[++i];
        } else if (arg == "--family" && i + 1 < argc) {
            family = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::cerr << "report-word: unexpected argument \"" << arg << "\"\n" << kUsage;
            return 2;
        }
    }
    // The family must be one of the three names here, because the code below tests for VY7Data and
    // treats whatever else arrives as a titration family.
    if (options.study.empty() || templateFile.empty() || out.empty() ||
        (family != "VY7Data" && family != "VY7Titration" && family != "WM5Titration")) {
        std::cerr << kUsage;
        return 2;
    }
    ReportTool::LogWhereTheReviewProgramDoes(options.study);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name, not the tool's own options. The variable must live as long as
    // `app`, which refers to it.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const fs::path programFolder = ReportTool::ProgramFolder();
    QEL::LANGPACK::CQelLangPack lang;
    lang.LoadFile(programFolder / "lang" / "English.lang");
    QEL::LANGPACK::CQelLangPack::SetCurrent(&lang);
    QEL::VY7::Common::CAppPath appPath;
    InitReportModule(&lang, &appPath);

    CReportInfo info;
    // Loaded before any folder is made, so a refused study leaves no output folder behind.
    if (!ReportTool::LoadStudy(options, info, "report-word"))
        return 1;
    // The output folder is reached without following a link another user may
    // have put on the way; the scratch folder lies outside the study.
    const ReportTool::CScratchFolder scratch("report-word");
    const fs::path work = scratch.Path();
    std::string why;
    // The empty test must come first: with an empty `work`, the templates path would be relative
    // and the folder would land in the current directory.
    if (work.empty() || !QEL::Util::CNoFollowFile::MakeFolder(out, why) ||
        !QEL::Util::CNoFollowFile::MakeFolder(work / "templates", why)) {
        std::cerr << "report-word: " << (work.empty() ? scratch.Why() : why) << "\n";
        return 1;
    }

    // Answers and shows nothing; messages go to stderr.
    QEL::UI::CMessageBox::SetAnswerHook([](const QEL::UI::MessageBoxRequest& request) {
        std::cerr << "report-word: message: " << request.text << "\n";
        return QEL::UI::MessageAnswer::Ok;
    });
    SetDocumentOpener([](const fs::path&) { return true; });

    ReportExportFields fields;
    fields.analysisDir = out;
    // The application folder handed to the export lies in the scratch folder too, while the
    // language file above came from the real program folder.
    fields.appDir = work / "app";
    fields.tmpDir = work / "tmp";
    fields.startTime = options.start;
    fields.endTime = options.end;
    fields.reportInfo = &info;
    // The export gets the bare file name and finds the folder through `fields`: /t/A.docx gives
    // A.docx here and, for VY7Data, /t as templateDir.
    const std::string fileName = templateFile.filename().string();
    // Expected beside the given template; it is used for the titration families alone.
    const fs::path workbook = templateFile.parent_path() / "CPAP.xlsx";
    if (family == "VY7Data") {
        fields.templateDir = templateFile.parent_path();
    } else {
        // The titration templates are looked up by language and kind.
        fields.reportTempletDir = work / "templets";
        // LoadStudy set the language to English, so WM5Titration gives
        // templets/English/WM5Titration and VY7Titration gives templets/English/Titration.
        const fs::path kindFolder = fields.reportTempletDir / info.GetLang() /
                                    (family == "WM5Titration" ? "WM5Titration" : "Titration");
        constexpr auto kReplace = QEL::Util::CNoFollowFile::Existing::Replace;
        // The chain stops at the first step that fails, so `why` belongs to that step. The failure
        // is printed and the run goes on; LastDocument decides the exit code below.
        if (!QEL::Util::CNoFollowFile::MakeFolder(kindFolder, why) ||
            !QEL::Util::CNoFollowFile::Copy(templateFile, kindFolder / fileName, kReplace, why) ||
            !QEL::Util::CNoFollowFile::Copy(workbook, kindFolder / "CPAP.xlsx", kReplace, why))
            std::cerr << "report-word: " << why << "\n";
    }
    Progress progress;
    // The folder need not exist yet, as SaveTrendGraphs makes it. Both helpers are declared before
    // the exporter, which is given their addresses, so they are destroyed after it.
    TrendWindow trend(fields.tmpDir / "TrendGraphCatche");
    CReportExport exporter(fields, &progress, &trend);
    if (family == "VY7Data")
        exporter.ExportReport(fileName, family);
    else
        exporter.ExportVtltReport(fileName, family);
    // An empty path is the sign that no document was written, for both kinds of export.
    if (exporter.LastDocument().empty())
        return 1;
    std::cout << exporter.LastDocument().string() << "\n";
    return 0;
}
