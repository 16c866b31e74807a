#pragma once
// The gallery's main window: a ribbon of two categories, a docked pane with
// a property list, an MDI area in tab mode with two children, a status bar
// and a button that opens a property sheet with a page tree.

#include "foundation/uitoolkit/CIUpdateUI.h"

#include <QMainWindow>

namespace QEL::UI {
class CRibbonBar;
class CRibbonStatusBar;
class CPropertyList;
class CGrid;
} // namespace QEL::UI
class QDockWidget;
class QMdiArea;

class CGalleryWindow : public QMainWindow, public QEL::Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    explicit CGalleryWindow(QWidget* parent = nullptr);

    void UpdateUI() override;

private:
    void BuildRibbon();
    void BuildPane();
    void BuildDocuments();
    void OpenSheet();

    QEL::UI::CRibbonBar* m_ribbon = nullptr;
    QEL::UI::CRibbonStatusBar* m_status = nullptr;
    QEL::UI::CPropertyList* m_properties = nullptr;
    QEL::UI::CGrid* m_grid = nullptr;
    QDockWidget* m_pane = nullptr;
    QMdiArea* m_mdi = nullptr;
    bool m_ticked = true;
    bool m_paneShown = true;
    unsigned m_tool = 0;
    int m_opened = 0;
};
