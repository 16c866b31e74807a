#pragma once
// The ribbon: an application (main) button with a menu, category tabs with
// panels of elements, context categories and a minimise button.
//
// The owner registers command handlers and update handlers by command id
// (or id range). Update handlers run when the GUI is idle (a short timer),
// after every command, and on demand (UpdateCommands); each answers a
// CRibbonCommandState for one id. Categories and panels may be removed and
// rebuilt at any time on the GUI thread. Texts are language keys, re-applied
// by UpdateUI when the language changes.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/ui/CRibbonCategory.h"
#include "platform/ui/platformui_export.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QTabBar;
class QStackedWidget;
class QToolButton;
class QTimer;

namespace QEL::UI {

class PLATFORMUI_EXPORT CRibbonBar : public QWidget, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    using CommandHandler = std::function<void(Win32::UINT id)>;
    using UpdateHandler = std::function<void(CRibbonCommandState& state)>;

    explicit CRibbonBar(QWidget* parent = nullptr);
    ~CRibbonBar() override;

    // The application button: caption key, icon and its menu entries.
    void SetMainButton(const std::string& captionKey, const QIcon& icon = QIcon());
    CRibbonElement* GetMainButton() const { return m_mainButton.get(); }

    // The category's tab goes at `position` (a position past the last tab,
    // or a negative one, puts it last).
    CRibbonCategory* AddCategory(const std::string& nameKey, int tag, int position = -1);
    CRibbonCategory* AddContextCategory(const std::string& nameKey, int tag, const std::string& contextKey,
                                        const QColor& color);
    bool RemoveCategory(int index);
    void RemoveAllCategories();
    int GetCategoryCount() const { return static_cast<int>(m_categories.size()); }
    CRibbonCategory* GetCategory(int index) const;
    CRibbonCategory* FindCategoryByTag(int tag) const;
    int GetCategoryIndex(const CRibbonCategory* category) const;

    bool SetActiveCategory(CRibbonCategory* category);
    CRibbonCategory* GetActiveCategory() const;
    // Shows or hides the tabs of a context group.
    void ShowContextCategories(const std::string& contextKey, bool show);

    // The first element with the id in any category, the main menu included.
    CRibbonElement* FindByID(Win32::UINT id) const;

    // Handlers by id range [first, last]; a later one for the same id wins.
    void OnCommand(Win32::UINT first, Win32::UINT last, CommandHandler handler);
    void OnUpdateCommand(Win32::UINT first, Win32::UINT last, UpdateHandler handler);

    // Runs the command's handler as a click does; false when none handles it.
    bool ExecuteCommand(Win32::UINT id);
    // Runs every update handler for the elements present now.
    void UpdateCommands();
    // Period of the idle refresh; zero stops it.
    void SetIdleUpdatePeriod(std::chrono::milliseconds period);

    void SetMinimized(bool minimized);
    bool IsMinimized() const { return m_minimized; }

    // Lays out again after elements were added or removed.
    void RecalcLayout();

    void UpdateUI() override;

Q_SIGNALS:
    void activeCategoryChanged(int index);

private:
    template <class Handler>
    struct Range {
        Win32::UINT first;
        Win32::UINT last;
        Handler handler;
    };

    CRibbonCategory* InsertCategory(CRibbonCategory* category, int position = -1);
    void UpdateElement(CRibbonElement& element);
    const UpdateHandler* FindUpdate(Win32::UINT id) const;
    void RefreshTabs();

    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QToolButton* m_minimizeButton = nullptr;
    QTimer* m_idleTimer = nullptr;
    QWidget* m_mainHolder = nullptr;
    std::unique_ptr<CRibbonElement> m_mainButton;
    std::vector<CRibbonCategory*> m_categories;
    std::vector<std::string> m_hiddenContexts;
    std::vector<Range<CommandHandler>> m_commands;
    std::vector<Range<UpdateHandler>> m_updates;
    bool m_minimized = false;
    bool m_updating = false;
};

} // namespace QEL::UI
