#pragma once
// The analysis rule sheet: the pages of the open study's rules in a tree
// chosen by the recorder model. Pages are built on first show; Apply and OK
// apply every shown page, and a refusing page keeps the sheet open. Every
// effect is a database write, an edit of the shared rules and a call of the
// rule handler made while the sheet is open.

#include "platform/ui/CPropertySheet.h"
#include "suitecommon/rules/CRuleSheetTree.h"
#include "suitecommon/suitecommon_export.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace QEL::UI {
class CBalloonTip;
}

namespace QEL::VY7::Buffer {
class CKXBuffer;
}

namespace QEL::VY7::Common {
class CAnalysisRules;
class CIAnalysisRuleHandler;
} // namespace QEL::VY7::Common

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CAnalysisRuleSheet : public QEL::UI::CPropertySheet {
    Q_OBJECT
public:
    static constexpr int kNavigationWidth = 200;

    // `recording` feeds the ST page's beat preview; the second recording is
    // not used by the sheet.
    CAnalysisRuleSheet(unsigned model, const std::filesystem::path& analysisDb, CAnalysisRules* rules,
                       CIAnalysisRuleHandler* handler, Buffer::CKXBuffer* recording = nullptr,
                       Buffer::CKXBuffer* secondRecording = nullptr, QWidget* parent = nullptr);
    ~CAnalysisRuleSheet() override;

    unsigned Model() const { return m_model; }
    // The page of the tree for `page`; null when the model's tree lacks it.
    QEL::UI::CPropertyPage* PageOf(RulePage page) const;
    // Which page each tree entry is, in tree order.
    const std::vector<RulePage>& TreePages() const { return m_treePages; }
    // A page of any kind (the two outside the tree included), made for
    // drawing; the caller owns it.
    static QEL::UI::CPropertyPage* MakePage(RulePage page, unsigned model,
                                            const std::filesystem::path& analysisDb, CAnalysisRules* rules,
                                            CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                                            Buffer::CKXBuffer* recording = nullptr);
    // The tree icon `index` of the sheet's icon strip.
    static QIcon TreeIcon(int index);

private:
    unsigned m_model;
    std::unique_ptr<QEL::UI::CBalloonTip> m_balloon;
    std::vector<RulePage> m_treePages;
};

} // namespace QEL::VY7::Common::Rules
