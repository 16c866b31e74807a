#pragma once
// The electrode impedance pane: one row per electrode the recorder model
// measures, with its label, a coloured bar and the value in kilo-ohms. The
// recorder listener's values arrive through SetValues. The Save button of the
// pane stays hidden: nothing would handle it.

#include "acquisition/frame/acquisitionframe_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QPushButton;

namespace QEL::DAq::Frame {

class ACQUISITIONFRAME_EXPORT CImpedanceDlgBar : public QWidget, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    explicit CImpedanceDlgBar(unsigned modelCode, QWidget* parent = nullptr);

    // Values of electrodes 1 to 28 (kOhm); more than 28 are ignored.
    void SetValues(const unsigned char* values, int count);
    const std::array<unsigned char, 28>& GetValues() const { return m_values; }
    std::uint64_t GetMask() const { return m_mask; }
    QPushButton* GetSaveButton() const { return m_save; }

    void UpdateUI() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::uint64_t m_mask = 0;
    std::array<unsigned char, 28> m_values{};
    QPushButton* m_save = nullptr;
};

} // namespace QEL::DAq::Frame
