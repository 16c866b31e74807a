/*
 * Keeps three tab strips around a central widget and rebuilds them from the docks that are hidden.
 * A watched dock reports changes of visibility, title or place, and Refresh then empties the
 * strips and fills them again from m_docks, so no tab is updated singly. The dock pointer travels
 * as the tab's data: a click reads it back and hands it to the owner through showRequested.
 * Showing the pane is left to the owner; the dock's visibility signal then takes the tab away.
 */
#include "analysis/app/CEdgeTabs.h"

#include <QDockWidget>
#include <QGridLayout>
#include <QMainWindow>
#include <QPointer>
#include <QTabBar>

namespace QEL::VY7::Analysis::App {

namespace {

QTabBar* MakeStrip(QTabBar::Shape shape, const QString& name, QWidget* parent) {
    auto* strip = new QTabBar(parent);
    strip->setObjectName(name);
    strip->setShape(shape);
    strip->setDrawBase(false);
    strip->setExpanding(false);
    strip->setUsesScrollButtons(true);
    strip->setFocusPolicy(Qt::NoFocus);
    strip->hide();
    return strip;
}

} // namespace

CEdgeTabs::CEdgeTabs(QMainWindow& window, QWidget* centre, QWidget* parent)
    : QWidget(parent), m_window(window) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_left = MakeStrip(QTabBar::RoundedWest, QStringLiteral("edge-left"), this);
    m_right = MakeStrip(QTabBar::RoundedEast, QStringLiteral("edge-right"), this);
    m_bottom = MakeStrip(QTabBar::RoundedSouth, QStringLiteral("edge-bottom"), this);
    layout->addWidget(m_left, 0, 0, Qt::AlignTop);
    layout->addWidget(centre, 0, 1);
    layout->addWidget(m_right, 0, 2, Qt::AlignTop);
    layout->addWidget(m_bottom, 1, 1, Qt::AlignLeft);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(0, 1);
    for (QTabBar* strip : {m_left, m_right, m_bottom}) {
        // QTabBar reports a click beside the tabs as index -1, which is dropped here.
        connect(strip, &QTabBar::tabBarClicked, this, [this, strip](int index) {
            if (index < 0)
                return;
            auto* dock = qvariant_cast<QDockWidget*>(strip->tabData(index));
            if (dock != nullptr)
                Q_EMIT showRequested(dock);
        });
    }
}

void CEdgeTabs::Watch(QDockWidget* dock) {
    m_docks.push_back(dock);
    const QPointer<QDockWidget> watched(dock);
    connect(dock, &QDockWidget::visibilityChanged, this, [this] { Refresh(); });
    connect(dock, &QDockWidget::windowTitleChanged, this, [this] { Refresh(); });
    connect(dock, &QDockWidget::dockLocationChanged, this, [this] { Refresh(); });
    // By the time destroyed arrives the QDockWidget part is gone, so the pointer is only compared.
    // It must leave m_docks before Refresh, which calls into each dock of the list.
    connect(dock, &QObject::destroyed, this, [this, dock] {
        std::erase(m_docks, dock);
        Refresh();
    });
    Refresh();
}

QTabBar* CEdgeTabs::StripOf(QDockWidget* dock) const {
    // Docks at the top share the bottom strip, as there is none above the view. The right strip
    // takes the rest, a dock without an area included.
    switch (m_window.dockWidgetArea(dock)) {
        case Qt::LeftDockWidgetArea:
            return m_left;
        case Qt::BottomDockWidgetArea:
        case Qt::TopDockWidgetArea:
            return m_bottom;
        default:
            return m_right;
    }
}

QTabBar* CEdgeTabs::Strip(Qt::DockWidgetArea side) const {
    switch (side) {
        case Qt::LeftDockWidgetArea:
            return m_left;
        case Qt::BottomDockWidgetArea:
            return m_bottom;
        default:
            return m_right;
    }
}

std::vector<QDockWidget*> CEdgeTabs::TabbedDocks() const {
    std::vector<QDockWidget*> docks;
    for (const QTabBar* strip : {m_left, m_right, m_bottom})
        for (int i = 0; i < strip->count(); ++i)
            docks.push_back(qvariant_cast<QDockWidget*>(strip->tabData(i)));
    return docks;
}

void CEdgeTabs::Refresh() {
    for (QTabBar* strip : {m_left, m_right, m_bottom}) {
        // Removing and adding tabs moves the current index; the blocker keeps the strip from
        // announcing those steps.
        const QSignalBlocker quiet(strip);
        while (strip->count() > 0)
            strip->removeTab(0);
    }
    // Hidden by the user or at the start, not merely behind a sibling tab.
    for (QDockWidget* dock : m_docks) {
        if (!dock->isHidden())
            continue;
        QTabBar* strip = StripOf(dock);
        const QSignalBlocker quiet(strip);
        const int index = strip->addTab(dock->windowTitle());
        strip->setTabData(index, QVariant::fromValue(dock));
        strip->setTabToolTip(index, dock->windowTitle());
    }
    for (QTabBar* strip : {m_left, m_right, m_bottom})
        strip->setVisible(strip->count() > 0);
}

} // namespace QEL::VY7::Analysis::App
