/*
 * Keeps a list of panes beside the widgets that QStatusBar lays out, so that a pane can be reached
 * by its id. Text panes store their source text and its kind, not just the result; UpdateUI can
 * therefore translate language keys again after a language change. Custom panes store the caller's
 * widget and are merely repainted.
 */
#include "platform/ui/CRibbonStatusBar.h"

#include "platform/langpack/CQelLangPack.h"

#include <QLabel>

namespace QEL::UI {

CRibbonStatusBar::CRibbonStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("ribbonStatusBar"));
}

bool CRibbonStatusBar::AddPane(Win32::UINT id, const std::string& text, CaptionKind textKind,
                               StatusPaneKind kind) {
    // Text and custom panes share one set of ids, so a second pane with a used id is refused and
    // no label is created.
    if (Find(id))
        return false;
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("pane%1").arg(id));
    label->setMinimumWidth(60);
    // Extended panes go to the permanent area at the right, which temporary messages don't cover.
    // Ordinary text panes get stretch 1 and share the free width.
    if (kind == StatusPaneKind::Extended)
        addPermanentWidget(label);
    else
        addWidget(label, 1);
    m_panes.push_back({id, text, textKind, label, nullptr});
    label->setText(Shown(m_panes.back()));
    return true;
}

bool CRibbonStatusBar::SetPaneText(Win32::UINT id, const std::string& text, CaptionKind textKind) {
    Pane* pane = Find(id);
    if (!pane || !pane->label)
        return false;
    pane->text = text;
    pane->textKind = textKind;
    pane->label->setText(Shown(*pane));
    return true;
}

std::string CRibbonStatusBar::GetPaneText(Win32::UINT id) const {
    for (const Pane& pane : m_panes) {
        if (pane.id == id)
            return pane.label ? pane.label->text().toStdString() : std::string();
    }
    return {};
}

bool CRibbonStatusBar::AddCustomPane(Win32::UINT id, QWidget* pane, StatusPaneKind kind) {
    if (!pane || Find(id))
        return false;
    if (pane->objectName().isEmpty())
        pane->setObjectName(QStringLiteral("pane%1").arg(id));
    if (kind == StatusPaneKind::Extended)
        addPermanentWidget(pane);
    else
        addWidget(pane);
    // Exactly one of label and widget is set in an entry; UpdateUI tells the two sorts of pane
    // apart by the null label.
    m_panes.push_back({id, std::string(), CaptionKind::PlainText, nullptr, pane});
    return true;
}

QWidget* CRibbonStatusBar::GetPaneWidget(Win32::UINT id) const {
    for (const Pane& pane : m_panes) {
        if (pane.id == id)
            return pane.widget;
    }
    return nullptr;
}

void CRibbonStatusBar::UpdateUI() {
    for (const Pane& pane : m_panes) {
        if (pane.label)
            pane.label->setText(Shown(pane));
        else
            pane.widget->update();
    }
}

// The pointer leads into m_panes, so adding a pane can invalidate it; use it at once and don't
// keep it.
CRibbonStatusBar::Pane* CRibbonStatusBar::Find(Win32::UINT id) {
    for (Pane& pane : m_panes) {
        if (pane.id == id)
            return &pane;
    }
    return nullptr;
}

QString CRibbonStatusBar::Shown(const Pane& pane) {
    // An empty text is shown as empty without a language lookup.
    if (pane.text.empty())
        return QString();
    return QString::fromStdString(pane.textKind == CaptionKind::LanguageKey ? LANGPACK::Tr(pane.text)
                                                                            : pane.text);
}

} // namespace QEL::UI
