#include "platform/ui/CRibbonBar.h"

#include "platform/langpack/CQelLangPack.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace QEL::UI {

namespace {
constexpr std::chrono::milliseconds kDefaultIdlePeriod{100};
}

CRibbonBar::CRibbonBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ribbonBar"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    mainHolder_ = new QWidget(this);
    auto* top = new QHBoxLayout(mainHolder_);
    top->setContentsMargins(2, 2, 2, 0);
    top->setSpacing(4);
    tabs_ = new QTabBar(mainHolder_);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    // Every tab stays in sight, context tabs included: no scroll arrows.
    tabs_->setUsesScrollButtons(false);
    tabs_->setElideMode(Qt::ElideNone);
    top->addWidget(tabs_, 1, Qt::AlignBottom);
    minimizeButton_ = new QToolButton(mainHolder_);
    minimizeButton_->setObjectName(QStringLiteral("ribbonMinimize"));
    minimizeButton_->setAutoRaise(true);
    minimizeButton_->setArrowType(Qt::UpArrow);
    top->addWidget(minimizeButton_, 0, Qt::AlignBottom);
    outer->addWidget(mainHolder_);

    stack_ = new QStackedWidget(this);
    stack_->setFrameShape(QFrame::StyledPanel);
    stack_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(stack_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < GetCategoryCount())
            stack_->setCurrentIndex(index);
        // A click on a tab of a minimised ribbon shows the panels again.
        if (minimized_ && index >= 0)
            SetMinimized(false);
        Q_EMIT activeCategoryChanged(index);
    });
    connect(minimizeButton_, &QToolButton::clicked, this, [this] { SetMinimized(!minimized_); });

    idleTimer_ = new QTimer(this);
    connect(idleTimer_, &QTimer::timeout, this, &CRibbonBar::UpdateCommands);
    SetIdleUpdatePeriod(kDefaultIdlePeriod);
    UpdateUI();
}

CRibbonBar::~CRibbonBar() {
    // Elements call back into the bar; drop them while it is still whole.
    mainButton_.reset();
}

void CRibbonBar::SetMainButton(const std::string& captionKey, const QIcon& icon) {
    auto sink = [this](Win32::UINT id) { ExecuteCommand(id); };
    mainButton_ = std::make_unique<CRibbonElement>(RibbonElementKind::Menu, 0, captionKey,
                                                   RibbonElementSize::Small, mainHolder_, sink);
    mainButton_->GetWidget()->setObjectName(QStringLiteral("ribbonMainButton"));
    mainButton_->SetIcon(icon);
    static_cast<QHBoxLayout*>(mainHolder_->layout())
        ->insertWidget(0, mainButton_->GetWidget(), 0, Qt::AlignBottom);
}

CRibbonCategory* CRibbonBar::AddCategory(const std::string& nameKey, int tag) {
    auto sink = [this](Win32::UINT id) { ExecuteCommand(id); };
    return InsertCategory(new CRibbonCategory(nameKey, tag, sink, stack_));
}

CRibbonCategory* CRibbonBar::AddContextCategory(const std::string& nameKey, int tag,
                                                const std::string& contextKey, const QColor& color) {
    auto sink = [this](Win32::UINT id) { ExecuteCommand(id); };
    auto* category = new CRibbonCategory(nameKey, tag, sink, stack_);
    category->SetContext(contextKey, color);
    return InsertCategory(category);
}

CRibbonCategory* CRibbonBar::InsertCategory(CRibbonCategory* category) {
    categories_.push_back(category);
    stack_->addWidget(category);
    const int index = tabs_->addTab(QString());
    if (category->IsContext())
        tabs_->setTabTextColor(index, category->GetContextColor());
    RefreshTabs();
    return category;
}

bool CRibbonBar::RemoveCategory(int index) {
    if (index < 0 || index >= GetCategoryCount())
        return false;
    CRibbonCategory* category = categories_[static_cast<std::size_t>(index)];
    categories_.erase(categories_.begin() + index);
    tabs_->removeTab(index);
    stack_->removeWidget(category);
    delete category;
    RefreshTabs();
    return true;
}

void CRibbonBar::RemoveAllCategories() {
    while (GetCategoryCount() > 0)
        RemoveCategory(GetCategoryCount() - 1);
}

CRibbonCategory* CRibbonBar::GetCategory(int index) const {
    return index >= 0 && index < GetCategoryCount() ? categories_[static_cast<std::size_t>(index)] : nullptr;
}

CRibbonCategory* CRibbonBar::FindCategoryByTag(int tag) const {
    for (CRibbonCategory* category : categories_) {
        if (category->GetTag() == tag)
            return category;
    }
    return nullptr;
}

int CRibbonBar::GetCategoryIndex(const CRibbonCategory* category) const {
    const auto found = std::find(categories_.begin(), categories_.end(), category);
    return found == categories_.end() ? -1 : static_cast<int>(found - categories_.begin());
}

