/*
 * Lays elements out in columns from left to right above a greyed caption. Add builds the element,
 * places its widget, gives some button kinds a provided image and stores the element in
 * m_elements, which owns it. m_column and m_columnCount remember the column still being filled, so
 * the order of Add calls decides the layout. Lookups return the first element with the id.
 */
#include "platform/ui/CRibbonPanel.h"

#include "platform/ui/CThemeIcon.h"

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
    : QWidget(parent), m_nameKey(nameKey), m_tag(tag), m_sink(std::move(sink)) {
    setObjectName(QStringLiteral("panel%1").arg(tag));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(2);
    m_row = new QHBoxLayout();
    m_row->setSpacing(4);
    outer->addLayout(m_row, 1);
    m_caption = new QLabel(this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setEnabled(false); // drawn greyed, as panel captions are
    outer->addWidget(m_caption);
    // Needs m_caption, so it comes last.
    UpdateUI();
}

// Members go before the QWidget base, so each element deletes its widget first and the base finds
// none of them left to delete.
CRibbonPanel::~CRibbonPanel() = default;

void CRibbonPanel::SetNameKey(const std::string& key) {
    m_nameKey = key;
    UpdateUI();
}

std::string CRibbonPanel::GetName() const {
    return LANGPACK::Tr(m_nameKey);
}

CRibbonElement* CRibbonPanel::Add(RibbonElementKind kind, Win32::UINT id, const std::string& captionKey,
                                  RibbonElementSize size) {
    auto element = std::make_unique<CRibbonElement>(kind, id, captionKey, size, this, m_sink);
    QWidget* widget = element->GetWidget();
    const bool ownColumn = size == RibbonElementSize::Large || kind == RibbonElementKind::Separator;
    if (ownColumn) {
        m_row->addWidget(widget);
        // Closes the open column. Small, small, large, small gives three columns, with the last
        // small one to the right of the large one instead of below the first two.
        m_column = nullptr;
    } else {
        // Five small elements in a row fill one column with three and a second with two. The count
        // may be stale while m_column is null, but it is reset with each new column.
        if (!m_column || m_columnCount == kSmallPerColumn) {
            m_column = new QVBoxLayout();
            m_column->setSpacing(1);
            m_row->addLayout(m_column);
            m_columnCount = 0;
        }
        m_column->addWidget(widget, 0, Qt::AlignLeft);
        ++m_columnCount;
    }
    // A button made without an image takes the program's stand-in for its caption.
    if (kind == RibbonElementKind::Button || kind == RibbonElementKind::Menu ||
        kind == RibbonElementKind::TipButton) {
        const QIcon image = RibbonImageFor(captionKey, element->GetCaption());
        if (!image.isNull()) {
            element->SetIcon(image);
            // Must follow SetIcon, which clears this mark. The name has to match kProvidedImage in
            // CRibbonElement.cpp, where SetCaptionKey reads it.
            element->GetWidget()->setProperty("providedImage", true);
        }
    }
    m_elements.push_back(std::move(element));
    return m_elements.back().get();
}

CRibbonElement* CRibbonPanel::AddButton(Win32::UINT id, const std::string& captionKey, RibbonElementSize size,
                                        const QIcon& icon) {
    CRibbonElement* element = Add(RibbonElementKind::Button, id, captionKey, size);
    // Replaces any image Add found and drops its mark, so a later caption change keeps this icon.
    if (!icon.isNull())
        element->SetIcon(icon);
    return element;
}

CRibbonElement* CRibbonPanel::AddSeparator() {
    // All separators share id 0, so FindByID(0) or Remove(0) reaches the first one.
    return Add(RibbonElementKind::Separator, 0, std::string(), RibbonElementSize::Large);
}

bool CRibbonPanel::Remove(Win32::UINT id) {
    const auto found = std::find_if(m_elements.begin(), m_elements.end(),
                                    [id](const auto& element) { return element->GetID() == id; });
    if (found == m_elements.end())
        return false;
    // Destroys the element and its widget, so pointers to it from Add are dead afterwards. The
    // column layout stays, and m_columnCount does not go down.
    m_elements.erase(found);
    return true;
}

CRibbonElement* CRibbonPanel::FindByID(Win32::UINT id) const {
    for (const auto& element : m_elements) {
        if (element->GetID() == id)
            return element.get();
    }
    return nullptr;
}

CRibbonElement* CRibbonPanel::GetElement(int index) const {
    return index >= 0 && index < GetCount() ? m_elements[static_cast<std::size_t>(index)].get() : nullptr;
}

void CRibbonPanel::UpdateUI() {
    m_caption->setText(QString::fromStdString(GetName()));
    for (const auto& element : m_elements)
        element->UpdateUI();
}

} // namespace QEL::UI
