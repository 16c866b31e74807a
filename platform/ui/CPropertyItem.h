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
// An option is a language key, or a text shown as it is (a number, a value
// already in the user's language).
enum class OptionText { LanguageKey, Plain };

class PLATFORMUI_EXPORT CPropertyItem : public QTreeWidgetItem {
public:
    // A group.
    CPropertyItem(const std::string& nameKey, std::uintptr_t data);
    // A value row.
    CPropertyItem(PropertyKind kind, const std::string& nameKey, const std::string& descriptionKey,
                  std::uintptr_t data);

    PropertyKind GetKind() const { return m_kind; }
    std::uintptr_t GetData() const { return m_data; }
    const std::string& GetNameKey() const { return m_nameKey; }
    const std::string& GetDescriptionKey() const { return m_descriptionKey; }
    std::string GetName() const;
    std::string GetDescription() const;

    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }

    // Adds a sub-item (groups hold rows; rows may hold rows).
    CPropertyItem* AddSubItem(CPropertyItem* item);

    // The value. Setting it does not notify the owner.
    void SetValue(const QVariant& value);
    QVariant GetValue() const { return m_value; }
    void SetText(const std::string& text) { SetValue(QString::fromStdString(text)); }
    std::string GetText() const;
    void SetInt(long long value) { SetValue(value); }
    long long GetInt() const { return m_value.toLongLong(); }
    void SetDouble(double value) { SetValue(value); }
    double GetDouble() const { return m_value.toDouble(); }
    void SetColor(const QColor& color) { SetValue(color); }
    QColor GetColor() const { return m_value.value<QColor>(); }
    void SetChecked(bool checked) { SetValue(checked); }
    bool IsChecked() const { return m_value.toBool(); }

    // Integer and decimal limits; decimal places shown.
    void SetRange(double minimum, double maximum);
    double GetMinimum() const { return m_minimum; }
    double GetMaximum() const { return m_maximum; }
    void SetDecimals(int decimals);
    int GetDecimals() const { return m_decimals; }

    // Options of an option list item: what is stored, and how it is shown.
    void AddOption(const std::string& key, OptionText kind = OptionText::LanguageKey);
    void ClearOptions() {
        m_options.clear();
        m_plainOptions.clear();
    }
    const std::vector<std::string>& GetOptions() const { return m_options; }
    // The text shown for option `index`.
    std::string GetOptionText(std::size_t index) const;
    void SetOptionsMode(OptionsMode mode) { m_optionsMode = mode; }
    OptionsMode GetOptionsMode() const { return m_optionsMode; }

    // The text shown for the current value.
    QString DisplayText() const;

    // Re-applies the language texts of this item and its sub-items.
    void UpdateUI();

private:
    void Show();

    PropertyKind m_kind;
    std::string m_nameKey;
    std::string m_descriptionKey;
    std::uintptr_t m_data;
    bool m_readOnly = false;
    QVariant m_value;
    double m_minimum = -1e12;
    double m_maximum = 1e12;
    int m_decimals = 2;
    std::vector<std::string> m_options;
    std::vector<bool> m_plainOptions;
    OptionsMode m_optionsMode = OptionsMode::OptionsOnly;
};

} // namespace QEL::UI
