/*
 * Keeps the pressures shown on the panel apart from the model's until a timer fires. Refresh
 * copies them from the model, Click moves one of them by half a unit within the model's limits and
 * asks for a timer, and OnTimer writes it back as text. Timers are reached through two callbacks,
 * so nothing here depends on a window. A write the model refuses ends in another Refresh, which
 * drops the shown change.
 */
#include "titration/CTitrationPanelLogic.h"

#include "titration/CQelVtlt.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

namespace QEL::Titration {

namespace {

bool Within(int v, int low, int high) {
    return v >= low && v <= high;
}

std::wstring Format1(float value) {
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%.1f", static_cast<double>(value));
    return buffer;
}

} // namespace

CTitrationPanelLogic::CTitrationPanelLogic(CQelVtlt* vtlt, TimerStarter start, TimerStopper stop)
    : m_vtlt(vtlt), m_start(std::move(start)), m_stop(std::move(stop)) {}

PanelButton CTitrationPanelLogic::HitButton(int x, int y) {
    // The four buttons share one column, 15 pixels wide with both edges included, so y alone tells
    // them apart.
    if (!Within(x, 92, 106))
        return PanelButton::None;
    if (Within(y, 26, 40))
        return PanelButton::RaiseUpper;
    if (Within(y, 49, 63))
        return PanelButton::LowerUpper;
    if (Within(y, 116, 130))
        return PanelButton::RaiseLower;
    if (Within(y, 139, 153))
        return PanelButton::LowerLower;
    return PanelButton::None;
}

int CTitrationPanelLogic::UpperIndex() const {
    // Modes from 4 up use parameter 10, modes 2 and 3 use 1, and the others, or no model, use 0.
    // For modes 0 to 7 this is the choice CVtltSetupModel::GetPress makes, so the value written is
    // the one that was shown.
    const int mode = m_vtlt != nullptr ? m_vtlt->GetCurrentMode() : 0;
    if (mode >= 4)
        return 10;
    return mode == 2 || mode == 3 ? 1 : 0;
}

void CTitrationPanelLogic::Refresh() {
    if (m_vtlt == nullptr)
        return;
    const int mode = m_vtlt->GetCurrentMode();
    m_biLevel = mode >= 4 && mode <= 7;
    m_upper = m_vtlt->GetPress();
    // Outside the two-pressure modes the lower value is zero and its buttons do nothing.
    m_lower = m_biLevel ? static_cast<float>(std::wcstod(m_vtlt->GetParaValue(9), nullptr)) : 0.0F;
}

bool CTitrationPanelLogic::Click(int x, int y) {
    if (m_vtlt == nullptr)
        return false;
    const PanelButton button = HitButton(x, y);
    // The bounds are those of the model's parameter, so the panel never offers
    // what the settings would refuse.
    const unsigned upper = static_cast<unsigned>(UpperIndex());
    // Float rounding could leave a value a hair short of its limit; within this margin it counts
    // as having reached it.
    constexpr float kEpsilon = 1e-4F;
    float* value = nullptr;
    float change = 0.0F;
    unsigned timer = kUpperTimer;
    switch (button) {
        case PanelButton::RaiseUpper:
            // At the limit `value` stays null, so the click changes nothing and does not restart
            // the timer.
            if (m_upper < m_vtlt->GetParaMax(upper) - kEpsilon) {
                value = &m_upper;
                change = kStep;
            }
            break;
        case PanelButton::LowerUpper:
            if (m_upper > m_vtlt->GetParaMin(upper) + kEpsilon) {
                value = &m_upper;
                change = -kStep;
            }
            break;
        case PanelButton::RaiseLower:
            // The limits of parameter 9 come from the model, which has not yet seen a change of
            // the upper value that still waits for its timer.
            if (m_biLevel && m_lower < m_vtlt->GetParaMax(9) - kEpsilon) {
                value = &m_lower;
                change = kStep;
                timer = kLowerTimer;
            }
            break;
        case PanelButton::LowerLower:
            if (m_biLevel && m_lower > m_vtlt->GetParaMin(9) + kEpsilon) {
                value = &m_lower;
                change = -kStep;
                timer = kLowerTimer;
            }
            break;
        case PanelButton::None:
            break;
    }
    if (value == nullptr)
        return false;
    *value += change;
    // The model's bounds move with the texts only when written, so the shown
    // value is held inside them here as well.
    if (value == &m_upper)
        m_upper = std::fmin(std::fmax(m_upper, m_vtlt->GetParaMin(upper)), m_vtlt->GetParaMax(upper));
    if (m_start)
        m_start(timer, kDebounceMs);
    return true;
}

void CTitrationPanelLogic::OnTimer(unsigned id) {
    // The timer is stopped before the early returns below, or it would keep firing after them.
    if (m_stop)
        m_stop(id);
    if (m_vtlt == nullptr || (id != kUpperTimer && id != kLowerTimer && id != kTreatTimer))
        return;
    bool stored = false;
    if (id == kLowerTimer) {
        // The mode may have changed while the timer ran; the pending lower value is then dropped.
        if (!m_biLevel)
            return;
        stored = m_vtlt->SetValue(9, Format1(m_lower).c_str());
    } else {
        // The parameter is chosen when the timer fires, not at the click. Timer 0 writes parameter
        // 0 outside the two-pressure modes, whatever UpperIndex gives.
        const unsigned index = id == kTreatTimer && !m_biLevel ? 0U : static_cast<unsigned>(UpperIndex());
        stored = m_vtlt->SetValue(index, Format1(m_upper).c_str());
    }
    if (!stored) {
        // Refused (the model logged why): show what the model holds, send nothing.
        Refresh();
        return;
    }
    // The listener is told to save before the update goes out, the order CSettingsSession::Ok uses
    // too.
    if (CIVtltListener* listener = m_vtlt->GetListener())
        listener->OnSaveSetup(0, 0);
    m_vtlt->UpdateSetup();
}

} // namespace QEL::Titration
