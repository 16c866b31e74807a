#pragma once
// A ribbon spin edit for one ventilator parameter: a decimal range and step,
// the value changed only by the spin buttons (typing is ignored), aligned
// text, and every copy with the same command id kept showing the same text.
// Every spin result stays within [minimum, maximum].

#include "titration/titration_export.h"

#include "platform/win32/Win32Types.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace QEL::UI {
class CRibbonElement;
class CRibbonSpinEdit;
} // namespace QEL::UI

namespace QEL::Titration {

class TITRATION_EXPORT CMyBCGPRibbonEdit {
public:
    using CommandSink = std::function<void(QEL::Win32::UINT id)>;

    CMyBCGPRibbonEdit(QEL::Win32::UINT id, int width, const wchar_t* label, int image, QWidget* parent,
                      CommandSink sink = {});
    ~CMyBCGPRibbonEdit();
    CMyBCGPRibbonEdit(const CMyBCGPRibbonEdit&) = delete;
    CMyBCGPRibbonEdit& operator=(const CMyBCGPRibbonEdit&) = delete;

    void EnableSpinButtons(float minimum, float maximum, float step);
    void SetEditText(const std::wstring& text);
    std::wstring GetEditText() const;
    void SetTextAlign(int align);
    int GetTextAlign() const { return m_align; }
    float GetRangeMin() const { return m_minimum; }
    float GetRangeMax() const { return m_maximum; }
    float GetRangeStep() const { return m_step; }
    bool HasSpinButtons() const { return m_spin; }
    QEL::Win32::UINT GetID() const { return m_id; }

    QWidget* GetWidget() const;
    QEL::UI::CRibbonSpinEdit* GetSpinEdit() const;
    // Times the shown text changed (a redraw), for tests.
    int GetChangeCount() const { return m_changes; }

    // The spin rule: a step from a limit towards outside gives the limit,
    // any other adds or subtracts the step, and the result is held inside.
    static float SpinResult(float value, bool up, float minimum, float maximum, float step);

private:
    void OnStepped();

    QEL::Win32::UINT m_id;
    int m_align = 0;
    bool m_spin = false;
    float m_minimum = 0.0F;
    float m_maximum = 1500.0F;
    float m_step = 0.0F;
    int m_changes = 0;
    CommandSink m_sink;
    std::unique_ptr<QEL::UI::CRibbonElement> m_element;
};

} // namespace QEL::Titration
