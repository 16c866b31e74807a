#pragma once
// The edit of a ribbon spin element: the value changes only through the spin
// buttons (and the arrow keys), never by typing.
//
// Integer kind: steps by `step` within [min, max], written "%d". Decimal
// kind: a step from at or beyond a limit towards outside gives the limit;
// any other step adds or subtracts `step` without further clamping; the
// value is written "%d" (truncated) when the step is above 1, else "%.1f".

#include "platform/ui/platformui_export.h"

#include <QAbstractSpinBox>

#include <string>

namespace QEL::UI {

enum class SpinKind { Integer, Decimal };

class PLATFORMUI_EXPORT CRibbonSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit CRibbonSpinEdit(QWidget* parent = nullptr);

    void SetRange(SpinKind kind, double minimum, double maximum, double step);
    SpinKind GetKind() const { return m_kind; }
    double GetRangeMin() const { return m_minimum; }
    double GetRangeMax() const { return m_maximum; }
    double GetRangeStep() const { return m_step; }

    // Sets the text; nothing happens (no signal) when it is the current one.
    void SetEditText(const std::string& text);
    std::string GetEditText() const;

    void stepBy(int steps) override;

Q_SIGNALS:
    // The value was changed by a spin button or arrow key.
    void valueStepped();

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    std::string Format(double value) const;

    SpinKind m_kind = SpinKind::Integer;
    double m_minimum = 0.0;
    double m_maximum = 1500.0;
    double m_step = 1.0;
};

} // namespace QEL::UI
