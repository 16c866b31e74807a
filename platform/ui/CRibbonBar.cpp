/*
 * Shows categories as tabs over a stack of pages and routes clicks and state queries by command
 * id. A click reaches ExecuteCommand through the sink handed to each element or category, which
 * runs the newest matching handler and then UpdateCommands; the idle timer calls UpdateCommands
 * too. That pass asks the update handlers about elements and their sub-items and applies the
 * answers. m_categories, the tab bar and the stack share one index, so an insertion or removal has
 * to touch all three. Hiding a context hides only its tabs, so indexes do not shift.
 */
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

    m_mainHolder = new QWidget(this);
    auto* top = new QHBoxLayout(m_mainHolder);
    top->setContentsMargins(2, 2, 2, 0);
    top->setSpacing(4);
    m_tabs = new QTabBar(m_mainHolder);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    // Every tab stays in sight, context tabs included: no scroll arrows.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    top->addWidget(m_tabs, 1, Qt::AlignBottom);
    m_minimizeButton = new QToolButton(m_mainHolder);
    m_minimizeButton->setObjectName(QStringLiteral("ribbonMinimize"));
    m_minimizeButton->setAutoRaise(true);
    m_minimizeButton->setArrowType(Qt::UpArrow);
    top->addWidget(m_minimizeButton, 0, Qt::AlignBottom);
    outer->addWidget(m_mainHolder);

    m_stack = new QStackedWidget(this);
    m_stack->setFrameShape(QFrame::StyledPanel);
    // With a fixed vertical policy the ribbon takes the height its pages ask for and leaves the
    // rest to the window.
    m_stack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(m_stack);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Runs for clicks and for changes made by code alike. The index is -1 once the last tab has
    // gone: the stack is then left alone, but the signal still goes out.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < GetCategoryCount())
            m_stack->setCurrentIndex(index);
        // A click on a tab of a minimised ribbon shows the panels again.
        if (m_minimized && index >= 0)
            SetMinimized(false);
        Q_EMIT activeCategoryChanged(index);
    });
    connect(m_minimizeButton, &QToolButton::clicked, this, [this] { SetMinimized(!m_minimized); });

    m_idleTimer = new QTimer(this);
    connect(m_idleTimer, &QTimer::timeout, this, &CRibbonBar::UpdateCommands);
    SetIdleUpdatePeriod(kDefaultIdlePeriod);
    UpdateUI();
}

CRibbonBar::~CRibbonBar() {
    // Elements call back into the bar; drop them while it is still whole.
    m_mainButton.reset();
}

void CRibbonBar::SetMainButton(const std::string& captionKey, const QIcon& icon) {
    // The sink captures this, so the element must not outlive the bar.
    auto sink = [this](Win32::UINT id) { ExecuteCommand(id); };
    m_mainButton = std::make_unique<CRibbonElement>(RibbonElementKind::Menu, 0, captionKey,
                                                    RibbonElementSize::Small, m_mainHolder, sink);
    m_mainButton->GetWidget()->setObjectName(QStringLiteral("ribbonMainButton"));
    m_mainButton->SetIcon(icon);
    static_cast<QHBoxLayout*>(m_mainHolder->layout())
        ->insertWidget(0, m_mainButton->GetWidget(), 0, Qt::AlignBottom);
}

// The category is a child of m_stack; the returned pointer is good until RemoveCategory deletes
// it.
CRibbonCategory* CRibbonBar::AddCategory(const std::string& nameKey, int tag, int position) {
    auto sink = [this](Win32::UINT id) { ExecuteCommand(id); };
    return InsertCategory(new CRibbonCategory(nameKey, tag, sink, m_stack), position);
}

CRibbonCategory* CRibbonBar::AddContextCategory(const std::string& nameKey, int tag,
                                                const std::string& contextKey, const QColor& color) {
    auto sink = [this](Win32::UINT id) { ExecuteCommand(id); };
    auto* category = new CRibbonCategory(nameKey, tag, sink, m_stack);
    // Set before insertion, because InsertCategory reads the context for the tab's colour and
    // RefreshTabs reads it for the text and visibility.
    category->SetContext(contextKey, color);
    return InsertCategory(category);
}

