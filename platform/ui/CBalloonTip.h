#pragma once
// Balloon tips: a rounded balloon with an icon and a text in the HTML subset
// of CBalloonHtml, its stem pointing at a screen point.
//
// Two uses: hover help over widgets ("tools", shown while the mouse rests
// on the widget, switched on and off as a whole), and a balloon shown at a
// point on request (error balloons of input checks), which stays until the
// next key or mouse press in the program or Hide().
//
// The balloon window belongs to the owner widget's window and goes with it.

#include "platform/ui/platformui_export.h"

#include <QObject>
#include <QPoint>

#include <map>
#include <string>

class QWidget;

namespace QEL::UI {

class CBalloonWindow;

enum class BalloonIcon { None, Information, Warning, Error };

class PLATFORMUI_EXPORT CBalloonTip : public QObject {
    Q_OBJECT
public:
    explicit CBalloonTip(QWidget* owner, BalloonIcon icon = BalloonIcon::Information);
    ~CBalloonTip() override;

    void SetIcon(BalloonIcon icon) { m_icon = icon; }
    BalloonIcon GetIcon() const { return m_icon; }

    // Hover help over `widget` (replaces a text it had).
    void AddTool(QWidget* widget, const std::string& html);
    void RemoveTool(QWidget* widget);
    void RemoveAllTools();
    int GetToolCount() const { return static_cast<int>(m_tools.size()); }
    // The tool's text; empty when the widget is no tool.
    std::string GetToolText(QWidget* widget) const;
    // While off, hovering shows nothing (the tools stay).
    void SetToolsEnabled(bool enabled);
    bool AreToolsEnabled() const { return m_toolsEnabled; }

    // Shows `html` with the stem at `screenPoint`.
    void ShowAt(const QPoint& screenPoint, const std::string& html);
    void Hide();
    bool IsShown() const;
    const std::string& GetShownText() const { return m_shownText; }
    // The balloon window (null before the first balloon), e.g. for pictures.
    QWidget* GetWindow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchApplication(bool watch);

    QWidget* m_owner;
    BalloonIcon m_icon;
    std::map<QWidget*, std::string> m_tools;
    bool m_toolsEnabled = true;
    CBalloonWindow* m_window = nullptr;
    std::string m_shownText;
    QWidget* m_shownTool = nullptr;
    bool m_watchingApplication = false;
};

} // namespace QEL::UI
