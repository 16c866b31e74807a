#pragma once
// The biological calibration pane: the calibration steps of the personal
// database's technician-marker catalogue in a grid with their state, and the
// Start, Pass, Fail and Close buttons. The marks themselves are written by the
// realtime view, reached through the two callbacks.

#include "acquisition/frame/CCalibrationSteps.h"
#include "acquisition/frame/acquisitionframe_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"

#include <QWidget>

#include <filesystem>
#include <functional>

class QPushButton;

namespace QEL::UI {
class CGrid;
}

namespace QEL::DAq::Frame {

class ACQUISITIONFRAME_EXPORT CCalibrationDlgBar : public QWidget, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    using StartFn = std::function<void(unsigned char step)>;
    using EndFn = std::function<void(unsigned char step, int passed)>;

    explicit CCalibrationDlgBar(QWidget* parent = nullptr);

    // Reads the steps of the catalogue; 0 when it cannot be read (no rows then).
    int LoadSteps(const std::filesystem::path& personalDatabase);
    void SetCallbacks(StartFn start, EndFn end, std::function<void()> close);

    void OnStart();
    void OnPass();
    void OnFail();
    bool IsStepRunning() const { return m_steps.IsStepRunning(); }

    QEL::UI::CGrid& GetGrid() const { return *m_grid; }
    const CCalibrationSteps& GetSteps() const { return m_steps; }
    QPushButton* GetButton(unsigned id) const;
    // Enables Start while no step runs, Pass and Fail while one does.
    void UpdateButtons();

    void UpdateUI() override;

private:
    void End(bool passed);
    void ShowRow(int row);
    void SyncSelection();

    CCalibrationSteps m_steps;
    QEL::UI::CGrid* m_grid = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_pass = nullptr;
    QPushButton* m_fail = nullptr;
    QPushButton* m_close = nullptr;
    StartFn m_onStart;
    EndFn m_onEnd;
    std::function<void()> m_onClose;
};

} // namespace QEL::DAq::Frame
