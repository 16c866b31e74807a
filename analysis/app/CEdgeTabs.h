#pragma once
// The tabs along the edges of a review window: one tab for each pane that is
// hidden, on the side where the pane docks, so a folded-away pane stays one
// click from coming back (the ribbon's toggles do the same). A tab goes when
// its pane shows; a side without hidden panes shows no strip.

#include "analysis/app/analysisapp_export.h"

#include <QWidget>

#include <vector>

class QDockWidget;
class QMainWindow;
class QTabBar;

namespace QEL::VY7::Analysis::App {

class ANALYSISAPP_EXPORT CEdgeTabs : public QWidget {
    Q_OBJECT
public:
    // Holds `centre` (the review window's view) with the strips around it;
    // watches the docks of `window` added with Watch.
    CEdgeTabs(QMainWindow& window, QWidget* centre, QWidget* parent = nullptr);

    void Watch(QDockWidget* dock);
    // The hidden panes' docks, side by side: left, right, bottom.
    std::vector<QDockWidget*> TabbedDocks() const;
    QTabBar* Strip(Qt::DockWidgetArea side) const;

Q_SIGNALS:
    // A tab was clicked: the owner shows the pane (with its starting size).
    void showRequested(QDockWidget* dock);

private:
    void Refresh();
    QTabBar* StripOf(QDockWidget* dock) const;

    QMainWindow& m_window;
    QTabBar* m_left = nullptr;
    QTabBar* m_right = nullptr;
    QTabBar* m_bottom = nullptr;
    std::vector<QDockWidget*> m_docks;
};

} // namespace QEL::VY7::Analysis::App
