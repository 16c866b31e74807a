/*
 * Wraps a ribbon spin edit, holds stepped values to a range and passes text on to the other live
 * wrappers with the same command id. A step of the spin box reaches OnStepped, which clamps and
 * formats the value, updates the copies and then calls the command sink. SetEditText, used from
 * code, also updates the copies but does not call the sink. The wrappers find each other through
 * one unlocked list that the constructor and destructor maintain, so they belong on one thread.
 */
#include "titration/CMyBCGPRibbonEdit.h"

#include "platform/ui/CRibbonElement.h"
#include "platform/ui/CRibbonSpinEdit.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace QEL::Titration {

namespace {

// Every live element, for the copies of one command id (ribbon and quick-access toolbar).
std::vector<CMyBCGPRibbonEdit*>& Elements() {
    static std::vector<CMyBCGPRibbonEdit*> elements;
    return elements;
}

// Characters from 0x80 up become '?', so the result is plain ASCII and Wide() can widen it byte by
// byte.
std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

} // namespace

CMyBCGPRibbonEdit::CMyBCGPRibbonEdit(QEL::Win32::UINT id, int width, const wchar_t* label, int /*image*/,
                                     QWidget* parent, CommandSink sink)
    : m_id(id), m_sink(std::move(sink)) {
    // The callback captures this, so the wrapper must stay at its address while the element lives.
    m_element = std::make_unique<QEL::UI::CRibbonElement>(
        QEL::UI::RibbonElementKind::SpinEdit, id, Narrow(label != nullptr ? label : L""),
        QEL::UI::RibbonElementSize::Small, parent, [this](QEL::Win32::UINT) { OnStepped(); });
    if (auto* spin = GetSpinEdit()) {
        spin->setFixedWidth(width > 0 ? width : 80);
        // Until EnableSpinButtons is called the box has the default range of 0 to 1500 and shows
        // no buttons.
        spin->SetRange(QEL::UI::SpinKind::Decimal, m_minimum, m_maximum, 1.0);
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    Elements().push_back(this);
}

CMyBCGPRibbonEdit::~CMyBCGPRibbonEdit() {
    std::erase(Elements(), this);
}

QWidget* CMyBCGPRibbonEdit::GetWidget() const {
    return m_element->GetWidget();
}

QEL::UI::CRibbonSpinEdit* CMyBCGPRibbonEdit::GetSpinEdit() const {
    return m_element->GetSpinEdit();
}

void CMyBCGPRibbonEdit::EnableSpinButtons(float minimum, float maximum, float step) {
    m_spin = true;
    m_minimum = minimum;
    m_maximum = maximum;
    m_step = step;
    if (auto* spin = GetSpinEdit()) {
        spin->SetRange(QEL::UI::SpinKind::Decimal, minimum, maximum, step);
        spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    }
}

// With a range of 4 to 20 and a step of 0.5, stepping down from 4 stays at 4, and stepping up from
// 19.8 gives 20.3, which is held to 20.
float CMyBCGPRibbonEdit::SpinResult(float value, bool up, float minimum, float maximum, float step) {
    float next = 0.0F;
    if (value <= minimum && !up)
        next = minimum;
    else if (value >= maximum && up)
        next = maximum;
    else
        next = value + (up ? step : -step);
    return std::clamp(next, minimum, std::max(minimum, maximum));
}

void CMyBCGPRibbonEdit::OnStepped() {
    // The spin box stepped without holding the result to the range; hold it here.
    auto* spin = GetSpinEdit();
    if (spin == nullptr)
        return;
    // Text that does not start with a number reads as 0 and is then held to the range like any
    // other value.
    const double value = std::strtod(spin->GetEditText().c_str(), nullptr);
    // std::clamp needs its lower limit not to exceed the upper one; with a reversed range both
    // become the minimum.
    const double held = std::clamp<double>(value, m_minimum, std::max(m_minimum, m_maximum));
    char buffer[32];
    // A step above 1 gives whole numbers with the fraction cut off, so 12.7 shows as "12". A step
    // of 1 or less gives one decimal, so 12 shows as "12.0".
    if (m_step > 1.0F)
        std::snprintf(buffer, sizeof(buffer), "%d", static_cast<int>(held));
    else
        std::snprintf(buffer, sizeof(buffer), "%.1f", held);
    spin->SetEditText(buffer);
    ++m_changes;
    const std::wstring text = Wide(buffer);
    // The copies do not call their sinks, so one step sends one command however many copies there
    // are.
    for (CMyBCGPRibbonEdit* other : Elements()) {
        if (other != this && other->m_id == m_id)
            other->SetEditText(text);
    }
    if (m_sink)
        m_sink(m_id);
}

void CMyBCGPRibbonEdit::SetEditText(const std::wstring& text) {
    // This also ends the recursion between copies: A updates B, B calls A back, and A returns here
    // because it already shows the text.
    if (text == GetEditText())
        return;
    m_element->SetEditText(Narrow(text));
    ++m_changes;
    if (auto* widget = GetWidget())
        widget->update();
    for (CMyBCGPRibbonEdit* other : Elements()) {
        if (other != this && other->m_id == m_id)
            other->SetEditText(text);
    }
}

std::wstring CMyBCGPRibbonEdit::GetEditText() const {
    return Wide(m_element->GetEditText());
}

void CMyBCGPRibbonEdit::SetTextAlign(int align) {
    m_align = align;
    if (auto* spin = GetSpinEdit()) {
        // 1 centres, 2 aligns right and any other value aligns left; GetTextAlign gives back the
        // number as it was passed.
        const Qt::Alignment flag =
            align == 1 ? Qt::AlignHCenter : (align == 2 ? Qt::AlignRight : Qt::AlignLeft);
        spin->setAlignment(flag | Qt::AlignVCenter);
    }
}

} // namespace QEL::Titration
