#pragma once
// An IPv4 address entry of four fields of 0 to 255, as the system's address
// control has it. Blank fields read as 0, unless every field is blank and
// blanks are allowed (then the address is empty: "any").

#include "acquisition/app/acquisitionapp_export.h"

#include <QWidget>

#include <array>
#include <string>

class QLineEdit;

namespace QEL::DAq {

class ACQUISITIONAPP_EXPORT CIpAddressEdit : public QWidget {
    Q_OBJECT
public:
    explicit CIpAddressEdit(bool allowBlank, QWidget* parent = nullptr);

    // "%u.%u.%u.%u" of the fields; empty when blank is allowed and every field is blank.
    std::string GetAddress() const;
    // A dotted address fills the fields; anything else (or empty) blanks them.
    void SetAddress(const std::string& address);
    QLineEdit* Field(int index) const { return m_fields.at(static_cast<std::size_t>(index)); }

Q_SIGNALS:
    void fieldChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    bool m_allowBlank;
    std::array<QLineEdit*, 4> m_fields{};
};

} // namespace QEL::DAq
