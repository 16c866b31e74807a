/*
 * Lets the user move between pages through a navigation tree and applies or cancels their values.
 * Clicks and calls from code both end in SetActivePage, which asks the current page for leave,
 * builds the new one if needed, then moves the stack and the tree selection together. m_pages and
 * m_pageItems run in parallel, so one index names a page and its tree item, and m_switching makes
 * the selection handler ignore moves the sheet makes itself. OK and Apply share ApplyShownPages,
 * while a page's SetModified comes back through RefreshApply.
 */
#include "platform/ui/CPropertySheet.h"

#include "platform/langpack/CQelLangPack.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace QEL::UI {

namespace {
QString Text(const std::string& key) {
    return QString::fromStdString(LANGPACK::Tr(key));
}
} // namespace

CPropertySheet::CPropertySheet(const std::string& captionKey, SheetLook look, QWidget* parent)
    : QDialog(parent), m_captionKey(captionKey), m_look(look) {
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout();
    m_navigation = new QTreeWidget(this);
    m_navigation->setObjectName(QStringLiteral("sheetNavigation"));
    m_navigation->setHeaderHidden(true);
    m_navigation->setRootIsDecorated(m_look == SheetLook::Tree);
    m_navigation->setIconSize(QSize(16, 16));
    m_navigation->setFixedWidth(170);
    body->addWidget(m_navigation);
    m_stack = new QStackedWidget(this);
    body->addWidget(m_stack, 1);
    outer->addLayout(body, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    m_apply = buttons->addButton(QString(), QDialogButtonBox::ApplyRole);
    m_ok->setObjectName(QStringLiteral("sheetOk"));
    m_cancel->setObjectName(QStringLiteral("sheetCancel"));
    m_apply->setObjectName(QStringLiteral("sheetApply"));
    m_ok->setDefault(true);
    m_apply->setEnabled(false);
    outer->addWidget(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { Press(SheetButton::Ok); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Press(SheetButton::Cancel); });
    connect(m_apply, &QPushButton::clicked, this, [this] { Press(SheetButton::Apply); });
    connect(m_navigation, &QTreeWidget::currentItemChanged, this, &CPropertySheet::OnCurrentItemChanged);
    resize(640, 440);
    // The buttons were created without text; this fills them in, so it has to follow their
    // creation.
    UpdateUI();
}

// The returned number is the position in m_categories and stays valid, since entries are only ever
// appended. A parent number out of range gives a top-level item: with two categories present,
// parentCategory 5 lands at the top and the result is 2.
int CPropertySheet::AddCategory(const std::string& nameKey, const QIcon& icon, int parentCategory) {
    QTreeWidgetItem* item = nullptr;
    if (parentCategory >= 0 && parentCategory < static_cast<int>(m_categories.size()))
        item = new QTreeWidgetItem(m_categories[static_cast<std::size_t>(parentCategory)].item);
    else
        item = new QTreeWidgetItem(m_navigation);
    item->setText(0, Text(nameKey));
    item->setIcon(0, icon);
    item->setExpanded(true);
    m_categories.push_back({nameKey, item});
    return static_cast<int>(m_categories.size()) - 1;
}

void CPropertySheet::AddPage(CPropertyPage* page, int category, const QIcon& icon) {
    QTreeWidgetItem* item = nullptr;
    if (category >= 0 && category < static_cast<int>(m_categories.size()))
        item = new QTreeWidgetItem(m_categories[static_cast<std::size_t>(category)].item);
    else
        item = new QTreeWidgetItem(m_navigation);
    item->setText(0, QString::fromStdString(page->GetCaption()));
    item->setIcon(0, icon);
    // Set before the page can be activated below, so a SetModified call from OnInitPage already
    // reaches the sheet.
    page->m_sheet = this;
    m_pages.push_back(page);
    m_pageItems.push_back(item);
    m_stack->addWidget(page);
    // The first page added becomes active at once and is built here; later ones wait until they
    // are shown.
    if (m_active < 0)
        SetActivePage(0);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

int CPropertySheet::GetActiveIndex() const {
    return m_active;
}

bool CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return false;
    if (index == m_active)
        return true;
    // On the first activation m_active is -1, GetActivePage gives null and nobody is asked.
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return false;
    m_active = index;
    CPropertyPage* page = m_pages[static_cast<std::size_t>(index)];
    // Built before the stack switches to it, so the page appears with its controls in place.
    page->EnsureInitialized();
    m_stack->setCurrentWidget(page);
    // setCurrentItem emits currentItemChanged before it returns; without the flag
    // OnCurrentItemChanged would treat this as a user's click.
    m_switching = true;
    m_navigation->setCurrentItem(m_pageItems[static_cast<std::size_t>(index)]);
    m_switching = false;
    page->OnSetActive();
    return true;
}

int CPropertySheet::PageOfItem(const QTreeWidgetItem* item) const {
    const auto found = std::find(m_pageItems.begin(), m_pageItems.end(), item);
    return found == m_pageItems.end() ? -1 : static_cast<int>(found - m_pageItems.begin());
}

void CPropertySheet::OnCurrentItemChanged(QTreeWidgetItem* current) {
    if (m_switching || !current)
        return;
    // A category is not in m_pageItems and gives -1, so the loop follows first children down to a
    // page. For category A holding category B whose first page is number 2, the first step finds B
    // (-1) and the second finds 2.
    int index = PageOfItem(current);
    // A category shows its first page.
    for (QTreeWidgetItem* at = current; index < 0 && at && at->childCount() > 0; at = at->child(0))
        index = PageOfItem(at->child(0));
    if (index >= 0 && SetActivePage(index))
        return;
    // Refused (or nothing to show): the selection goes back, once the view
    // has finished the change it is in.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // m_active is read when the queued call runs, so a page switch made in the meantime is
            // respected.
            if (m_active < 0)
                return;
            m_switching = true;
            m_navigation->setCurrentItem(m_pageItems[static_cast<std::size_t>(m_active)]);
            m_switching = false;
        },
        Qt::QueuedConnection);
}

