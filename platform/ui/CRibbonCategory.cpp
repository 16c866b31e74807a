#include "platform/ui/CRibbonCategory.h"

#include "platform/langpack/CQelLangPack.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLayoutItem>

namespace QEL::UI {

CRibbonCategory::CRibbonCategory(const std::string& nameKey, int tag, CRibbonElement::CommandSink sink,
                                 QWidget* parent)
    : QWidget(parent), nameKey_(nameKey), tag_(tag), sink_(std::move(sink)) {
    setObjectName(QStringLiteral("category%1").arg(tag));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(2, 2, 2, 2);
    row_->setSpacing(2);
    row_->addStretch(1);
}

std::string CRibbonCategory::GetName() const {
    return LANGPACK::Tr(nameKey_);
}

void CRibbonCategory::SetContext(const std::string& contextKey, const QColor& color) {
    contextKey_ = contextKey;
    contextColor_ = color;
}

CRibbonPanel* CRibbonCategory::AddPanel(const std::string& nameKey, int tag) {
    auto* panel = new CRibbonPanel(nameKey, tag, sink_, this);
    panels_.push_back(panel);
    Relayout();
    return panel;
}

bool CRibbonCategory::RemovePanel(int index) {
    if (index < 0 || index >= GetPanelCount())
        return false;
    delete panels_[static_cast<std::size_t>(index)];
    panels_.erase(panels_.begin() + index);
    Relayout();
    return true;
}

void CRibbonCategory::RemoveAllPanels() {
    for (CRibbonPanel* panel : panels_)
        delete panel;
    panels_.clear();
    Relayout();
}

CRibbonPanel* CRibbonCategory::GetPanel(int index) const {
    return index >= 0 && index < GetPanelCount() ? panels_[static_cast<std::size_t>(index)] : nullptr;
}

CRibbonPanel* CRibbonCategory::FindPanelByTag(int tag) const {
    for (CRibbonPanel* panel : panels_) {
        if (panel->GetTag() == tag)
            return panel;
    }
    return nullptr;
}

CRibbonElement* CRibbonCategory::FindByID(Win32::UINT id) const {
    for (CRibbonPanel* panel : panels_) {
        if (CRibbonElement* element = panel->FindByID(id))
            return element;
    }
    return nullptr;
}

std::vector<CRibbonElement*> CRibbonCategory::GetElements() const {
    std::vector<CRibbonElement*> elements;
    for (CRibbonPanel* panel : panels_) {
        for (int i = 0; i < panel->GetCount(); ++i)
            elements.push_back(panel->GetElement(i));
    }
    return elements;
}

void CRibbonCategory::UpdateUI() {
    for (CRibbonPanel* panel : panels_)
        panel->UpdateUI();
}

void CRibbonCategory::Relayout() {
    // Panels with a line between each two, then the stretch; the lines are
    // rebuilt because panels come and go.
    while (QLayoutItem* item = row_->takeAt(0)) {
        if (auto* line = qobject_cast<QFrame*>(item->widget()); line && line->frameShape() == QFrame::VLine)
            delete line;
        delete item;
    }
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        if (i > 0) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            row_->addWidget(line);
        }
        row_->addWidget(panels_[i]);
    }
    row_->addStretch(1);
}

} // namespace QEL::UI