bool CRibbonBar::SetActiveCategory(CRibbonCategory* category) {
    const int index = GetCategoryIndex(category);
    if (index < 0 || !tabs_->isTabVisible(index))
        return false;
    tabs_->setCurrentIndex(index);
    stack_->setCurrentIndex(index);
    return true;
}

CRibbonCategory* CRibbonBar::GetActiveCategory() const {
    return GetCategory(tabs_->currentIndex());
}

void CRibbonBar::ShowContextCategories(const std::string& contextKey, bool show) {
    auto found = std::find(hiddenContexts_.begin(), hiddenContexts_.end(), contextKey);
    if (show && found != hiddenContexts_.end())
        hiddenContexts_.erase(found);
    else if (!show && found == hiddenContexts_.end())
        hiddenContexts_.push_back(contextKey);
    RefreshTabs();
}

CRibbonElement* CRibbonBar::FindByID(Win32::UINT id) const {
    for (CRibbonCategory* category : categories_) {
        if (CRibbonElement* element = category->FindByID(id))
            return element;
    }
    return nullptr;
}

void CRibbonBar::OnCommand(Win32::UINT first, Win32::UINT last, CommandHandler handler) {
    commands_.push_back({first, last, std::move(handler)});
}

void CRibbonBar::OnUpdateCommand(Win32::UINT first, Win32::UINT last, UpdateHandler handler) {
    updates_.push_back({first, last, std::move(handler)});
}

bool CRibbonBar::ExecuteCommand(Win32::UINT id) {
    for (auto it = commands_.rbegin(); it != commands_.rend(); ++it) {
        if (id >= it->first && id <= it->last && it->handler) {
            // The handler may rebuild the ribbon: keep a copy of it alive.
            CommandHandler handler = it->handler;
            handler(id);
            UpdateCommands();
            return true;
        }
    }
    return false;
}

const CRibbonBar::UpdateHandler* CRibbonBar::FindUpdate(Win32::UINT id) const {
    for (auto it = updates_.rbegin(); it != updates_.rend(); ++it) {
        if (id >= it->first && id <= it->last && it->handler)
            return &it->handler;
    }
    return nullptr;
}

void CRibbonBar::UpdateElement(CRibbonElement& element) {
    if (element.GetKind() == RibbonElementKind::Separator)
        return;
    if (const UpdateHandler* handler = FindUpdate(element.GetID())) {
        CRibbonCommandState state(element.GetID());
        (*handler)(state);
        element.ApplyState(state);
    }
    for (Win32::UINT subId : element.GetSubItemIDs()) {
        if (const UpdateHandler* handler = FindUpdate(subId)) {
            CRibbonCommandState state(subId);
            (*handler)(state);
            element.ApplySubItemState(state);
        }
    }
}

void CRibbonBar::UpdateCommands() {
    // An update handler that rebuilds the ribbon must not re-enter here.
    if (updating_)
        return;
    updating_ = true;
    if (mainButton_)
        UpdateElement(*mainButton_);
    const std::vector<CRibbonCategory*> categories = categories_;
    for (CRibbonCategory* category : categories) {
        for (CRibbonElement* element : category->GetElements())
            UpdateElement(*element);
    }
    updating_ = false;
}

void CRibbonBar::SetIdleUpdatePeriod(std::chrono::milliseconds period) {
    if (period.count() <= 0)
        idleTimer_->stop();
    else
        idleTimer_->start(static_cast<int>(period.count()));
}

void CRibbonBar::SetMinimized(bool minimized) {
    if (minimized_ == minimized)
        return;
    minimized_ = minimized;
    stack_->setVisible(!minimized);
    minimizeButton_->setArrowType(minimized ? Qt::DownArrow : Qt::UpArrow);
    UpdateUI();
    updateGeometry();
}

void CRibbonBar::RecalcLayout() {
    stack_->updateGeometry();
    updateGeometry();
    if (layout())
        layout()->activate();
}

void CRibbonBar::RefreshTabs() {
    for (int i = 0; i < GetCategoryCount(); ++i) {
        const CRibbonCategory* category = categories_[static_cast<std::size_t>(i)];
        QString text = QString::fromStdString(category->GetName());
        bool visible = true;
        if (category->IsContext()) {
            text =
                QString::fromStdString(LANGPACK::Tr(category->GetContextKey())) + QStringLiteral(": ") + text;
            visible = std::find(hiddenContexts_.begin(), hiddenContexts_.end(), category->GetContextKey()) ==
                      hiddenContexts_.end();
        }
        tabs_->setTabText(i, text);
        tabs_->setTabVisible(i, visible);
    }
}

void CRibbonBar::UpdateUI() {
    if (mainButton_)
        mainButton_->UpdateUI();
    RefreshTabs();
    for (CRibbonCategory* category : categories_)
        category->UpdateUI();
    minimizeButton_->setToolTip(
        QString::fromStdString(LANGPACK::Tr(minimized_ ? "ui_ribbon_expand" : "ui_ribbon_minimize")));
}

} // namespace QEL::UI