CRibbonCategory* CRibbonBar::InsertCategory(CRibbonCategory* category, int position) {
    // With three categories, position 1 goes between the first and second, while -1 and 7 both
    // become 3, the end.
    if (position < 0 || position > GetCategoryCount())
        position = GetCategoryCount();
    // The list grows first: inserting the very first tab emits currentChanged(0), and the handler
    // checks that index against GetCategoryCount.
    m_categories.insert(m_categories.begin() + position, category);
    // Page and tab keep one index: the page first, so a first tab finds its page.
    m_stack->insertWidget(position, category);
    const int index = m_tabs->insertTab(position, QString());
    if (category->IsContext())
        m_tabs->setTabTextColor(index, category->GetContextColor());
    RefreshTabs();
    return category;
}

bool CRibbonBar::RemoveCategory(int index) {
    if (index < 0 || index >= GetCategoryCount())
        return false;
    CRibbonCategory* category = m_categories[static_cast<std::size_t>(index)];
    // Taken off the list first, so a currentChanged sent by removeTab is checked against the new
    // count.
    m_categories.erase(m_categories.begin() + index);
    m_tabs->removeTab(index);
    m_stack->removeWidget(category);
    // removeWidget only takes the page out of the stack without deleting it, so the category is
    // deleted here and pointers to it end with it.
    delete category;
    RefreshTabs();
    return true;
}

void CRibbonBar::RemoveAllCategories() {
    // Goes from the end, so the categories still waiting keep their indexes.
    while (GetCategoryCount() > 0)
        RemoveCategory(GetCategoryCount() - 1);
}

CRibbonCategory* CRibbonBar::GetCategory(int index) const {
    return index >= 0 && index < GetCategoryCount() ? m_categories[static_cast<std::size_t>(index)] : nullptr;
}

CRibbonCategory* CRibbonBar::FindCategoryByTag(int tag) const {
    for (CRibbonCategory* category : m_categories) {
        if (category->GetTag() == tag)
            return category;
    }
    return nullptr;
}

int CRibbonBar::GetCategoryIndex(const CRibbonCategory* category) const {
    const auto found = std::find(m_categories.begin(), m_categories.end(), category);
    return found == m_categories.end() ? -1 : static_cast<int>(found - m_categories.begin());
}

bool CRibbonBar::SetActiveCategory(CRibbonCategory* category) {
    const int index = GetCategoryIndex(category);
    // A category whose context is hidden cannot be made active, nor can one that is not in this
    // bar.
    if (index < 0 || !m_tabs->isTabVisible(index))
        return false;
    m_tabs->setCurrentIndex(index);
    // When the tab is already current no signal comes, so the page is set here as well.
    m_stack->setCurrentIndex(index);
    return true;
}

CRibbonCategory* CRibbonBar::GetActiveCategory() const {
    // Without tabs currentIndex is -1 and the result is null.
    return GetCategory(m_tabs->currentIndex());
}

// Contexts are visible unless their key is in m_hiddenContexts, which holds each key at most once.
// The key stays there when categories are removed, so a category added later under a hidden
// context starts out hidden.
void CRibbonBar::ShowContextCategories(const std::string& contextKey, bool show) {
    auto found = std::find(m_hiddenContexts.begin(), m_hiddenContexts.end(), contextKey);
    if (show && found != m_hiddenContexts.end())
        m_hiddenContexts.erase(found);
    else if (!show && found == m_hiddenContexts.end())
        m_hiddenContexts.push_back(contextKey);
    RefreshTabs();
}

CRibbonElement* CRibbonBar::FindByID(Win32::UINT id) const {
    for (CRibbonCategory* category : m_categories) {
        if (CRibbonElement* element = category->FindByID(id))
            return element;
    }
    return nullptr;
}

void CRibbonBar::OnCommand(Win32::UINT first, Win32::UINT last, CommandHandler handler) {
    m_commands.push_back({first, last, std::move(handler)});
}

