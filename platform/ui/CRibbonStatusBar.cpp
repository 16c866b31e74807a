#include "platform/ui/CRibbonStatusBar.h"

#include "platform/langpack/CQelLangPack.h"

#include <QLabel>

namespace QEL::UI {

CRibbonStatusBar::CRibbonStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("ribbonStatusBar"));
}

bool CRibbonStatusBar::AddPane(Win32::UINT id, const std::string& text, CaptionKind textKind,
                               StatusPaneKind kind) {
    if (Find(id))
        return false;
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("pane%1").arg(id));
    label->setMinimumWidth(60);
    if (kind == StatusPaneKind::Extended)
        addPermanentWidget(label);
    else
        addWidget(label, 1);
    m_panes.push_back({id, text, textKind, label});
    label->setText(Shown(m_panes.back()));
    return true;
}

bool CRibbonStatusBar::SetPaneText(Win32::UINT id, const std::string& text, CaptionKind textKind) {
    Pane* pane = Find(id);
    if (!pane)
        return false;
    pane->text = text;
    pane->textKind = textKind;
    pane->label->setText(Shown(*pane));
    return true;
}

std::string CRibbonStatusBar::GetPaneText(Win32::UINT id) const {
    for (const Pane& pane : m_panes) {
        if (pane.id == id)
            return pane.label->text().toStdString();
    }
    return {};
}

void CRibbonStatusBar::UpdateUI() {
    for (const Pane& pane : m_panes)
        pane.label->setText(Shown(pane));
}

CRibbonStatusBar::Pane* CRibbonStatusBar::Find(Win32::UINT id) {
    for (Pane& pane : m_panes) {
        if (pane.id == id)
            return &pane;
    }
    return nullptr;
}

QString CRibbonStatusBar::Shown(const Pane& pane) {
    if (pane.text.empty())
        return QString();
    return QString::fromStdString(pane.textKind == CaptionKind::LanguageKey ? LANGPACK::Tr(pane.text)
                                                                            : pane.text);
}

} // namespace QEL::UI
