// Plays the report dialog's part for the PDF report of one study (test aid,
// not shipped): runs the export and prints the PDF's path.

#include "foundation/utility/CNoFollowFile.h"
#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "reportkit/ReportModule.h"
#include "reportkit/documents/CReportExport.h"
#include "reportkit/documents/CmyWord.h"
#include "suitecommon/CAppPath.h"
#include "tools/src/report-docs/ReportToolStudy.h"

#include <QApplication>

#include <iostream>

namespace fs = std::filesystem;
using namespace QEL::VY7::Report;

namespace {

// The first literal is wrapped in std::string because two char pointers cannot be joined with +.
// kStudyOptionsUsage is constexpr, so it is ready before this constant is built.
const std::string kUsage =
    std::string(
        "usage: report-pdf --study DIR [--analysis NAME] [--start MS --end MS] [--lang NAME] --out DIR\n") +
    ReportTool::kStudyOptionsUsage +
    "  --lang: a language file <NAME>.lang beside the program's lang folder, or a path to one\n";

} // namespace

// Exit codes: 2 for a bad command line, 1 when the study, a folder or the export fails, 0 once the
// PDF's path is on stdout. Messages go to stderr, so a script can read the path alone.
int main(int argc, char** argv) {
    ReportTool::StudyOptions options;
    fs::path out;
    std::string language = "English";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        bool error = false;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // An option given last without its value is not taken here and ends as an unexpected
        // argument. The copy in `arg` still names the option after `i` has moved on to its value.
        if (ReportTool::ParseStudyOption(argc, argv, i, options, error)) {
            if (error) {
                std::cerr << "report-pdf: bad value of " << arg << "\n" << kUsage;
                return 2;
            }
        } else if (arg == "--lang" && i + 1 < argc) {
            language = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::cerr << "report-pdf: unexpected argument \"" << arg << "\"\n" << kUsage;
            return 2;
        }
    }
    if (options.study.empty() || out.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    ReportTool::LogWhereTheReviewProgramDoes(options.study);
    // Qt reads the platform when QApplication is constructed, so the default must be set before
    // that; a value the caller set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A count of 1 shows Qt just the program name. QApplication keeps a reference to this
    // variable, so it must outlive `app`.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const fs::path programFolder = ReportTool::ProgramFolder();
    // The language by name among the files of the language folder (or of
    // the folder of a given file), the first one as the fallback.
    const bool isPath = language.find('/') != std::string::npos;
    QEL::LANGPACK::CLangPackHelper languages;
    languages.LoadAllLang(isPath ? fs::path(language).parent_path() : programFolder / "lang");
    const QEL::LANGPACK::LangProp* chosen = nullptr;
    for (const QEL::LANGPACK::LangProp* prop : languages.GetAllLang())
        if (isPath ? fs::path(language) == prop->m_filePath : prop->m_strLanguage == language)
            chosen = prop;
    if (chosen == nullptr && !languages.GetAllLang().empty())
        chosen = languages.GetAllLang().front();
    QEL::LANGPACK::CQelLangPack lang;
    // The null test comes first, so `chosen` is not dereferenced when no language file was found.
    const bool loaded = chosen != nullptr && lang.LoadFile(chosen->m_filePath) == 1;
    QEL::LANGPACK::CQelLangPack::SetCurrent(&lang);
    QEL::VY7::Common::CAppPath appPath;
    InitReportModule(&lang, &appPath);
    // Each message box is answered Ok at once, since nobody can click in an offscreen run.
    QEL::UI::CMessageBox::SetAnswerHook([](const QEL::UI::MessageBoxRequest& request) {
        std::cerr << "report-pdf: message: " << request.text << "\n";
        return QEL::UI::MessageAnswer::Ok;
    });
    SetDocumentOpener([](const fs::path&) { return true; });

    CReportInfo info;
    if (!ReportTool::LoadStudy(options, info, "report-pdf"))
        return 1;
    ReportExportFields fields;
    // The field named for the analysis folder gets the --out folder.
    fields.analysisDir = out;
    fields.appDir = programFolder;
    // The output folder is reached without following a link another user may
    // have put on the way; the scratch folder lies outside the study.
    const ReportTool::CScratchFolder scratch("report-pdf");
    fields.tmpDir = scratch.Path();
    std::string why;
    // The scratch test comes first: without a scratch folder the output folder is not made, and
    // the message takes its reason from `scratch`.
    if (scratch.Path().empty() || !QEL::Util::CNoFollowFile::MakeFolder(out, why)) {
        std::cerr << "report-pdf: " << (scratch.Path().empty() ? scratch.Why() : why) << "\n";
        return 1;
    }
    // Read only after LoadStudy, which fills in whichever end of the window the command line left
    // out.
    fields.startTime = options.start;
    fields.endTime = options.end;
    fields.reportInfo = &info;
    // `loaded` implies that `chosen` is not null; without a loaded language the type is 0.
    fields.pdfLangType = loaded ? chosen->m_nOrder : 0;
    CReportExport exporter(fields, nullptr, nullptr);
    const fs::path pdf = exporter.ExportPDF();
    if (pdf.empty())
        return 1;
    std::cout << pdf.string() << "\n";
    return 0;
}
