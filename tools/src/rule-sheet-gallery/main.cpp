// rule-sheet-gallery: draws the analysis rule sheet off screen.
//   QT_QPA_PLATFORM=offscreen rule-sheet-gallery --model MODEL --study OUT DIR
// writes DIR/sheet.png (the sheet with its tree) and one DIR/page-<key>.png per
// page, the two pages outside the tree included. OUT is a record folder of
// make-study; nothing is written to it. The ST page's beat preview is drawn
// from the recording OUT/PC_RawData; a study whose ECG pass has not run gets
// its R waves from the night's beats.csv, in a scratch copy of the analysis.

#include "buffer/CKXBuffer.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CPropertyPage.h"
#include "suitecommon/review/CAnalysisRules.h"
#include "suitecommon/review/CIAnalysisRuleHandler.h"
#include "studystore/CEcgRWaveDao.h"
#include "suitecommon/rules/CAnalysisRuleSheet.h"
#include "suitecommon/rules/CECGSTRuleLogic.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace QEL::VY7::Common;
using namespace QEL::VY7::Common::Rules;

namespace {

constexpr const char* kUsage = "usage: rule-sheet-gallery --model MODEL --study OUT DIR\n";

class QuietHandler : public CIAnalysisRuleHandler {
public:
    void OnEventDisplayChange(unsigned) override {}
    void OnEventWaveSelectChange(unsigned) override {}
};

bool Save(QWidget& widget, const fs::path& file) {
    widget.show();
    QCoreApplication::processEvents();
    const bool ok = widget.grab().save(QString::fromStdString(file.string()), "PNG");
    std::printf("%s\n", file.string().c_str());
    return ok;
}

// R waves of the analysis at `db`; when too few for the ST preview, a scratch
// copy with the R peaks of `beats` (a synthetic night's beats.csv) on the
// review axis, the way the ECG pass stores them. The database to draw from.
fs::path WithRWaves(const fs::path& db, const fs::path& beats, const fs::path& scratch) {
    std::vector<QEL::VY7::Entity::EcgRWaveInfo> stored;
    {
        QEL::VY7::DAL::CEcgRWaveDao dao;
        if (dao.Open(db) == 1)
            dao.GetAllInfo(stored);
    }
    std::ifstream in(beats);
    if (static_cast<int>(stored.size()) >= CECGSTRuleLogic::kMinRWaves || !in)
        return db;
    std::vector<QEL::VY7::Entity::EcgRWaveInfo> waves;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const int time = std::atoi(line.c_str());
        if (time >= CECGSTRuleLogic::kReviewOffsetMs)
            waves.push_back(
                {static_cast<int>(waves.size()) + 1, time - CECGSTRuleLogic::kReviewOffsetMs, 0, 0});
    }
    std::error_code error;
    fs::create_directories(scratch, error);
    const fs::path copy = scratch / "SingleAnalysis";
    if (waves.empty() || !fs::copy_file(db, copy, fs::copy_options::overwrite_existing, error))
        return db;
    QEL::VY7::DAL::CEcgRWaveDao dao;
    if (dao.Open(copy) != 1 || dao.AddInfo(waves.data(), static_cast<int>(waves.size())) != 1)
        return db;
    std::fprintf(stderr, "rule-sheet-gallery: R waves from %s (the study has none analysed)\n",
                 beats.c_str());
    return copy;
}

} // namespace

int main(int argc, char** argv) {
    unsigned model = 0;
    fs::path study;
    fs::path out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--model" && i + 1 < argc) {
            char* end = nullptr;
            model = static_cast<unsigned>(std::strtoul(argv[++i], &end, 0));
            if (*end != '\0')
                model = 0;
        } else if (arg == "--study" && i + 1 < argc) {
            study = argv[++i];
        } else if (out.empty() && !arg.starts_with("--")) {
            out = arg;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (model == 0 || study.empty() || out.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const fs::path db = study / "Default" / "SingleAnalysis";
    if (!fs::exists(db)) {
        std::fprintf(stderr, "rule-sheet-gallery: no analysis database %s\n", db.c_str());
        return 1;
    }
    std::error_code error;
    fs::create_directories(out, error);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QEL::LANGPACK::CQelLangPack english;
    const fs::path langFile =
        fs::path(QCoreApplication::applicationDirPath().toStdString()) / "lang" / "English.lang";
    if (!english.LoadFile(langFile))
        std::fprintf(stderr, "rule-sheet-gallery: no language file at %s, showing keys\n", langFile.c_str());
    QEL::LANGPACK::CQelLangPack::SetCurrent(&english);

    // Warnings of the pages go to stderr; the gallery never waits for a click.
    QEL::UI::CMessageBox::SetAnswerHook([](const QEL::UI::MessageBoxRequest& request) {
        std::fprintf(stderr, "rule-sheet-gallery: message: %s\n", request.text.c_str());
        return QEL::UI::MessageAnswer::Ok;
    });
    const fs::path scratch = fs::temp_directory_path() / ("rule-sheet-gallery-" + std::to_string(::getpid()));
    const fs::path drawn = WithRWaves(db, study / "PC_RawData" / "beats.csv", scratch);
    QEL::VY7::Buffer::CKXBuffer recording(60, 0, 0);
    QEL::VY7::Buffer::CKXBuffer* ecg =
        recording.Open(study / "PC_RawData", QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0) == 1
            ? &recording
            : nullptr;
    CAnalysisRules rules;
    rules.Load(drawn);
    QuietHandler handler;
    bool ok = true;
    {
        CAnalysisRuleSheet sheet(model, drawn, &rules, &handler, ecg);
        sheet.UpdateUI();
        sheet.resize(900, 620);
        sheet.SetActivePage(0);
        ok = Save(sheet, out / "sheet.png") && ok;
    }
    for (const RulePage page : CRuleSheetTree::AllPages()) {
        std::unique_ptr<QEL::UI::CPropertyPage> widget(
            CAnalysisRuleSheet::MakePage(page, model, drawn, &rules, &handler, nullptr, ecg));
        widget->OnInitPage();
        widget->UpdateUI();
        widget->resize(680, 560);
        ok = Save(*widget, out / (std::string("page-") + CRuleSheetTree::PageKey(page) + ".png")) && ok;
    }
    QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr);
    QEL::UI::CMessageBox::SetAnswerHook({});
    fs::remove_all(scratch, error);
    return ok ? 0 : 1;
}