void CRibbonBar::OnUpdateCommand(Win32::UINT first, Win32::UINT last, UpdateHandler handler) {
    m_updates.push_back({first, last, std::move(handler)});
}

bool CRibbonBar::ExecuteCommand(Win32::UINT id) {
    // Searched from the newest entry back, both range ends included. With 100 to 199 registered
    // first and 150 to 150 later, id 150 runs the later handler and 151 the earlier one. An empty
    // handler is passed over and does not mask older ones.
    for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it) {
        if (id >= it->first && id <= it->last && it->handler) {
            // The handler may rebuild the ribbon: keep a copy of it alive.
            CommandHandler handler = it->handler;
            handler(id);
            // The command may have changed what is enabled or checked, so the elements are
            // refreshed now and not at the next idle tick.
            UpdateCommands();
            return true;
        }
    }
    return false;
}

// The result points into m_updates, so it holds only until the next OnUpdateCommand.
const CRibbonBar::UpdateHandler* CRibbonBar::FindUpdate(Win32::UINT id) const {
    for (auto it = m_updates.rbegin(); it != m_updates.rend(); ++it) {
        if (id >= it->first && id <= it->last && it->handler)
            return &it->handler;
    }
    return nullptr;
}

// Each id gets a fresh state object, and menu entries are asked about separately from the element
// that holds them. An id without a handler keeps the state it has.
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
    if (m_updating)
        return;
    // While this is set, a nested call, such as the one ending ExecuteCommand, returns without
    // refreshing anything.
    m_updating = true;
    if (m_mainButton)
        UpdateElement(*m_mainButton);
    const std::vector<CRibbonCategory*> categories = m_categories;
    for (CRibbonCategory* category : categories) {
        for (CRibbonElement* element : category->GetElements())
            UpdateElement(*element);
    }
    m_updating = false;
}

// Starting a running timer restarts it with the new period. Update handlers run on every tick,
// about ten times a second at the default 100 ms, so they should be quick.
void CRibbonBar::SetIdleUpdatePeriod(std::chrono::milliseconds period) {
    if (period.count() <= 0)
        m_idleTimer->stop();
    else
        m_idleTimer->start(static_cast<int>(period.count()));
}

void CRibbonBar::SetMinimized(bool minimized) {
    if (m_minimized == minimized)
        return;
    // Changed before UpdateUI runs, which picks the button's tooltip from it.
    m_minimized = minimized;
    m_stack->setVisible(!minimized);
    m_minimizeButton->setArrowType(minimized ? Qt::DownArrow : Qt::UpArrow);
    UpdateUI();
    updateGeometry();
}

void CRibbonBar::RecalcLayout() {
    m_stack->updateGeometry();
    updateGeometry();
    // updateGeometry only marks the layout as outdated; activate redoes it now instead of at a
    // later event.
    if (layout())
        layout()->activate();
}

void CRibbonBar::RefreshTabs() {
    for (int i = 0; i < GetCategoryCount(); ++i) {
        const CRibbonCategory* category = m_categories[static_cast<std::size_t>(i)];
        QString text = QString::fromStdString(category->GetName());
        bool visible = true;
        if (category->IsContext()) {
            // A context named Image with a category named Crop reads "Image: Crop".
            text =
                QString::fromStdString(LANGPACK::Tr(category->GetContextKey())) + QStringLiteral(": ") + text;
            visible = std::find(m_hiddenContexts.begin(), m_hiddenContexts.end(),
                                category->GetContextKey()) == m_hiddenContexts.end();
        }
        m_tabs->setTabText(i, text);
        m_tabs->setTabVisible(i, visible);
    }
}

// Names are looked up again from their keys, so the tabs, panels and tooltip follow a language
// change.
void CRibbonBar::UpdateUI() {
    if (m_mainButton)
        m_mainButton->UpdateUI();
    RefreshTabs();
    for (CRibbonCategory* category : m_categories)
        category->UpdateUI();
    m_minimizeButton->setToolTip(
        QString::fromStdString(LANGPACK::Tr(m_minimized ? "ui_ribbon_expand" : "ui_ribbon_minimize")));
}

} // namespace QEL::UI
