#include "platform/ui/CPropertyItem.h"

#include "platform/langpack/CQelLangPack.h"

#include <QPixmap>

#include <algorithm>

namespace QEL::UI {

CPropertyItem::CPropertyItem(const std::string& nameKey, std::uintptr_t data)
    : kind_(PropertyKind::Group), nameKey_(nameKey), data_(data) {
    setFirstColumnSpanned(true);
    QFont bold = font(0);
    bold.setBold(true);
    setFont(0, bold);
    Show();
}

CPropertyItem::CPropertyItem(PropertyKind kind, const std::string& nameKey, const std::string& descriptionKey,
                             std::uintptr_t data)
    : kind_(kind), nameKey_(nameKey), descriptionKey_(descriptionKey), data_(data) {
    switch (kind_) {
        case PropertyKind::Integer:
            value_ = 0LL;
            break;
        case PropertyKind::Decimal:
            value_ = 0.0;
            break;
        case PropertyKind::Color:
            value_ = QColor(Qt::black);
            break;
        case PropertyKind::Check:
            value_ = false;
            break;
        default:
            value_ = QString();
            break;
    }
    setFlags(flags() | Qt::ItemIsEditable);
    Show();
}

std::string CPropertyItem::GetName() const {
    return nameKey_.empty() ? std::string() : LANGPACK::Tr(nameKey_);
}

std::string CPropertyItem::GetDescription() const {
    return descriptionKey_.empty() ? std::string() : LANGPACK::Tr(descriptionKey_);
}

void CPropertyItem::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    Show();
}

CPropertyItem* CPropertyItem::AddSubItem(CPropertyItem* item) {
    addChild(item);
    if (kind_ == PropertyKind::Group)
        item->setFirstColumnSpanned(false);
    return item;
}

void CPropertyItem::SetValue(const QVariant& value) {
    value_ = value;
    Show();
}

std::string CPropertyItem::GetText() const {
    if (kind_ == PropertyKind::Text || kind_ == PropertyKind::Options)
        return value_.toString().toStdString();
    return DisplayText().toStdString();
}

void CPropertyItem::SetRange(double minimum, double maximum) {
    minimum_ = std::min(minimum, maximum);
    maximum_ = std::max(minimum, maximum);
}

void CPropertyItem::SetDecimals(int decimals) {
    decimals_ = std::clamp(decimals, 0, 9);
    Show();
}

void CPropertyItem::AddOption(const std::string& key) {
    options_.push_back(key);
}

QString CPropertyItem::DisplayText() const {
    switch (kind_) {
        case PropertyKind::Group:
            return QString();
        case PropertyKind::Integer:
            return QString::number(value_.toLongLong());
        case PropertyKind::Decimal:
            return QString::number(value_.toDouble(), 'f', decimals_);
        case PropertyKind::Color:
            return value_.value<QColor>().name();
        case PropertyKind::Check:
            return QString();
        case PropertyKind::Options: {
            const std::string key = value_.toString().toStdString();
            if (std::find(options_.begin(), options_.end(), key) != options_.end())
                return QString::fromStdString(LANGPACK::Tr(key));
            return value_.toString();
        }
        case PropertyKind::Text:
            break;
    }
    return value_.toString();
}

void CPropertyItem::Show() {
    setText(0, QString::fromStdString(GetName()));
    if (kind_ == PropertyKind::Group)
        return;
    setText(1, DisplayText());
    setToolTip(0, QString::fromStdString(GetDescription()));
    if (kind_ == PropertyKind::Color) {
        QPixmap swatch(14, 14);
        swatch.fill(GetColor());
        setIcon(1, QIcon(swatch));
    }
    if (kind_ == PropertyKind::Check) {
        setCheckState(1, IsChecked() ? Qt::Checked : Qt::Unchecked);
        setFlags(readOnly_ ? (flags() & ~Qt::ItemIsUserCheckable) : (flags() | Qt::ItemIsUserCheckable));
    }
    setForeground(1, readOnly_ ? QBrush(Qt::gray) : QBrush());
}

void CPropertyItem::UpdateUI() {
    Show();
    for (int i = 0; i < childCount(); ++i) {
        if (auto* item = dynamic_cast<CPropertyItem*>(child(i)))
            item->UpdateUI();
    }
}

} // namespace QEL::UI
