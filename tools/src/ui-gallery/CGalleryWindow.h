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

    QEL::UI::CRibbonBar* ribbon_ = nullptr;
    QEL::UI::CRibbonStatusBar* status_ = nullptr;
    QEL::UI::CPropertyList* properties_ = nullptr;
    QEL::UI::CGrid* grid_ = nullptr;
    QDockWidget* pane_ = nullptr;
    QMdiArea* mdi_ = nullptr;
    bool ticked_ = true;
    bool paneShown_ = true;
    unsigned tool_ = 0;
    int opened_ = 0;
};
