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
    : QDialog(parent), captionKey_(captionKey), look_(look) {
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout();
    navigation_ = new QTreeWidget(this);
    navigation_->setObjectName(QStringLiteral("sheetNavigation"));
    navigation_->setHeaderHidden(true);
    navigation_->setRootIsDecorated(look_ == SheetLook::Tree);
    navigation_->setIconSize(QSize(16, 16));
    navigation_->setFixedWidth(170);
    body->addWidget(navigation_);
    stack_ = new QStackedWidget(this);
    body->addWidget(stack_, 1);
    outer->addLayout(body, 1);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    apply_ = buttons->addButton(QString(), QDialogButtonBox::ApplyRole);
    ok_->setObjectName(QStringLiteral("sheetOk"));
    cancel_->setObjectName(QStringLiteral("sheetCancel"));
    apply_->setObjectName(QStringLiteral("sheetApply"));
    ok_->setDefault(true);
    apply_->setEnabled(false);
    outer->addWidget(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] { Press(SheetButton::Ok); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Press(SheetButton::Cancel); });
    connect(apply_, &QPushButton::clicked, this, [this] { Press(SheetButton::Apply); });
    connect(navigation_, &QTreeWidget::currentItemChanged, this, &CPropertySheet::OnCurrentItemChanged);
    resize(640, 440);
    UpdateUI();
}

int CPropertySheet::AddCategory(const std::string& nameKey, const QIcon& icon, int parentCategory) {
    QTreeWidgetItem* item = nullptr;
    if (parentCategory >= 0 && parentCategory < static_cast<int>(categories_.size()))
        item = new QTreeWidgetItem(categories_[static_cast<std::size_t>(parentCategory)].item);
    else
        item = new QTreeWidgetItem(navigation_);
    item->setText(0, Text(nameKey));
    item->setIcon(0, icon);
    item->setExpanded(true);
    categories_.push_back({nameKey, item});
    return static_cast<int>(categories_.size()) - 1;
}

void CPropertySheet::AddPage(CPropertyPage* page, int category, const QIcon& icon) {
    QTreeWidgetItem* item = nullptr;
    if (category >= 0 && category < static_cast<int>(categories_.size()))
        item = new QTreeWidgetItem(categories_[static_cast<std::size_t>(category)].item);
    else
        item = new QTreeWidgetItem(navigation_);
    item->setText(0, QString::fromStdString(page->GetCaption()));
    item->setIcon(0, icon);
    page->sheet_ = this;
    pages_.push_back(page);
    pageItems_.push_back(item);
    stack_->addWidget(page);
    if (active_ < 0)
        SetActivePage(0);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int CPropertySheet::GetActiveIndex() const {
    return active_;
}

bool CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return false;
    if (index == active_)
        return true;
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return false;
    active_ = index;
    CPropertyPage* page = pages_[static_cast<std::size_t>(index)];
    page->EnsureInitialized();
    stack_->setCurrentWidget(page);
    switching_ = true;
    navigation_->setCurrentItem(pageItems_[static_cast<std::size_t>(index)]);
    switching_ = false;
    page->OnSetActive();
    return true;
}

int CPropertySheet::PageOfItem(const QTreeWidgetItem* item) const {
    const auto found = std::find(pageItems_.begin(), pageItems_.end(), item);
    return found == pageItems_.end() ? -1 : static_cast<int>(found - pageItems_.begin());
}

void CPropertySheet::OnCurrentItemChanged(QTreeWidgetItem* current) {
    if (switching_ || !current)
        return;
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
            if (active_ < 0)
                return;
            switching_ = true;
            navigation_->setCurrentItem(pageItems_[static_cast<std::size_t>(active_)]);
            switching_ = false;
        },
        Qt::QueuedConnection);
}

bool CPropertySheet::ApplyShownPages() {
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return false;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        CPropertyPage* page = pages_[i];
        if (!page->IsInitialized())
            continue;
        if (!page->OnApply()) {
            SetActivePage(static_cast<int>(i));
            return false;
        }
    }
    for (CPropertyPage* page : pages_)
        page->modified_ = false;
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
            return apply_->isEnabled() && ApplyShownPages();
        case SheetButton::Cancel:
            reject();
            return true;
    }
    return false;
}

void CPropertySheet::reject() {
    // Escape and the title bar's close come here too, not only Cancel.
    for (CPropertyPage* page : pages_) {
        if (page->IsInitialized())
            page->OnCancel();
    }
    QDialog::reject();
}

QPushButton* CPropertySheet::GetButton(SheetButton button) const {
    switch (button) {
        case SheetButton::Ok:
            return ok_;
        case SheetButton::Cancel:
            return cancel_;
        case SheetButton::Apply:
            return apply_;
    }
    return nullptr;
}

bool CPropertySheet::IsApplyEnabled() const {
    return apply_->isEnabled();
}

void CPropertySheet::SetNavigationWidth(int widthPx) {
    navigation_->setFixedWidth(widthPx);
}

void CPropertySheet::RefreshApply() {
    apply_->setEnabled(std::any_of(pages_.begin(), pages_.end(),
                                   [](const CPropertyPage* page) { return page->IsModified(); }));
}

void CPropertySheet::UpdateUI() {
    setWindowTitle(Text(captionKey_));
    ok_->setText(Text("vy7_ok"));
    cancel_->setText(Text("ui_sheet_cancel"));
    apply_->setText(Text("ui_sheet_apply"));
    for (const Category& category : categories_)
        category.item->setText(0, Text(category.nameKey));
    for (std::size_t i = 0; i < pages_.size(); ++i)
        pageItems_[i]->setText(0, QString::fromStdString(pages_[i]->GetCaption()));
}

} // namespace QEL::UI