bool CPropertySheet::ApplyShownPages() {
    // The visible page can veto here although it is not being left, which stops everything before
    // any page has applied.
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return false;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        CPropertyPage* page = m_pages[i];
        if (!page->IsInitialized())
            continue;
        if (!page->OnApply()) {
            // The refusing page is brought into view. If pages 0, 1 and 2 were shown and 1
            // refuses, 0 has already applied, 2 is not asked, and the modified marks are not
            // cleared.
            SetActivePage(static_cast<int>(i));
            return false;
        }
    }
    // Cleared directly and not through SetModified, so the Apply button is worked out once, after
    // the loop.
    for (CPropertyPage* page : m_pages)
        page->m_modified = false;
    RefreshApply();
    return true;
}

bool CPropertySheet::Press(SheetButton button) {
    switch (button) {
        case SheetButton::Ok:
            if (!ApplyShownPages())
                return false;
            accept();
            return true;
        case SheetButton::Apply:
            // While Apply is disabled this gives false without asking any page.
            return m_apply->isEnabled() && ApplyShownPages();
        case SheetButton::Cancel:
            reject();
            return true;
    }
    return false;
}

void CPropertySheet::reject() {
    // Escape and the title bar's close come here too, not only Cancel.
    for (CPropertyPage* page : m_pages) {
        // A page that was never shown has built no controls and has nothing to take back.
        if (page->IsInitialized())
            page->OnCancel();
    }
    QDialog::reject();
}

QPushButton* CPropertySheet::GetButton(SheetButton button) const {
    switch (button) {
        case SheetButton::Ok:
            return m_ok;
        case SheetButton::Cancel:
            return m_cancel;
        case SheetButton::Apply:
            return m_apply;
    }
    return nullptr;
}

bool CPropertySheet::IsApplyEnabled() const {
    return m_apply->isEnabled();
}

void CPropertySheet::SetNavigationWidth(int widthPx) {
    m_navigation->setFixedWidth(widthPx);
}

void CPropertySheet::RefreshApply() {
    m_apply->setEnabled(std::any_of(m_pages.begin(), m_pages.end(),
                                    [](const CPropertyPage* page) { return page->IsModified(); }));
}

void CPropertySheet::UpdateUI() {
    setWindowTitle(Text(m_captionKey));
    m_ok->setText(Text("vy7_ok"));
    m_cancel->setText(Text("ui_sheet_cancel"));
    m_apply->setText(Text("ui_sheet_apply"));
    for (const Category& category : m_categories)
        category.item->setText(0, Text(category.nameKey));
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        m_pageItems[i]->setText(0, QString::fromStdString(m_pages[i]->GetCaption()));
}

} // namespace QEL::UI
