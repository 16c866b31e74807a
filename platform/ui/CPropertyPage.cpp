#include "platform/ui/CPropertyPage.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CPropertySheet.h"

namespace QEL::UI {

CPropertyPage::CPropertyPage(const std::string& captionKey, QWidget* parent)
    : QWidget(parent), captionKey_(captionKey) {}

std::string CPropertyPage::GetCaption() const {
    return LANGPACK::Tr(captionKey_);
}

void CPropertyPage::SetModified(bool modified) {
    if (modified_ == modified)
        return;
    modified_ = modified;
    if (sheet_)
        sheet_->RefreshApply();
}

void CPropertyPage::EnsureInitialized() {
    if (initialized_)
        return;
    initialized_ = true;
    OnInitPage();
}

} // namespace QEL::UI
