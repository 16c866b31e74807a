/*
 * Keeps the panels of one tab in m_panels and shows them in one horizontal row. m_panels decides
 * the order, so the methods that add or remove panels end in Relayout, which empties the row and
 * fills it again from the vector. Searches walk the panels in that same order and the first match
 * wins. The sink given at construction is handed on to each new panel, which passes it to its
 * elements.
 */
#include "platform/ui/CRibbonCategory.h"

#include "platform/langpack/CQelLangPack.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLayoutItem>

namespace QEL::UI {

CRibbonCategory::CRibbonCategory(const std::string& nameKey, int tag, CRibbonElement::CommandSink sink,
                                 QWidget* parent)
    : QWidget(parent), m_nameKey(nameKey), m_tag(tag), m_sink(std::move(sink)) {
    setObjectName(QStringLiteral("category%1").arg(tag));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(2, 2, 2, 2);
    m_row->setSpacing(2);
    m_row->addStretch(1);
}

std::string CRibbonCategory::GetName() const {
    return LANGPACK::Tr(m_nameKey);
}

void CRibbonCategory::SetContext(const std::string& contextKey, const QColor& color) {
    m_contextKey = contextKey;
    m_contextColor = color;
}

CRibbonPanel* CRibbonCategory::AddPanel(const std::string& nameKey, int tag) {
    auto* panel = new CRibbonPanel(nameKey, tag, m_sink, this);
    m_panels.push_back(panel);
    Relayout();
    return panel;
}

bool CRibbonCategory::RemovePanel(int index) {
    if (index < 0 || index >= GetPanelCount())
        return false;
    // The slot dangles between this delete and the erase, so nothing may walk m_panels in between;
    // Relayout has to come after both.
    delete m_panels[static_cast<std::size_t>(index)];
    m_panels.erase(m_panels.begin() + index);
    Relayout();
    return true;
}

void CRibbonCategory::RemoveAllPanels() {
    for (CRibbonPanel* panel : m_panels)
        delete panel;
    m_panels.clear();
    Relayout();
}

CRibbonPanel* CRibbonCategory::GetPanel(int index) const {
    return index >= 0 && index < GetPanelCount() ? m_panels[static_cast<std::size_t>(index)] : nullptr;
}

CRibbonPanel* CRibbonCategory::FindPanelByTag(int tag) const {
    for (CRibbonPanel* panel : m_panels) {
        if (panel->GetTag() == tag)
            return panel;
    }
    return nullptr;
}

CRibbonElement* CRibbonCategory::FindByID(Win32::UINT id) const {
    for (CRibbonPanel* panel : m_panels) {
        if (CRibbonElement* element = panel->FindByID(id))
            return element;
    }
    return nullptr;
}

std::vector<CRibbonElement*> CRibbonCategory::GetElements() const {
    std::vector<CRibbonElement*> elements;
    for (CRibbonPanel* panel : m_panels) {
        for (int i = 0; i < panel->GetCount(); ++i)
            elements.push_back(panel->GetElement(i));
    }
    return elements;
}

void CRibbonCategory::UpdateUI() {
    for (CRibbonPanel* panel : m_panels)
        panel->UpdateUI();
}

void CRibbonCategory::Relayout() {
    // Panels with a line between each two, then the stretch; the lines are
    // rebuilt because panels come and go.
    while (QLayoutItem* item = m_row->takeAt(0)) {
        // Panels are plain QWidgets and the stretch has no widget, so only separator lines match.
        // Deleting a layout item leaves its widget alive, which is how the panels survive the
        // rebuild.
        if (auto* line = qobject_cast<QFrame*>(item->widget()); line && line->frameShape() == QFrame::VLine)
            delete line;
        delete item;
    }
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        // Three panels give panel, line, panel, line, panel, stretch.
        if (i > 0) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            m_row->addWidget(line);
        }
        m_row->addWidget(m_panels[i]);
    }
    m_row->addStretch(1);
}

} // namespace QEL::UI
