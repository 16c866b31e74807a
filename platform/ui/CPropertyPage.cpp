/*
 * Tracks whether a sheet page is built and whether it has unapplied changes, and tells its sheet
 * when that second state flips.
 */
#include "platform/ui/CPropertyPage.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CPropertySheet.h"

namespace QEL::UI {

CPropertyPage::CPropertyPage(const std::string& captionKey, QWidget* parent)
    : QWidget(parent), m_captionKey(captionKey) {}

std::string CPropertyPage::GetCaption() const {
    return LANGPACK::Tr(m_captionKey);
}

void CPropertyPage::SetModified(bool modified) {
    if (m_modified == modified)
        return;
    m_modified = modified;
    if (m_sheet)
        m_sheet->RefreshApply();
}

void CPropertyPage::EnsureInitialized() {
    if (m_initialized)
        return;
    // Set before the call, so a nested call from OnInitPage does not build the page twice.
    m_initialized = true;
    OnInitPage();
}

} // namespace QEL::UI
