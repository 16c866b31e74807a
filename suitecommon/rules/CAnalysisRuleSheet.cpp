/*
 * Builds the rule sheet for one recorder model by turning the categories and entries of
 * CRuleSheetTree into tree nodes and pages. The constructor makes each page through MakePage and
 * notes its kind in m_treePages, in the order in which the pages are added. PageOf depends on that
 * shared order to get from a kind back to a page. The tree icons are cut from a single strip that
 * is loaded once.
 */
#include "suitecommon/rules/CAnalysisRuleSheet.h"

#include "platform/ui/CBalloonTip.h"
#include "suitecommon/rules/CArousalRulePage.h"
#include "suitecommon/rules/CBadDataRulePage.h"
#include "suitecommon/rules/CCharacterRulePage.h"
#include "suitecommon/rules/CECGEventRulePage.h"
#include "suitecommon/rules/CECGSTRulePage.h"
#include "suitecommon/rules/CEyeMoveRulePage.h"
#include "suitecommon/rules/CPLMEventRulePage.h"
#include "suitecommon/rules/CRespiratoryRulePage.h"
#include "suitecommon/rules/CSleepStageRulePage.h"
#include "suitecommon/rules/CSnoreEventRulePage.h"
#include "suitecommon/rules/CSpO2DesatRulePage.h"
#include "suitecommon/rules/CTechnicianNotePage.h"

#include <QBitmap>
#include <QPixmap>

namespace QEL::VY7::Common::Rules {

// The balloon is created in the initialiser list because the body passes its raw pointer to every
// page. The sheet owns it and the pages only borrow it, as they do the rules and the handler.
CAnalysisRuleSheet::CAnalysisRuleSheet(unsigned model, const std::filesystem::path& analysisDb,
                                       CAnalysisRules* rules, CIAnalysisRuleHandler* handler,
                                       Buffer::CKXBuffer* recording, Buffer::CKXBuffer*, QWidget* parent)
    : CPropertySheet("PublicText_AnalysisRule", QEL::UI::SheetLook::Tree, parent), m_model(model),
      m_balloon(std::make_unique<QEL::UI::CBalloonTip>(this, QEL::UI::BalloonIcon::Information)) {
    SetNavigationWidth(kNavigationWidth);
    for (const auto& category : CRuleSheetTree::Build(model)) {
        const int id = AddCategory(category.titleKey, TreeIcon(category.icon));
        for (const auto& entry : category.pages) {
            AddPage(MakePage(entry.page, model, analysisDb, rules, handler, m_balloon.get(), recording), id,
                    TreeIcon(entry.icon));
            // Has to follow every AddPage, without skipping one: entry i here describes page i of
            // the sheet. With two pages in the first category, the first page of the second has
            // index 2 in both.
            m_treePages.push_back(entry.page);
        }
    }
}

// Defined here and not in the header, where CBalloonTip is only declared and unique_ptr could not
// delete it.
CAnalysisRuleSheet::~CAnalysisRuleSheet() = default;

QEL::UI::CPropertyPage* CAnalysisRuleSheet::PageOf(RulePage page) const {
    for (std::size_t i = 0; i < m_treePages.size(); ++i)
        if (m_treePages[i] == page)
            return GetPage(static_cast<int>(i));
    return nullptr;
}

// Every call makes a new page and passes it no parent, so it belongs to the caller until a sheet
// takes it. There is no default label, which lets compilers warn when a new RulePage value has no
// case.
QEL::UI::CPropertyPage* CAnalysisRuleSheet::MakePage(RulePage page, unsigned model,
                                                     const std::filesystem::path& analysisDb,
                                                     CAnalysisRules* rules, CIAnalysisRuleHandler* handler,
                                                     QEL::UI::CBalloonTip* balloon,
                                                     Buffer::CKXBuffer* recording) {
    switch (page) {
        case RulePage::SleepStage:
            return new CSleepStageRulePage(model, analysisDb, rules, handler, balloon);
        case RulePage::Arousal:
            return new CArousalRulePage(model, analysisDb, rules, handler, balloon);
        case RulePage::EyeMovement:
            return new CEyeMoveRulePage(model, analysisDb, rules, handler, balloon);
        case RulePage::Character:
            return new CCharacterRulePage(model, analysisDb, rules, handler, balloon);
        case RulePage::Snore:
            return new CSnoreEventRulePage(model, analysisDb, rules, handler, balloon);
        case RulePage::Respiration:
            return new CRespiratoryRulePage(model, analysisDb, rules, handler, balloon);
        case RulePage::SpO2:
            return new CSpO2DesatRulePage(model, analysisDb, rules, handler, balloon);
        case RulePage::LegMovement:
            return new CPLMEventRulePage(model, analysisDb, rules, handler, balloon);
        case RulePage::Ecg:
            return new CECGEventRulePage(model, analysisDb, rules, handler, balloon);
        case RulePage::EcgST:
            // The only page that takes the recording; it comes before the balloon in the argument
            // list.
            return new CECGSTRulePage(model, analysisDb, rules, handler, recording, balloon);
        case RulePage::BadData:
            return new CBadDataRulePage(model, analysisDb, rules, handler, balloon);
        case RulePage::TechnicianNotes:
            return new CTechnicianNotePage(model, analysisDb, rules, handler, balloon);
    }
    return nullptr;
}

QIcon CAnalysisRuleSheet::TreeIcon(int index) {
    // Loaded on the first call and shared by all later ones. Since it is a QPixmap, the Qt GUI
    // application has to exist by then. Magenta pixels become transparent.
    static const QPixmap strip = [] {
        QPixmap pixmap(QStringLiteral(":/SuiteCommon/PNG/7048"));
        if (!pixmap.isNull())
            pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255)));
        return pixmap;
    }();
    // The whole 16 pixel cell has to lie within the strip: index 3 is cut at x = 48 and needs a
    // width of at least 64. Otherwise the entry gets an empty icon.
    if (strip.isNull() || index < 0 || (index + 1) * 16 > strip.width())
        return QIcon();
    return QIcon(strip.copy(index * 16, 0, 16, 16));
}

} // namespace QEL::VY7::Common::Rules
