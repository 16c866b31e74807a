#pragma once
// One row of a property list: a group, or a named value with a description.
//
// Name, description and option texts are language keys, re-applied when the
// language changes. An option list item stores the chosen option's key (or
// the typed text when free values are allowed). The list owns its items.

#include "platform/ui/platformui_export.h"

#include <QColor>
#include <QTreeWidgetItem>
#include <QVariant>

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::UI {

enum class PropertyKind { Group, Text, Integer, Decimal, Options, Color, Check };
enum class OptionsMode { OptionsOnly, FreeValueAllowed };

class PLATFORMUI_EXPORT CPropertyItem : public QTreeWidgetItem {
public:
    // A group.
    CPropertyItem(const std::string& nameKey, std::uintptr_t data);
    // A value row.
    CPropertyItem(PropertyKind kind, const std::string& nameKey, const std::string& descriptionKey,
                  std::uintptr_t data);

    PropertyKind GetKind() const { return kind_; }
    std::uintptr_t GetData() const { return data_; }
    const std::string& GetNameKey() const { return nameKey_; }
    const std::string& GetDescriptionKey() const { return descriptionKey_; }
    std::string GetName() const;
    std::string GetDescription() const;

    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return readOnly_; }

    // Adds a sub-item (groups hold rows; rows may hold rows).
    CPropertyItem* AddSubItem(CPropertyItem* item);

    // The value. Setting it does not notify the owner.
    void SetValue(const QVariant& value);
    QVariant GetValue() const { return value_; }
    void SetText(const std::string& text) { SetValue(QString::fromStdString(text)); }
    std::string GetText() const;
    void SetInt(long long value) { SetValue(value); }
    long long GetInt() const { return value_.toLongLong(); }
    void SetDouble(double value) { SetValue(value); }
    double GetDouble() const { return value_.toDouble(); }
    void SetColor(const QColor& color) { SetValue(color); }
    QColor GetColor() const { return value_.value<QColor>(); }
    void SetChecked(bool checked) { SetValue(checked); }
    bool IsChecked() const { return value_.toBool(); }

    // Integer and decimal limits; decimal places shown.
    void SetRange(double minimum, double maximum);
    double GetMinimum() const { return minimum_; }
    double GetMaximum() const { return maximum_; }
    void SetDecimals(int decimals);
    int GetDecimals() const { return decimals_; }

    // Option keys of an option list item.
    void AddOption(const std::string& key);
    const std::vector<std::string>& GetOptions() const { return options_; }
    void SetOptionsMode(OptionsMode mode) { optionsMode_ = mode; }
    OptionsMode GetOptionsMode() const { return optionsMode_; }

    // The text shown for the current value.
    QString DisplayText() const;

    // Re-applies the language texts of this item and its sub-items.
    void UpdateUI();

private:
    void Show();

    PropertyKind kind_;
    std::string nameKey_;
    std::string descriptionKey_;
    std::uintptr_t data_;
    bool readOnly_ = false;
    QVariant value_;
    double minimum_ = -1e12;
    double maximum_ = 1e12;
    int decimals_ = 2;
    std::vector<std::string> options_;
    OptionsMode optionsMode_ = OptionsMode::OptionsOnly;
};

} // namespace QEL::UI
