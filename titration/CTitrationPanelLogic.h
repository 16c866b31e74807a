#pragma once
// What the floating titration panel does, without drawing: its size by mode,
// the values it shows, the hit bands of its four buttons, their limits, and
// the write one second after the last click.

#include "titration/titration_export.h"

#include <functional>

namespace QEL::Titration {

class CQelVtlt;

enum class PanelButton { None, RaiseUpper, LowerUpper, RaiseLower, LowerLower };

class TITRATION_EXPORT CTitrationPanelLogic {
public:
    static constexpr unsigned kUpperTimer = 10;
    static constexpr unsigned kLowerTimer = 9;
    static constexpr unsigned kTreatTimer = 0;
    static constexpr int kDebounceMs = 1000;
    static constexpr int kWidth = 180;
    static constexpr float kStep = 0.5F;

    // (Re)starts a timer of the window layer with the period in ms.
    using TimerStarter = std::function<void(unsigned id, int periodMs)>;
    using TimerStopper = std::function<void(unsigned id)>;

    CTitrationPanelLogic(CQelVtlt* vtlt, TimerStarter start, TimerStopper stop);

    static PanelButton HitButton(int x, int y);

    // Re-reads size and values from the model.
    void Refresh();
    bool IsBiLevel() const { return m_biLevel; }
    int Width() const { return kWidth; }
    int Height() const { return m_biLevel ? 180 : 90; }
    float Upper() const { return m_upper; }
    float Lower() const { return m_lower; }
    // The parameter the upper value stands for: the mode's base pressure.
    int UpperIndex() const;

    // A left click; true when a value changed (its timer then restarts).
    bool Click(int x, int y);
    // A timer fired: writes the value, saves and sends; any timer is stopped.
    // A value the model refuses is not sent: the shown values become the model's again.
    void OnTimer(unsigned id);

    void SetVtlt(CQelVtlt* vtlt) { m_vtlt = vtlt; }

private:
    CQelVtlt* m_vtlt;
    TimerStarter m_start;
    TimerStopper m_stop;
    float m_upper = 0.0F;
    float m_lower = 0.0F;
    bool m_biLevel = false;
};

} // namespace QEL::Titration
