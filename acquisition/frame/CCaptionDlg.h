#pragma once
// The strip over the live curves: the patient's name as a link to the patient
// command, and on the right a drop-down button with the sweep's time span.

#include "acquisition/frame/acquisitionframe_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QToolButton;

namespace QEL::VY7::Common {
class CCurveController;
}

namespace QEL::DAq::Frame {

class ACQUISITIONFRAME_EXPORT CCaptionDlg : public QWidget, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    static constexpr int kHeight = 21;

    explicit CCaptionDlg(QEL::VY7::Common::CCurveController* controller, QWidget* parent = nullptr);

    void SetPatientText(const std::string& name);
    void SetPatientLink(std::function<void()> onClick) { m_onPatient = std::move(onClick); }
    // A span command of the menu (1124 + index).
    void OnSpan(unsigned id);
    int GetSpan() const { return m_span; }
    std::string GetButtonText() const;
    QToolButton* GetButton() const { return m_button; }

    void UpdateUI() override;

private:
    void ShowSpanMenu();

    QEL::VY7::Common::CCurveController* m_controller;
    int m_span = 30000;
    std::string m_patient;
    QLabel* m_label = nullptr;
    QToolButton* m_button = nullptr;
    std::function<void()> m_onPatient;
};

} // namespace QEL::DAq::Frame
