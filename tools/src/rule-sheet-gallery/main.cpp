// rule-sheet-gallery: draws the analysis rule sheet off screen.
//   QT_QPA_PLATFORM=offscreen rule-sheet-gallery --model MODEL --study OUT DIR
// writes DIR/sheet.png (the sheet with its tree) and one DIR/page-<key>.png per
// page, the two pages outside the tree included. OUT is a record folder of
// make-study; nothing is written to it.

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CPropertyPage.h"
#include "suitecommon/review/CAnalysisRules.h"
#include "suitecommon/review/CIAnalysisRuleHandler.h"
#include "suitecommon/rules/CAnalysisRuleSheet.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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

    CAnalysisRules rules;
    rules.Load(db);
    QuietHandler handler;
    bool ok = true;
    {
        CAnalysisRuleSheet sheet(model, db, &rules, &handler);
        sheet.UpdateUI();
        sheet.resize(900, 620);
        sheet.SetActivePage(0);
        ok = Save(sheet, out / "sheet.png") && ok;
    }
    for (const RulePage page : CRuleSheetTree::AllPages()) {
        std::unique_ptr<QEL::UI::CPropertyPage> widget(
            CAnalysisRuleSheet::MakePage(page, model, db, &rules, &handler, nullptr));
        widget->OnInitPage();
        widget->UpdateUI();
        widget->resize(680, 560);
        ok = Save(*widget, out / (std::string("page-") + CRuleSheetTree::PageKey(page) + ".png")) && ok;
    }
    QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr);
    return ok ? 0 : 1;
}
