#include "platform/ui/CRibbonPanel.h"

#include "platform/langpack/CQelLangPack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace QEL::UI {

namespace {
constexpr int kSmallPerColumn = 3;
}

CRibbonPanel::CRibbonPanel(const std::string& nameKey, int tag, CRibbonElement::CommandSink sink,
                           QWidget* parent)
    : QWidget(parent), nameKey_(nameKey), tag_(tag), sink_(std::move(sink)) {
    setObjectName(QStringLiteral("panel%1").arg(tag));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(2);
    row_ = new QHBoxLayout();
    row_->setSpacing(4);
    outer->addLayout(row_, 1);
    caption_ = new QLabel(this);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setEnabled(false); // drawn greyed, as panel captions are
    outer->addWidget(caption_);
    UpdateUI();
}

CRibbonPanel::~CRibbonPanel() = default;

void CRibbonPanel::SetNameKey(const std::string& key) {
    nameKey_ = key;
    UpdateUI();
}

std::string CRibbonPanel::GetName() const {
    return LANGPACK::Tr(nameKey_);
}

CRibbonElement* CRibbonPanel::Add(RibbonElementKind kind, Win32::UINT id, const std::string& captionKey,
                                  RibbonElementSize size) {
    auto element = std::make_unique<CRibbonElement>(kind, id, captionKey, size, this, sink_);
    QWidget* widget = element->GetWidget();
    const bool ownColumn = size == RibbonElementSize::Large || kind == RibbonElementKind::Separator;
    if (ownColumn) {
        row_->addWidget(widget);
        column_ = nullptr;
    } else {
        if (!column_ || columnCount_ == kSmallPerColumn) {
            column_ = new QVBoxLayout();
            column_->setSpacing(1);
            row_->addLayout(column_);
            columnCount_ = 0;
        }
        column_->addWidget(widget, 0, Qt::AlignLeft);
        ++columnCount_;
    }
    elements_.push_back(std::move(element));
    return elements_.back().get();
}

CRibbonElement* CRibbonPanel::AddButton(Win32::UINT id, const std::string& captionKey, RibbonElementSize size,
                                        const QIcon& icon) {
    CRibbonElement* element = Add(RibbonElementKind::Button, id, captionKey, size);
    element->SetIcon(icon);
    return element;
}

CRibbonElement* CRibbonPanel::AddSeparator() {
    return Add(RibbonElementKind::Separator, 0, std::string(), RibbonElementSize::Large);
}

bool CRibbonPanel::Remove(Win32::UINT id) {
    const auto found = std::find_if(elements_.begin(), elements_.end(),
                                    [id](const auto& element) { return element->GetID() == id; });
    if (found == elements_.end())
        return false;
    elements_.erase(found);
    return true;
}

CRibbonElement* CRibbonPanel::FindByID(Win32::UINT id) const {
    for (const auto& element : elements_) {
        if (element->GetID() == id)
            return element.get();
    }
    return nullptr;
}

CRibbonElement* CRibbonPanel::GetElement(int index) const {
    return index >= 0 && index < GetCount() ? elements_[static_cast<std::size_t>(index)].get() : nullptr;
}

void CRibbonPanel::UpdateUI() {
    caption_->setText(QString::fromStdString(GetName()));
    for (const auto& element : elements_)
        element->UpdateUI();
}

} // namespace QEL::UI
