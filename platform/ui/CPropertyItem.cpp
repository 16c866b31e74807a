/*
 * Holds one property's typed value and keeps the two columns of its tree row in step with it.
 * m_value is the source: the setters change it or the way it is formatted, and Show then rewrites
 * name, value text, tooltip, swatch and check box from it. Name and description are kept as keys
 * and looked up on each Show, so UpdateUI changes the language by running Show down the tree of
 * sub-items.
 */
#include "platform/ui/CPropertyItem.h"

#include "platform/langpack/CQelLangPack.h"

#include <QPixmap>

#include <algorithm>

namespace QEL::UI {

CPropertyItem::CPropertyItem(const std::string& nameKey, std::uintptr_t data)
    : m_kind(PropertyKind::Group), m_nameKey(nameKey), m_data(data) {
    setFirstColumnSpanned(true);
    QFont bold = font(0);
    bold.setBold(true);
    setFont(0, bold);
    Show();
}

CPropertyItem::CPropertyItem(PropertyKind kind, const std::string& nameKey, const std::string& descriptionKey,
                             std::uintptr_t data)
    : m_kind(kind), m_nameKey(nameKey), m_descriptionKey(descriptionKey), m_data(data) {
    // Starts the value with the type its kind works with, so the first Show has something to
    // format: a new decimal reads 0.00, a new colour #000000.
    switch (m_kind) {
        case PropertyKind::Integer:
            m_value = 0LL;
            break;
        case PropertyKind::Decimal:
            m_value = 0.0;
            break;
        case PropertyKind::Color:
            m_value = QColor(Qt::black);
            break;
        case PropertyKind::Check:
            m_value = false;
            break;
        default:
            m_value = QString();
            break;
    }
    setFlags(flags() | Qt::ItemIsEditable);
    Show();
}

std::string CPropertyItem::GetName() const {
    return m_nameKey.empty() ? std::string() : LANGPACK::Tr(m_nameKey);
}

std::string CPropertyItem::GetDescription() const {
    return m_descriptionKey.empty() ? std::string() : LANGPACK::Tr(m_descriptionKey);
}

void CPropertyItem::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    Show();
}

CPropertyItem* CPropertyItem::AddSubItem(CPropertyItem* item) {
    // The parent item owns its children from here on and deletes them with itself.
    addChild(item);
    if (m_kind == PropertyKind::Group)
        item->setFirstColumnSpanned(false);
    return item;
}

void CPropertyItem::SetValue(const QVariant& value) {
    m_value = value;
    Show();
}

// Text and option rows give what is stored, so an option gives its key and not its translation.
// Other kinds give the shown text: 1.239 with two decimals comes back as 1.24, and a check row
// gives an empty string.
std::string CPropertyItem::GetText() const {
    if (m_kind == PropertyKind::Text || m_kind == PropertyKind::Options)
        return m_value.toString().toStdString();
    return DisplayText().toStdString();
}

void CPropertyItem::SetRange(double minimum, double maximum) {
    // Limits given the wrong way round are swapped: (10, 2) is kept as 2 to 10. The current value
    // is not touched.
    m_minimum = std::min(minimum, maximum);
    m_maximum = std::max(minimum, maximum);
}

void CPropertyItem::SetDecimals(int decimals) {
    m_decimals = std::clamp(decimals, 0, 9);
    Show();
}

// The two vectors run in parallel by index and must grow together. Add options before setting the
// value, since the shown text is made in Show, which is not called here.
void CPropertyItem::AddOption(const std::string& key, OptionText kind) {
    m_options.push_back(key);
    m_plainOptions.push_back(kind == OptionText::Plain);
}

std::string CPropertyItem::GetOptionText(std::size_t index) const {
    if (index >= m_options.size())
        return {};
    return m_plainOptions[index] ? m_options[index] : LANGPACK::Tr(m_options[index]);
}

QString CPropertyItem::DisplayText() const {
    switch (m_kind) {
        case PropertyKind::Group:
            return QString();
        case PropertyKind::Integer:
            return QString::number(m_value.toLongLong());
        case PropertyKind::Decimal:
            return QString::number(m_value.toDouble(), 'f', m_decimals);
        case PropertyKind::Color:
            return m_value.value<QColor>().name();
        case PropertyKind::Check:
            return QString();
        // The stored key is looked up among the options, and the first match gives the text. A
        // value that matches none, such as one typed freely, is shown as it is.
        case PropertyKind::Options: {
            const std::string key = m_value.toString().toStdString();
            const auto option = std::find(m_options.begin(), m_options.end(), key);
            if (option != m_options.end())
                return QString::fromStdString(
                    GetOptionText(static_cast<std::size_t>(option - m_options.begin())));
            return m_value.toString();
        }
        case PropertyKind::Text:
            break;
    }
    return m_value.toString();
}

void CPropertyItem::Show() {
    setText(0, QString::fromStdString(GetName()));
    if (m_kind == PropertyKind::Group)
        return;
    setText(1, DisplayText());
    setToolTip(0, QString::fromStdString(GetDescription()));
    if (m_kind == PropertyKind::Color) {
        QPixmap swatch(14, 14);
        swatch.fill(GetColor());
        setIcon(1, QIcon(swatch));
    }
    if (m_kind == PropertyKind::Check) {
        // The box follows m_value here; a click travels the other way through
        // CPropertyList::OnItemChanged.
        setCheckState(1, IsChecked() ? Qt::Checked : Qt::Unchecked);
        // Items are user-checkable by default, so a read-only row must drop the flag or a click
        // would still flip the box.
        setFlags(m_readOnly ? (flags() & ~Qt::ItemIsUserCheckable) : (flags() | Qt::ItemIsUserCheckable));
    }
    // An empty brush removes the grey and gives the text the view's own colour again.
    setForeground(1, m_readOnly ? QBrush(Qt::gray) : QBrush());
}

void CPropertyItem::UpdateUI() {
    Show();
    for (int i = 0; i < childCount(); ++i) {
        if (auto* item = dynamic_cast<CPropertyItem*>(child(i)))
            item->UpdateUI();
    }
}

} // namespace QEL::UI
