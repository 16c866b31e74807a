#pragma once
// A property sheet: pages chosen from a list or from a tree of categories
// with icons, and OK / Cancel / Apply.
//
// Pages are built on first show. OK and Apply call OnApply on every page
// that was shown (OK closes the sheet when all agree); Apply is enabled
// while a page is marked modified. A page may refuse to be left. The sheet
// does not own the pages' logic, only their widgets (it takes them as
// children).

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/ui/CPropertyPage.h"
#include "platform/ui/platformui_export.h"

#include <QDialog>
#include <QIcon>

#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QStackedWidget;
class QPushButton;

namespace QEL::UI {

enum class SheetLook { List, Tree };
enum class SheetButton { Ok, Cancel, Apply };

class PLATFORMUI_EXPORT CPropertySheet : public QDialog, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    CPropertySheet(const std::string& captionKey, SheetLook look, QWidget* parent = nullptr);

    // A category of the tree (tree look); `parentCategory` -1 for the top.
    // Returns the category's number.
    int AddCategory(const std::string& nameKey, const QIcon& icon = QIcon(), int parentCategory = -1);
    // Adds a page under a category (-1: top level); the sheet takes the widget.
    void AddPage(CPropertyPage* page, int category = -1, const QIcon& icon = QIcon());

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
    // Shows a page as a click in the list does; false when the current page
    // refuses to be left or the index is out of range.
    bool SetActivePage(int index);

    // Presses a button as the user does; for OK and Apply, false when a page
    // refused.
    bool Press(SheetButton button);
    QPushButton* GetButton(SheetButton button) const;
    bool IsApplyEnabled() const;

    // Width of the list or tree.
    void SetNavigationWidth(int widthPx);

    void UpdateUI() override;

public Q_SLOTS:
    void reject() override;

private:
    friend class CPropertyPage;
    struct Category {
        std::string nameKey;
        QTreeWidgetItem* item;
    };

    void RefreshApply();
    bool ApplyShownPages();
    void OnCurrentItemChanged(QTreeWidgetItem* current);
    int PageOfItem(const QTreeWidgetItem* item) const;

    std::string m_captionKey;
    SheetLook m_look;
    QTreeWidget* m_navigation = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
    std::vector<CPropertyPage*> m_pages;
    std::vector<QTreeWidgetItem*> m_pageItems;
    std::vector<Category> m_categories;
    int m_active = -1;
    bool m_switching = false;
};

} // namespace QEL::UI
