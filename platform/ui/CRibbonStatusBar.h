#pragma once
// The status bar under a ribbon frame: panes found by id, ordinary ones on
// the left and extended ones on the right. A pane is a text (a language key
// or a plain text) or a widget of the caller's that draws itself (a gauge).

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/ui/CRibbonElement.h"
#include "platform/ui/platformui_export.h"

#include <QStatusBar>

#include <string>
#include <vector>

class QLabel;

namespace QEL::UI {

enum class StatusPaneKind { Ordinary, Extended };

class PLATFORMUI_EXPORT CRibbonStatusBar : public QStatusBar, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    explicit CRibbonStatusBar(QWidget* parent = nullptr);

    // A pane whose text is a language key (or a plain text).
    bool AddPane(Win32::UINT id, const std::string& text, CaptionKind textKind, StatusPaneKind kind);
    bool SetPaneText(Win32::UINT id, const std::string& text, CaptionKind textKind = CaptionKind::PlainText);
    std::string GetPaneText(Win32::UINT id) const;
    // A custom-drawn pane; the bar takes the widget over. A language change
    // repaints it (its own UpdateUI re-reads its texts).
    bool AddCustomPane(Win32::UINT id, QWidget* pane, StatusPaneKind kind);
    // The widget of a custom pane; null for a text pane or an unknown id.
    QWidget* GetPaneWidget(Win32::UINT id) const;
    int GetPaneCount() const { return static_cast<int>(m_panes.size()); }

    void UpdateUI() override;

private:
    struct Pane {
        Win32::UINT id;
        std::string text;
        CaptionKind textKind;
        QLabel* label;   // text panes
        QWidget* widget; // custom panes
    };
    Pane* Find(Win32::UINT id);
    static QString Shown(const Pane& pane);

    std::vector<Pane> m_panes;
};

} // namespace QEL::UI
