/*
 * Shows one balloon window, either for the hover text of a widget or at a requested point. Tool
 * widgets carry this object as an event filter, so their tool-tip event reaches eventFilter, which
 * calls ShowAt and then marks the widget as the shown tool. A balloon requested through ShowAt has
 * no shown tool; an application-wide filter closes it at the next key or mouse press. Hide ends
 * both kinds and resets the state they share.
 */
#include "platform/ui/CBalloonTip.h"

#include "platform/ui/internal/CBalloonWindow.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QWidget>

namespace QEL::UI {

CBalloonTip::CBalloonTip(QWidget* owner, BalloonIcon icon) : QObject(owner), m_owner(owner), m_icon(icon) {}

CBalloonTip::~CBalloonTip() {
    WatchApplication(false);
    for (const auto& [widget, text] : m_tools)
        widget->removeEventFilter(this);
    delete m_window;
}

void CBalloonTip::AddTool(QWidget* widget, const std::string& html) {
    if (!widget)
        return;
    // Filter and connection are made once per widget, so a repeated call only replaces the text
    // and RemoveTool has a single pair to undo.
    if (m_tools.find(widget) == m_tools.end()) {
        widget->installEventFilter(this);
        // The dying widget serves only as a map key here; nothing is called on it.
        connect(widget, &QObject::destroyed, this, [this, widget] {
            m_tools.erase(widget);
            if (m_shownTool == widget)
                Hide();
        });
    }
    m_tools[widget] = html;
}

void CBalloonTip::RemoveTool(QWidget* widget) {
    const auto found = m_tools.find(widget);
    if (found == m_tools.end())
        return;
    widget->removeEventFilter(this);
    // Without this, a widget removed and added again would carry two cleanup handlers.
    disconnect(widget, &QObject::destroyed, this, nullptr);
    m_tools.erase(found);
    if (m_shownTool == widget)
        Hide();
}

void CBalloonTip::RemoveAllTools() {
    // RemoveTool erases the entry, so each pass takes the new first one instead of advancing an
    // iterator that is no longer valid.
    while (!m_tools.empty())
        RemoveTool(m_tools.begin()->first);
}

std::string CBalloonTip::GetToolText(QWidget* widget) const {
    const auto found = m_tools.find(widget);
    return found == m_tools.end() ? std::string() : found->second;
}

void CBalloonTip::SetToolsEnabled(bool enabled) {
    m_toolsEnabled = enabled;
    // A balloon requested through ShowAt has no shown tool and therefore stays open.
    if (!enabled && m_shownTool)
        Hide();
}

void CBalloonTip::ShowAt(const QPoint& screenPoint, const std::string& html) {
    if (!m_window)
        m_window = new CBalloonWindow(m_owner ? m_owner->window() : nullptr);
    m_window->Open(html, m_icon, screenPoint);
    m_window->show();
    m_shownText = html;
    // Set up as a requested balloon; the hover path changes this and the watching after ShowAt
    // returns.
    m_shownTool = nullptr;
    WatchApplication(true);
}

void CBalloonTip::Hide() {
    WatchApplication(false);
    if (m_window)
        m_window->hide();
    m_shownText.clear();
    m_shownTool = nullptr;
}

bool CBalloonTip::IsShown() const {
    return m_window && m_window->isVisible();
}

QWidget* CBalloonTip::GetWindow() const {
    return m_window;
}

void CBalloonTip::WatchApplication(bool watch) {
    if (watch == m_watchingApplication || !qApp)
        return;
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    m_watchingApplication = watch;
}

bool CBalloonTip::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto tool = widget ? m_tools.find(widget) : m_tools.end();
    if (tool != m_tools.end()) {
        if (type == QEvent::ToolTip) {
            if (m_toolsEnabled && !tool->second.empty()) {
                const std::string text = tool->second; // ShowAt may run a nested event
                ShowAt(static_cast<QHelpEvent*>(event)->globalPos(), text);
                WatchApplication(false); // a tool's balloon goes when the mouse leaves
                m_shownTool = widget;
            }
            // Consumed even while the tools are off or the text is empty, so nothing else appears
            // in the balloon's place.
            return true; // no second, plain tool tip
        }
        if ((type == QEvent::Leave || type == QEvent::MouseButtonPress || type == QEvent::Hide) &&
            m_shownTool == widget)
            Hide();
    }
    // The press only closes the balloon; it is not swallowed and still reaches its target.
    if (m_watchingApplication && (type == QEvent::KeyPress || type == QEvent::MouseButtonPress ||
                                  type == QEvent::NonClientAreaMouseButtonPress))
        Hide();
    return QObject::eventFilter(watched, event);
}

} // namespace QEL::UI
